/*
 * Plays one streamed music track and a fixed pool of effect channels, from clips that LoadClip
 * finds and caches by path. PlayBGM and StopBGM drive the music source, directly or through
 * FadeSource, and _currentBGM holds the path last asked for until a stop clears it. PlaySFX works
 * out volume and stereo position, then passes the clip to PlayOnChannel at once or through
 * PlayReserved after a delay. Initialize has to run first, because it creates the sources the
 * other methods work on. MainManager reaches the manager through hooks set at start-up, and a
 * console command drives the same methods and prints StateJson.
 */
#include "game/support/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/Console.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Startup.h"
#include "engine/audio/AudioDevice.h"
#include "game/data/MainManager.h"
#include "game/ui/ResourceManager.h"

namespace game {

CURBSIDE_REGISTER_COMPONENT(AudioManager);

using engine::AudioClip;
using engine::AudioSource;

namespace {

constexpr const char* kTag = "AudioManager";

// Cuts whitespace from both ends; text made only of whitespace gives an empty string. For " ab " b
// is 1 and e is 2, so two characters are kept.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

void Configure(AudioSource* s) {
  s->playOnAwake = false;
  s->ignoreListenerVolume = true;
}

// Volumes come from on/off switches; anything else is kept within 0..1.
bool SaneVolume(float& v, const char* operation) {
  // std::clamp would hand a NaN straight back, because every comparison with it is false, so
  // non-finite values are turned away first. False tells the caller to keep its old volume.
  if (!std::isfinite(v)) {
    Debug::Log(std::string(kTag) + " " + operation + " : not a volume, ignored");
    return false;
  }
  v = std::clamp(v, 0.0f, 1.0f);
  return true;
}

}  // namespace

void AudioManager::Initialize() {
  engine::Node* self = node();
  if (!_audioListener) {
    // Listeners found in the scene are removed before this node gets its own, which then takes
    // their place.
    for (auto* listener : engine::Scene::FindObjectsOfType<engine::AudioListener>(true))
      listener->node()->RemoveComponent(listener);
    _audioListener = self->AddComponent<engine::AudioListener>();
  }
  _volumeBGM = 1;
  _volumeSFX = 1;

  // A repeated Initialize finds the containers of the previous run under the same names. They go
  // immediately, so the new ones do not end up beside them.
  for (const char* name : {"_BGM", "_SFX"})
    if (engine::Node* old = self->Find(name)) engine::Node::DestroyImmediate(old);
  engine::Node* bgm = engine::Node::Create("_BGM", self);
  _bgmContainer = bgm;
  auto* music = bgm->AddComponent<AudioSource>();
  Configure(music);
  music->streamed = true;
  _bgmAudioSource = music;
  engine::Node* sfx = engine::Node::Create("_SFX", self);
  _sfxContainer = sfx;
  // All effect channels are sources on the one _SFX node; the array order is the order in which
  // PlayOnChannel and GetSFX search them.
  for (auto& channel : _sfxAudioSource) {
    auto* s = sfx->AddComponent<AudioSource>();
    Configure(s);
    channel = s;
  }

  _currentBGM.clear();
  _cachedClips.clear();
  _reservedSfxClips.clear();
  _reservedRoutines.clear();

  // Made after the settings were read (or made again): start from them, not at full volume.
  if (MainManager::HasInstance()) {
    // The settings are plain on/off switches, so each volume starts at exactly 1 or 0; the BGM and
    // SFX scales are applied later, when a sound is played.
    MainManager* main = MainManager::Instance();
    _volumeBGM = main->GetAudioBgm() ? 1.0f : 0.0f;
    _volumeSFX = main->GetAudioEff() ? 1.0f : 0.0f;
  }
}

AudioSource* AudioManager::sfxAudioSource(int index) const {
  if (index < 0 || index >= _MaxSfxCount) return nullptr;
  return _sfxAudioSource[static_cast<size_t>(index)].get();
}

// ---------------------------------------------------------------- clips

std::shared_ptr<AudioClip> AudioManager::LoadClip(const std::string& clipPath) {
  if (clipPath.empty()) {
    Debug::Log(std::string(kTag) + " LoadClip() : clip path is null " + clipPath);
    return nullptr;
  }
  // Clips are compared by pointer elsewhere, so the same path has to give the same object for as
  // long as it stays cached.
  auto cached = _cachedClips.find(clipPath);
  if (cached != _cachedClips.end() && cached->second) return cached->second;

  auto clip = ResourceManager::Instance()->Load<AudioClip>(clipPath, false);
  if (!clip) {
    // Second try without surrounding whitespace, made only if trimming changed the path and left
    // something of it. "Sounds/SFX/Sn5 " is then found as "Sounds/SFX/Sn5", and the log names the
    // path to correct.
    const std::string trimmed = Trim(clipPath);
    if (!trimmed.empty() && trimmed != clipPath) clip = ResourceManager::Instance()->Load<AudioClip>(trimmed, false);
    if (!clip) {
      Debug::Log(std::string(kTag) + " LoadClip() : clip cannot be found " + clipPath);
      return nullptr;
    }
    Debug::Log(std::string(kTag) + " LoadClip() : check clip path " + clipPath);
  }
  // Stored under the path as requested, even if the trimmed one was loaded, so the next identical
  // request hits the cache. Failures are not stored and are looked up again each time.
  _cachedClips[clipPath] = clip;
  return clip;
}

// Leaves the music source and _currentBGM alone, so a playing track carries on; its clip is simply
// no longer in the cache.
void AudioManager::Cleanse() {
  for (auto& ref : _sfxAudioSource)
    if (AudioSource* s = ref.get()) {
      s->Stop();
      s->SetClip(nullptr);
    }
  _cachedClips.clear();
  // The waiting routines hold iterators into _reservedSfxClips. They must be stopped before that
  // list is cleared, or they would wake up with an iterator to an erased entry.
  for (engine::RoutineId id : _reservedRoutines) engine::Routines::Stop(id);
  _reservedRoutines.clear();
  _reservedSfxClips.clear();
}

// ---------------------------------------------------------------- music

void AudioManager::PlayBGM(const std::string& clipPath, bool isFade) {
  // Asking again for the current track changes nothing, so a screen can request its music each
  // time it opens without restarting it.
  if (clipPath == _currentBGM) return;
  Debug::Log(std::string(kTag) + " PlayBGM() : " + clipPath + " " + (isFade ? "True" : "False"));
  _currentBGM = clipPath;
  auto clip = LoadClip(clipPath);
  AudioSource* source = _bgmAudioSource.get();
  if (!source) return;
  // A different clip replaces the old one and loops. The same clip is started again only if the
  // source is not playing.
  if (source->clip() != clip) {
    if (source->isPlaying()) source->Stop();
    source->SetClip(clip);
    source->loop = true;
    StartBGM(source, isFade);
  } else if (!source->isPlaying()) {
    StartBGM(source, isFade);
  }
}

void AudioManager::StartBGM(AudioSource* source, bool isFade) {
  // Play comes before the fade because FadeSource returns without doing anything for a source that
  // is not playing.
  source->Play();
  if (!isFade) {
    // A fade still running (an earlier stop) would carry the new track away with it.
    source->KillFade();
    source->volume = _volumeBGM * BgmVolumeScale;
    return;
  }
  // A fade-in climbs from silence to the scaled volume: with music on, from 0 to 1 * 0.8 = 0.8
  // over 1.2 seconds.
  source->volume = 0;
  FadeSource(source, _volumeBGM * BgmVolumeScale, FadeSeconds);
}

void AudioManager::StopBGM(bool isFade) {
  AudioSource* source = _bgmAudioSource.get();
  if (!source || !source->clip() || !source->isPlaying()) return;
  // Clearing the path lets PlayBGM accept the same track again, and it is also how SetVolumeBGM
  // tells a fade-out from a fade-in.
  _currentBGM.clear();
  if (!isFade) {
    source->KillFade();
    source->Stop();
    return;
  }
  FadeSource(source, 0, FadeSeconds);
}

void AudioManager::FadeSource(AudioSource* source, float target, float seconds) {
  if (!source || !source->clip() || !source->isPlaying()) return;
  engine::Ref<AudioSource> ref(source);
  // The callback holds a Ref and checks it, as the source may be gone by the time the fade ends.
  source->FadeVolume(target, seconds, [ref] {
    AudioSource* s = ref.get();
    // One callback serves both directions: a fade to 0 ends below 0.1 and stops the source, while
    // a fade to 0.8 leaves it playing.
    if (s && s->volume < 0.1f) s->Stop();
  });
}

// _currentBGM stays set during a pause, so IsPlayingBGM still answers true and PlayBGM with the
// same path returns early. UnPauseBGM is the way to continue the track.
void AudioManager::PauseBGM() {
  Debug::Log(std::string(kTag) + " PauseBGM");
  AudioSource* source = _bgmAudioSource.get();
  if (!source) return;
  Debug::Log(std::string(kTag) + " PauseBGM2");
  if (!source->isPlaying()) return;
  Debug::Log(std::string(kTag) + " PauseBGM3");
  source->Pause();
}

void AudioManager::UnPauseBGM() {
  Debug::Log(std::string(kTag) + " UnPauseBGM");
  AudioSource* source = _bgmAudioSource.get();
  if (!source) return;
  Debug::Log(std::string(kTag) + " UnPauseBGM 2");
  source->UnPause();
}

void AudioManager::SetVolumeBGM(float bgm) {
  if (!SaneVolume(bgm, "SetVolumeBGM()") || bgm == _volumeBGM) return;
  _volumeBGM = bgm;
  AudioSource* source = _bgmAudioSource.get();
  if (!source) return;
  // A fade-in would keep climbing to the old volume; a fade-out (current track already cleared)
  // is left to finish its stop.
  if (!_currentBGM.empty()) source->KillFade();
  source->volume = bgm * BgmVolumeScale;
}

// ---------------------------------------------------------------- effects

void AudioManager::PlaySFX(const std::string& clipPath, float delay, float pan, bool loop) {
  if (_volumeSFX <= 0.01f) return;
  // Written so that a NaN falls outside every range.
  if (pan != 0 && !(pan > -_MaxSfxRange && pan < _MaxSfxRange)) return;
  auto clip = LoadClip(clipPath);
  if (!clip) return;

  // Turns the sideways distance into a stereo position between -1 and 1; a pan of 6 gives 0.5, a
  // pan of -12 or 12 has already been refused.
  const float stereo = pan == 0 ? 0.0f : pan / _MaxSfxRange;
  float volume = _volumeSFX * SfxVolumeScale;
  if (!(pan > -_MinSfxRange && pan < _MinSfxRange)) {
    // Falls off with the square of the distance, from full volume down to 0.1. With effects on,
    // volume starts at 0.9: a pan of 6 gives t = 1.3049 - 0.3338 = 0.971 and a volume of about
    // 0.877. The clamp holds t at 1 up to a pan of about 5.7 and at 0 from about 11.9.
    const float t = std::clamp(1.3049f - 1.335f * stereo * stereo, 0.0f, 1.0f);
    volume = 0.1f + (volume - 0.1f) * t;
  }
  // Negated so that a NaN delay plays at once instead of reaching the wait. A delay of exactly 0.1
  // is already reserved.
  if (!(delay >= MinReserveDelay)) {
    PlayOnChannel(clip, volume, stereo, loop);
    return;
  }
  // Drops the ids of routines that have finished, otherwise the vector would grow with each
  // delayed effect until the next Cleanse.
  _reservedRoutines.erase(std::remove_if(_reservedRoutines.begin(), _reservedRoutines.end(),
                                         [](engine::RoutineId id) { return !engine::Routines::IsRunning(id); }),
                          _reservedRoutines.end());
  // The routine keeps an iterator to this entry while it waits. That works because adding or
  // erasing other entries of a std::list leaves it valid; a vector would not do.
  _reservedSfxClips.emplace_back(delay, clip, volume, stereo, loop);
  const engine::RoutineId id = engine::Routines::Start(node(), PlayReserved(std::prev(_reservedSfxClips.end())));
  if (id) _reservedRoutines.push_back(id);
}

engine::Routine AudioManager::PlayReserved(std::list<ClipInfo>::iterator request) {
  co_await engine::WaitRealSeconds{request->delay};
  // Copied before the erase, which destroys the entry and its hold on the clip. Volume and pan are
  // those worked out when the request was made.
  const ClipInfo info = *request;
  _reservedSfxClips.erase(request);
  // The effect setting may have been switched off while it waited.
  if (_volumeSFX <= 0.01f) co_return;
  PlayOnChannel(info.clip, info.volume, info.pan, info.loop);
}

// Prefers an idle channel that already holds the clip, then takes the first idle one and gives it
// the clip. Playing channels are never interrupted: with all of them busy the new effect is
// dropped.
void AudioManager::PlayOnChannel(const std::shared_ptr<AudioClip>& clip, float volume, float stereo, bool loop) {
  AudioSource* channel = nullptr;
  for (auto& ref : _sfxAudioSource)
    if (AudioSource* s = ref.get(); s && !s->isPlaying() && s->clip() == clip) {
      channel = s;
      break;
    }
  if (!channel) {
    for (auto& ref : _sfxAudioSource)
      if (AudioSource* s = ref.get(); s && !s->isPlaying()) {
        channel = s;
        channel->SetClip(clip);
        break;
      }
  }
  if (!channel) return;  // all twelve busy
  channel->panStereo = stereo;
  channel->volume = volume;
  channel->loop = loop;
  channel->Play();
}

// Stops every channel playing the clip, not just the first. Delayed requests are not touched and
// can still sound when their time comes.
void AudioManager::StopSFX(const std::string& clipPath) {
  if (clipPath.empty()) {
    StopSFXAll();
    return;
  }
  auto clip = LoadClip(clipPath);
  if (!clip) return;
  for (auto& ref : _sfxAudioSource)
    if (AudioSource* s = ref.get(); s && s->isPlaying() && s->clip() == clip) s->Stop();
}

void AudioManager::StopSFXAll() {
  for (auto& ref : _sfxAudioSource)
    if (AudioSource* s = ref.get(); s && s->isPlaying()) s->Stop();
}

bool AudioManager::IsPlayingSFX(const std::string& clipPath) { return GetSFX(clipPath) != nullptr; }

AudioSource* AudioManager::GetSFX(const std::string& clipPath) {
  // Goes through LoadClip, so merely asking about a path that is not cached loads its clip.
  auto clip = LoadClip(clipPath);
  if (!clip) return nullptr;
  for (auto& ref : _sfxAudioSource)
    if (AudioSource* s = ref.get(); s && s->isPlaying() && s->clip() == clip) return s;
  return nullptr;
}

void AudioManager::SetVolumeSFX(float sfx) {
  if (!SaneVolume(sfx, "SetVolumeSFX()")) return;
  // Applies to effects requested from now on. Channels already playing keep their volume, and
  // waiting requests keep theirs unless the setting is at or below 0.01 when they fall due.
  _volumeSFX = sfx;
}

// ---------------------------------------------------------------- console

std::string AudioManager::StateJson() const {
  engine::Json out = engine::Json::object();
  const AudioSource* music = _bgmAudioSource.get();
  // A paused track still counts as the music here.
  const bool sounding = music && music->clip() && (music->isPlaying() || music->isPaused());
  out["music"] = sounding ? music->clip()->path : std::string();
  out["volume"] = music ? music->volume : 0.0f;
  out["fading"] = music && music->fading();
  engine::Json channels = engine::Json::array();
  for (const auto& ref : _sfxAudioSource) {
    const AudioSource* s = ref.get();
    engine::Json c = engine::Json::object();
    c["clip"] = s && s->clip() ? s->clip()->path : std::string();
    c["playing"] = s && s->isPlaying();
    c["pan"] = s ? s->panStereo : 0.0f;
    c["loop"] = s && s->loop;
    c["volume"] = s ? s->volume : 0.0f;
    c["timeLeft"] = s ? s->timeLeft() : 0.0f;
    channels.push_back(std::move(c));
  }
  out["channels"] = std::move(channels);
  // The requested path, which can differ from `music`: during a fade-out this is already empty
  // while `music` still names the clip.
  out["current"] = _currentBGM;
  out["paused"] = music && music->isPaused();
  out["volumeBGM"] = _volumeBGM;
  out["volumeSFX"] = _volumeSFX;
  out["reserved"] = static_cast<std::int64_t>(_reservedSfxClips.size());
  out["device"] = engine::AudioDevice::backendName();
  return engine::DumpJson(out);
}

namespace {

const char* kUsage =
    "audio [bgm <path> [fade] | stopbgm [fade] | pausebgm | unpausebgm | sfx <path> [delay] [pan] [loop] | "
    "stop [path] | volume <bgm|sfx> <value> | cleanse | focus <on|off>]";

// Accepts the option's own name, 1 or true for on, and 0 or false for off. With another word `out`
// keeps its value and the command is refused.
bool Flag(const std::string& word, const char* name, bool& out) {
  if (word == name || word == "1" || word == "true") return out = true, true;
  if (word == "0" || word == "false") return out = false, true;
  return false;
}

// Runs one sub-command; false on bad arguments.
bool RunAudioCommand(const engine::Console::Args& a) {
  AudioManager* m = AudioManager::Instance();
  // A bare `audio` does nothing but succeed, so the caller just prints the state.
  if (a.empty()) return true;
  const std::string& op = a[0];
  const size_t n = a.size();
  bool flag = false;
  float x = 0, y = 0;
  if (op == "bgm" && (n == 2 || n == 3)) {
    if (n == 3 && !Flag(a[2], "fade", flag)) return false;
    m->PlayBGM(a[1], flag);
  } else if (op == "stopbgm" && n <= 2) {
    if (n == 2 && !Flag(a[1], "fade", flag)) return false;
    m->StopBGM(flag);
  } else if (op == "pausebgm" && n == 1) {
    m->PauseBGM();
  } else if (op == "unpausebgm" && n == 1) {
    m->UnPauseBGM();
  } else if (op == "sfx" && n >= 2 && n <= 5) {
    if (n >= 3 && !engine::Console::ParseFloat(a[2], x)) return false;
    if (n >= 4 && !engine::Console::ParseFloat(a[3], y)) return false;
    if (n == 5 && !Flag(a[4], "loop", flag)) return false;
    m->PlaySFX(a[1], x, y, flag);
  } else if (op == "stop" && n <= 2) {
    // Without a path the empty string goes to StopSFX, which stops all effects.
    m->StopSFX(n == 2 ? a[1] : std::string());
  } else if (op == "volume" && n == 3 && (a[1] == "bgm" || a[1] == "sfx")) {
    if (!engine::Console::ParseFloat(a[2], x)) return false;
    if (a[1] == "bgm") m->SetVolumeBGM(x);
    else m->SetVolumeSFX(x);
  } else if (op == "cleanse" && n == 1) {
    m->Cleanse();
  } else if (op == "focus" && n == 2 && (a[1] == "on" || a[1] == "off")) {
    if (a[1] == "off") engine::AudioDevice::PauseAll();
    else engine::AudioDevice::ResumeAll();
  } else {
    return false;
  }
  return true;
}

}  // namespace

void AudioManager::ConnectAudioHooks() {
  // Each hook looks the manager up when it is called, so no pointer is kept from start-up. The
  // view is copied because PlaySFX takes a std::string.
  MainManager::audioHooks.playSfx = [](std::string_view path) { AudioManager::Instance()->PlaySFX(std::string(path)); };
  MainManager::audioHooks.setVolumeBgm = [](float v) { AudioManager::Instance()->SetVolumeBGM(v); };
  MainManager::audioHooks.setVolumeSfx = [](float v) { AudioManager::Instance()->SetVolumeSFX(v); };
}

CURBSIDE_STARTUP(AudioManagerHooks, 200) {
  // MainManager's sounds and the saved on/off settings reach the audio through this seam.
  AudioManager::ConnectAudioHooks();
  engine::Console::Register("audio", kUsage, [](const engine::Console::Args& a) {
    // Bad arguments print the usage alone; a command that ran is followed by the resulting state.
    if (!RunAudioCommand(a)) return engine::Console::PrintUsage("audio");
    engine::Console::Print(AudioManager::Instance()->StateJson());
  });
}

}  // namespace game
