/*
 * Plays sources through SDL_mixer, or keeps time for them silently when there is no device. One
 * shared state holds the registered sources, the owner of each effect channel, the single music
 * stream's owner and the clips with decoded data. StartVoice opens the device if needed, claims a
 * channel or the stream, decodes the clip on first use and starts it. Update then runs once a
 * frame to advance fades and positions, end or loop sounds, and pass changed volume and pan to the
 * mixer.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Startup.h"
#include "engine/Time.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Window.h"

namespace engine {
namespace {

// The pointers own nothing: a source must leave through Unregister and a clip through ReleaseClip
// before it dies, or later walks would follow dead pointers.
struct DeviceState {
  AudioDevice::Backend backend = AudioDevice::Backend::None;
  bool pausedAll = false;
  std::vector<AudioSource*> sources;
  std::vector<AudioSource*> channelOwner;  // index = effect channel
  AudioSource* streamOwner = nullptr;
  std::vector<AudioClip*> decoded;  // clips holding mixer objects
  int mixChannels = 0;
};
DeviceState& S() {
  static auto* s = new DeviceState;  // sources and clips may die during static destruction
  return *s;
}

bool Mixer() { return S().backend == AudioDevice::Backend::Mixer; }

// Compares addresses without following the pointer, so it may be asked about a source that has
// already been destroyed.
bool Live(AudioSource* s) {
  const auto& v = S().sources;
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The finite test comes first because clamping NaN gives NaN. Infinity takes the fallback too, not
// the upper limit.
float Sanitised(float v, float lo, float hi, float fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// A source volume that is not finite counts as silence, a listener volume that is not finite as
// full. Otherwise they multiply: 0.5 and 0.5 give 0.25.
float Gain(const AudioSource& s) {
  const float listener = s.ignoreListenerVolume ? 1.0f : Sanitised(AudioListener::volume, 0, 1, 1);
  return Sanitised(s.volume, 0, 1, 0) * listener;
}

std::string Who(const AudioSource& s) {
  return s.clip() ? s.clip()->path : std::string("no clip");
}

bool OpenMixer() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Write(std::string("AudioDevice: no sound device (") + SDL_GetError() + "), playing silently");
    return false;
  }
  const int want = MIX_INIT_OGG | MIX_INIT_OPUS;
  const int got = Mix_Init(want);
  // Missing decoders are not fatal: WAV still plays, and a clip that needs one fails on its own in
  // ChunkFor or MusicFor.
  if ((got & want) != want) Log::Write(std::string("AudioDevice: some decoders are missing: ") + Mix_GetError());
  if (Mix_OpenAudio(AudioDevice::kFrequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Write(std::string("AudioDevice: cannot open the sound device (") + Mix_GetError() + "), playing silently");
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  auto& s = S();
  // Channel owners survive Close, so a reopened mixer needs at least as many channels as were
  // handed out before.
  s.mixChannels = Mix_AllocateChannels(std::max<int>(AudioDevice::kEffectChannels,
                                                     static_cast<int>(s.channelOwner.size())));
  return true;
}

// Takes the first free slot, or adds one: owners A, none, C give channel 1. The source keeps its
// channel through stops until Unregister, so sources never cut each other off by sharing one.
int AssignChannel(AudioSource* src) {
  auto& s = S();
  auto it = std::find(s.channelOwner.begin(), s.channelOwner.end(), nullptr);
  int ch = 0;
  if (it != s.channelOwner.end()) {
    *it = src;
    ch = static_cast<int>(it - s.channelOwner.begin());
  } else {
    s.channelOwner.push_back(src);
    ch = static_cast<int>(s.channelOwner.size()) - 1;
  }
  if (Mixer() && ch >= s.mixChannels) s.mixChannels = Mix_AllocateChannels(ch + 1);
  return ch;
}

Mix_Chunk* ChunkFor(AudioClip& c, void*& slot, bool& failed) {
  if (slot) return static_cast<Mix_Chunk*>(slot);
  if (failed) return nullptr;
  // SDL reads the clip's bytes in place; the 1 passed to the loader frees only the reader around
  // them. The failed flag keeps a broken clip from being decoded and logged again at each play.
  SDL_RWops* rw = SDL_RWFromConstMem(c.bytes.data(), static_cast<int>(c.bytes.size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    failed = true;
    Log::Write("AudioDevice: cannot decode " + c.path + " (" + Mix_GetError() + ")");
    return nullptr;
  }
  slot = chunk;
  return chunk;
}

Mix_Music* MusicFor(AudioClip& c, void*& slot, bool& failed) {
  if (slot) return static_cast<Mix_Music*>(slot);
  if (failed) return nullptr;
  // The stream reads from the clip's bytes for as long as it plays; the clip outlives it.
  SDL_RWops* rw = SDL_RWFromConstMem(c.bytes.data(), static_cast<int>(c.bytes.size()));
  Mix_Music* music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
  if (!music) {
    failed = true;
    Log::Write("AudioDevice: cannot decode " + c.path + " (" + Mix_GetError() + ")");
    return nullptr;
  }
  slot = music;
  return music;
}

void ApplyMix(AudioSource& s, float& appliedGain, float& appliedPan, bool onStream, int channel) {
  if (!Mixer()) return;
  const float gain = Gain(s);
  // The mixer is called only on a change. StartVoice sets the remembered values outside the valid
  // ranges, so a new voice always gets both settings.
  if (gain != appliedGain) {
    appliedGain = gain;
    // The mixer counts volume from 0 to 128, so a gain of 0.5 becomes 64.
    const int v = static_cast<int>(std::lround(gain * MIX_MAX_VOLUME));
    if (onStream) Mix_VolumeMusic(v);
    else Mix_Volume(channel, v);
  }
  // The music stream has no panning of its own.
  const float pan = onStream ? 0.0f : Sanitised(s.panStereo, -1, 1, 0);
  if (pan != appliedPan) {
    appliedPan = pan;
    if (!onStream) {
      // Panning only lowers the far side: pan 0.5 gives left 128 and right 255, pan 0 leaves both
      // at 255.
      const auto left = static_cast<Uint8>(std::lround(255 * (1 - std::max(pan, 0.0f))));
      const auto right = static_cast<Uint8>(std::lround(255 * (1 + std::min(pan, 0.0f))));
      Mix_SetPanning(channel, left, right);
    }
  }
}

bool MixerVoicePlaying(bool onStream, int channel) {
  return onStream ? Mix_PlayingMusic() != 0 : Mix_Playing(channel) != 0;
}

}  // namespace

// ---------------------------------------------------------------- device

AudioDevice::Backend AudioDevice::Open(Backend want) {
  auto& s = S();
  if (s.backend != Backend::None) {
    // None as a request means any backend will do, so an open device is kept. Asking for a
    // different one closes the current device first, which stops all sources.
    if (want == Backend::None || want == s.backend) return s.backend;
    Close();
  }
  Backend choice = want;
  std::string why;
  if (choice == Backend::None) {
    const char* driver = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (Engine::headless) {
      choice = Backend::Silent;
      why = "headless run";
    } else if (driver && SDL_strcasecmp(driver, "dummy") == 0) {
      choice = Backend::Silent;
      why = "dummy driver";
    } else {
      choice = Backend::Mixer;
    }
  }
  // Holds for an explicit request too: asking for the mixer may return the silent backend, so
  // callers should look at the result.
  if (choice == Backend::Mixer && !OpenMixer()) {
    choice = Backend::Silent;
    why = "no device";
  }
  s.backend = choice;
  if (choice == Backend::Mixer) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    Log::Write("AudioDevice: mixer open, " + std::to_string(freq) + " Hz, " + std::to_string(channels) +
               " speakers, " + std::to_string(s.mixChannels) + " effect channels");
  } else {
    Log::Write("AudioDevice: silent device (" + (why.empty() ? std::string("asked for") : why) + ")");
  }
  return choice;
}

void AudioDevice::Close() {
  auto& s = S();
  if (s.backend == Backend::None) return;
  // A copy, so that the list may change while sources stop. The backend is still set at this
  // point, so halting a voice still reaches the mixer.
  auto sources = s.sources;
  for (AudioSource* src : sources) src->Stop();
  if (s.backend == Backend::Mixer) {
    // Playback is halted before the clips' objects are freed, and those are freed before the mixer
    // that made them shuts down.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (AudioClip* c : s.decoded) {
      if (c->chunk_) Mix_FreeChunk(static_cast<Mix_Chunk*>(c->chunk_));
      if (c->music_) Mix_FreeMusic(static_cast<Mix_Music*>(c->music_));
      c->chunk_ = c->music_ = nullptr;
      c->decodeFailed_ = false;
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  s.decoded.clear();
  s.streamOwner = nullptr;
  s.mixChannels = 0;
  s.pausedAll = false;
  s.backend = Backend::None;
}

AudioDevice::Backend AudioDevice::backend() { return S().backend; }

const char* AudioDevice::backendName() {
  switch (S().backend) {
    case Backend::Mixer: return "mixer";
    case Backend::Silent: return "silent";
    case Backend::None: break;
  }
  return "closed";
}

void AudioDevice::PauseAll() {
  auto& s = S();
  if (s.pausedAll) return;
  // The flag does more than guard against repeats: Update stands still while it is set, StartVoice
  // pauses what it starts, and ResumeVoice does nothing.
  s.pausedAll = true;
  if (Mixer()) {
    Mix_Pause(-1);
    Mix_PauseMusic();
  }
}

void AudioDevice::ResumeAll() {
  auto& s = S();
  if (!s.pausedAll) return;
  s.pausedAll = false;
  if (!Mixer()) return;
  // Sources paused on their own stay paused.
  for (AudioSource* src : s.sources)
    if (src->state_ == AudioSource::State::Playing) {
      if (src->onStream_) Mix_ResumeMusic();
      else if (src->channel_ >= 0) Mix_Resume(src->channel_);
    }
}

bool AudioDevice::pausedAll() { return S().pausedAll; }

size_t AudioDevice::sourceCount() { return S().sources.size(); }

int AudioDevice::channelCount() { return static_cast<int>(S().channelOwner.size()); }

// ---------------------------------------------------------------- voices

void AudioDevice::Register(AudioSource& src) {
  auto& s = S();
  if (src.registered_) return;
  src.registered_ = true;
  s.sources.push_back(&src);
}

void AudioDevice::Unregister(AudioSource& src) {
  auto& s = S();
  if (!src.registered_) return;
  // Must come before the channel and stream are given up below, since HaltVoice uses them to find
  // what to silence.
  if (src.state_ != AudioSource::State::Stopped) HaltVoice(src);
  src.state_ = AudioSource::State::Stopped;
  src.registered_ = false;
  s.sources.erase(std::remove(s.sources.begin(), s.sources.end(), &src), s.sources.end());
  // The slot is emptied, not erased: erasing would shift the indices, which are the channel
  // numbers of the other sources.
  if (src.channel_ >= 0 && src.channel_ < static_cast<int>(s.channelOwner.size()) &&
      s.channelOwner[static_cast<size_t>(src.channel_)] == &src)
    s.channelOwner[static_cast<size_t>(src.channel_)] = nullptr;
  src.channel_ = -1;
  if (s.streamOwner == &src) s.streamOwner = nullptr;
}

void AudioDevice::StartVoice(AudioSource& src) {
  auto& s = S();
  if (s.backend == Backend::None) Open();
  src.onStream_ = src.streamed;
  src.voiceLoops_ = src.loop;
  src.appliedGain_ = -1;
  src.appliedPan_ = -2;
  if (src.onStream_) {
    if (s.streamOwner && s.streamOwner != &src) {
      Log::Write("AudioDevice: " + Who(src) + " takes the music stream from " + Who(*s.streamOwner));
      // Stopped while it still owns the stream, because HaltVoice ignores a source that does not.
      s.streamOwner->Stop();
    }
    s.streamOwner = &src;
  } else if (src.channel_ < 0) {
    src.channel_ = AssignChannel(&src);
  }
  // On the silent backend nothing more is needed: Update ends or loops the sound by the clip's
  // length.
  if (!Mixer()) return;

  AudioClip& clip = *src.clip_;
  bool ok = false;
  if (src.onStream_) {
    if (Mix_Music* m = MusicFor(clip, clip.music_, clip.decodeFailed_)) ok = Mix_PlayMusic(m, src.loop ? -1 : 0) == 0;
  } else if (Mix_Chunk* c = ChunkFor(clip, clip.chunk_, clip.decodeFailed_)) {
    ok = Mix_PlayChannel(src.channel_, c, src.loop ? -1 : 0) >= 0;
  }
  if (clip.chunk_ || clip.music_) {
    // Listed once even when a clip holds both a chunk and a music object, or is played by several
    // sources, so Close handles it once.
    if (std::find(s.decoded.begin(), s.decoded.end(), &clip) == s.decoded.end()) s.decoded.push_back(&clip);
  }
  if (!ok) {
    // A decoding failure has already been logged where it happened.
    if (!clip.decodeFailed_) Log::Write("AudioDevice: cannot play " + clip.path + " (" + Mix_GetError() + ")");
    src.state_ = AudioSource::State::Stopped;
    if (s.streamOwner == &src) s.streamOwner = nullptr;
    return;
  }
  ApplyMix(src, src.appliedGain_, src.appliedPan_, src.onStream_, src.channel_);
  // The mixer's own pause reached only voices playing at that time, so one started later has to be
  // paused by itself.
  if (s.pausedAll) PauseVoice(src);
}

void AudioDevice::HaltVoice(AudioSource& src) {
  auto& s = S();
  if (src.onStream_) {
    if (s.streamOwner != &src) return;  // taken over: the stream is someone else's now
    s.streamOwner = nullptr;
    if (Mixer()) Mix_HaltMusic();
  } else if (Mixer() && src.channel_ >= 0) {
    // Only the sound ends; the channel stays assigned for the next play.
    Mix_HaltChannel(src.channel_);
  }
}

void AudioDevice::PauseVoice(AudioSource& src) {
  if (!Mixer()) return;
  if (src.onStream_) {
    if (S().streamOwner == &src) Mix_PauseMusic();
  } else if (src.channel_ >= 0) {
    Mix_Pause(src.channel_);
  }
}

void AudioDevice::ResumeVoice(AudioSource& src) {
  // During a global pause nothing is resumed here; ResumeAll later wakes the sources whose state
  // is Playing.
  if (!Mixer() || S().pausedAll) return;
  if (src.onStream_) {
    if (S().streamOwner == &src) Mix_ResumeMusic();
  } else if (src.channel_ >= 0) {
    Mix_Resume(src.channel_);
  }
}

void AudioDevice::ReleaseClip(AudioClip& c) {
  auto& s = S();
  if (Mixer()) {
    // Freeing halts whatever still plays it.
    if (c.chunk_) Mix_FreeChunk(static_cast<Mix_Chunk*>(c.chunk_));
    if (c.music_) Mix_FreeMusic(static_cast<Mix_Music*>(c.music_));
  }
  c.chunk_ = c.music_ = nullptr;
  // Takes the clip off the list so that Close does not touch it after its destruction.
  s.decoded.erase(std::remove(s.decoded.begin(), s.decoded.end(), &c), s.decoded.end());
}

// ---------------------------------------------------------------- the clock

void AudioDevice::Update(float realDelta) {
  auto& s = S();
  // Fades wait as well, so a game that lost the focus picks them up where they were.
  if (s.pausedAll) return;
  const double dt = std::isfinite(realDelta) ? std::max(0.0f, realDelta) : 0.0;
  // Fade callbacks may stop or destroy sources: walk a copy and skip the ones that left.
  const auto sources = s.sources;
  for (AudioSource* src : sources) {
    if (!Live(src)) continue;
    if (src->fade_.active) {
      AudioSource::Fade& f = src->fade_;
      f.elapsed += dt;
      // Frame times do not add up to the duration exactly: a microsecond short counts as there.
      const double t = f.elapsed >= f.duration - 1e-6 ? 1.0 : f.elapsed / f.duration;
      src->volume = f.from + (f.to - f.from) * static_cast<float>(t);
      if (t >= 1) {
        f.active = false;
        // Moved out and cleared before the call, so the callback may set up a new fade on this
        // source without it being wiped afterwards.
        auto done = std::move(f.done);
        f.done = nullptr;
        if (done) done();
        if (!Live(src)) continue;
      }
    }
    // Placed after the fade, so fades also run on sources that are stopped or have no clip.
    if (src->state_ == AudioSource::State::Stopped || !src->clip_) continue;
    const bool mixer = Mixer();
    if (src->state_ == AudioSource::State::Playing) {
      const double length = src->clip_->length;
      src->position_ += dt;
      // The silent backend has no voice to ask, so there only the position decides when a sound is
      // over.
      const bool voiceEnded = mixer && !MixerVoicePlaying(src->onStream_, src->channel_);
      if (src->position_ >= length - 1e-6 || (voiceEnded && !src->loop)) {
        if (src->loop) {
          // Keeps the overshoot: position 2.03 in a 2 s clip becomes 0.03.
          src->position_ = length > 0 ? std::fmod(src->position_, length) : 0;
          if (voiceEnded) StartVoice(*src);  // looping switched on after it started once through
        } else {
          src->Stop();
          continue;
        }
      } else if (voiceEnded && src->loop) {
        StartVoice(*src);
        src->position_ = 0;
      }
    }
    // Picks up volume, pan and listener changes made since the last frame, the fade step above
    // included.
    if (mixer) ApplyMix(*src, src->appliedGain_, src->appliedPan_, src->onStream_, src->channel_);
  }
}

// Runs on unscaled time, so sounds and fades go on while the time scale is 0.
CURBSIDE_STARTUP(AudioDeviceClock, 10) {
  // At the start of each frame: the time since the last one is added to what played during it, so
  // a sound started in a frame's Update counts from the next frame, as it is heard.
  Engine::AddSystem(Engine::Phase::BeforeFrame, [] { AudioDevice::Update(Time::unscaledDeltaTime); }, 50);
  // A window that loses the focus silences the game until it comes back.
  Window::AddFocusListener([](bool focused) {
    if (focused) AudioDevice::ResumeAll();
    else AudioDevice::PauseAll();
  });
}

}  // namespace engine
