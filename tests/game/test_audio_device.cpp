// The sound layer under the audio manager: clip headers, the clip cache, the sources' clock on the
// silent device, fades, the focus pause, and the SDL mixer on SDL's dummy driver.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"

namespace {

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioSource;

// Writes the low byte first whatever the machine's own byte order; Put32 and Put64 build on this
// by sending their lower half first. Put32 of 44100 (0xAC44) gives 44 AC 00 00.
void Put16(std::string& b, std::uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}
void Put32(std::string& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
  Put16(b, static_cast<std::uint16_t>(v >> 16));
}
void Put64(std::string& b, std::uint64_t v) {
  Put32(b, static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
  Put32(b, static_cast<std::uint32_t>(v >> 32));
}

// A RIFF/WAVE file of silence; `declaredFrames` lets a test lie about the data size.
std::string Wav(int rate, int channels, int frames, int bits = 16, std::uint16_t tag = 1, long declaredFrames = -1) {
  // Bytes for one sample across all channels: stereo 32-bit float is 2 * 32 / 8 = 8.
  const int block = channels * bits / 8;
  const std::uint32_t data = static_cast<std::uint32_t>(frames * block);
  // A negative count means an honest header. Otherwise only the data chunk's size field is
  // changed; the RIFF size and the bytes written still follow the real frames.
  const std::uint32_t declared = declaredFrames < 0 ? data : static_cast<std::uint32_t>(declaredFrames * block);
  std::string b = "RIFF";
  Put32(b, 36 + data);
  b += "WAVEfmt ";
  Put32(b, 16);
  Put16(b, tag);
  Put16(b, static_cast<std::uint16_t>(channels));
  Put32(b, static_cast<std::uint32_t>(rate));
  Put32(b, static_cast<std::uint32_t>(rate * block));
  Put16(b, static_cast<std::uint16_t>(block));
  Put16(b, static_cast<std::uint16_t>(bits));
  b += "data";
  Put32(b, declared);
  b.append(data, '\0');
  return b;
}

std::string OggPage(std::uint8_t type, std::uint64_t granule, std::uint32_t serial, std::uint32_t seq,
                    const std::string& packet) {
  std::string b = "OggS";
  b += '\0';
  b += static_cast<char>(type);
  Put64(b, granule);
  Put32(b, serial);
  Put32(b, seq);
  Put32(b, 0);  // the reader does not check page checksums
  // One segment, whose length is the packet size in a single byte. Packets must stay under 255
  // bytes, because 255 tells an Ogg reader that the packet goes on in the next segment.
  b += '\1';
  b += static_cast<char>(packet.size());
  return b + packet;
}

// Builds a stream of three pages: type 2 opens it, 0 continues it and 4 closes it. The packets
// after the first are filler, as the header reader needs only the identification packet and the
// final granule, from which the length comes.
std::string Ogg(const std::string& idPacket, std::uint64_t lastGranule, std::uint32_t serial = 7) {
  return OggPage(2, 0, serial, 0, idPacket) + OggPage(0, 4096, serial, 1, std::string(40, 'x')) +
         OggPage(4, lastGranule, serial, 2, std::string(40, 'y'));
}

std::string VorbisId(int channels, int rate) {
  // The explicit length of 7 covers the type byte and the six letters of "vorbis".
  std::string p("\x01vorbis", 7);
  Put32(p, 0);
  p += static_cast<char>(channels);
  Put32(p, static_cast<std::uint32_t>(rate));
  Put32(p, 0);
  Put32(p, 128000);
  Put32(p, 0);
  p += static_cast<char>(0xB8);
  p += '\1';
  return p;
}

std::string OpusId(int channels, int preSkip) {
  std::string p = "OpusHead";
  p += '\1';
  p += static_cast<char>(channels);
  Put16(p, static_cast<std::uint16_t>(preSkip));
  // This is the rate of the original input, for information only. Opus positions count at 48 kHz,
  // which is why the test expects 48000 and not this value.
  Put32(p, 44100);
  Put16(p, 0);
  p += '\0';
  return p;
}

// Matches part of a line, so tests need not repeat the full wording of a message.
bool LogHas(const std::string& part) {
  for (const auto& l : engine::Log::All())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

void Frames(int n) { engine::Engine::RunFrames(n); }

}  // namespace

// ---------------------------------------------------------------- clips

TEST(AudioClipTest, HeadersGiveFormatAndLength) {
  struct Case {
    const char* what;
    std::string bytes;
    AudioClip::Format format;
    int rate;
    int channels;
    float length;
  };
  // The lengths follow from the headers: 11025 / 22050 is 0.5 s and 88200 / 44100 is 2 s. The cut
  // file declares 8000 frames but holds 4000, and the bytes present win, giving 0.5 s. For Opus
  // the pre-skip comes off first: (48312 - 312) / 48000 is 1 s.
  const Case cases[] = {
      {"pcm16 mono", Wav(22050, 1, 11025), AudioClip::Format::Wav, 22050, 1, 0.5f},
      {"float stereo", Wav(48000, 2, 96000, 32, 3), AudioClip::Format::Wav, 48000, 2, 2.0f},
      {"data chunk cut short", Wav(8000, 1, 4000, 16, 1, 8000), AudioClip::Format::Wav, 8000, 1, 0.5f},
      {"vorbis", Ogg(VorbisId(2, 44100), 88200), AudioClip::Format::OggVorbis, 44100, 2, 2.0f},
      {"opus, pre-skip removed", Ogg(OpusId(1, 312), 48312), AudioClip::Format::OggOpus, 48000, 1, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto clip = AudioClip::FromBytes(c.bytes, "Sounds/SFX/Case");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->format, c.format);
    EXPECT_EQ(clip->frequency, c.rate);
    EXPECT_EQ(clip->channels, c.channels);
    EXPECT_NEAR(clip->length, c.length, 1e-5);
    // The name is the last part of the path.
    EXPECT_EQ(clip->name, "Case");
  }
}

TEST(AudioClipTest, BrokenBytesAreRefusedWithOneLineNamingThem) {
  std::string noData = Wav(22050, 1, 10);
  // 12 bytes of RIFF header and 24 of fmt chunk are 36, so the cut falls right before "data".
  noData.resize(36);  // fmt only
  std::string zeroChannels = Wav(22050, 1, 100);
  // Byte 22 is the low half of the channel count. The high half is already 0, so the count becomes
  // 0, and a reader that divided by the block size would fail on it.
  zeroChannels[22] = 0;
  std::string mp3InWav = Wav(22050, 1, 100, 16, 0x55);
  // The literal is split because F is a hex digit: written as one, the escape \x7f would take in
  // the F of FLAC. The length is given for the same array of 5 characters.
  std::string flacInOgg = Ogg(std::string("\x7f" "FLAC", 5) + std::string(30, '\0'), 1000);
  std::string noAudioPages = OggPage(2, 0, 7, 0, VorbisId(2, 44100));
  // The page header takes 28 bytes, so 40 leaves 12 of the 30 bytes of the identification packet.
  std::string cutFirstPage = Ogg(VorbisId(2, 44100), 1000).substr(0, 40);
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "hello, this is not a sound"},
      {"riff header only", std::string("RIFF\x04\0\0\0WAVE", 12)},
      {"no data chunk", noData},
      {"zero channels", zeroChannels},
      {"unsupported encoding", mp3InWav},
      {"flac in ogg", flacInOgg},
      {"ogg without audio pages", noAudioPages},
      {"first page cut", cutFirstPage},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // Emptied for each case, so the count below is exact: one refusal, one line, with the clip's
    // name in it.
    engine::Log::Drain();
    const std::string name = std::string("Sounds/SFX/") + what;
    EXPECT_FALSE(AudioClip::FromBytes(bytes, name));
    auto lines = engine::Log::Drain();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
  }
}

TEST(AudioClipTest, ShippedSoundsLoadWithTheirKinds) {
  for (const char* path : {"Sounds/SFX/Sn1", "Sounds/SFX/Sn2", "Sounds/SFX/Sn4", "Sounds/SFX/Sn5", "Sounds/SFX/Sn6",
                           "Sounds/SFX/Sn7", "Sounds/SFX/Sn8", "Sounds/SFX/Sn9", "Sounds/SFX/Sn10",
                           "Sounds/SFX/Sn11", "Sounds/SFX/Sn12", "Sounds/SFX/Sn13", "Sounds/SFX/Sn14",
                           "Sounds/SFX/Sn15", "Sounds/SFX/Sn16", "Sounds/SFX/Sn17", "Sounds/SFX/Sn18",
                           "Sounds/SFX/Sn19", "Sounds/SFX/Sn22", "Sounds/SFX/Sn23", "Sounds/SFX/Sn24",
                           "Sounds/SFX/Sn26"}) {
    SCOPED_TRACE(path);
    auto clip = AudioClip::Load(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->format, AudioClip::Format::Wav);
    // Wide bounds on purpose: they catch a length that was misread, without tying the test to the
    // exact sounds.
    EXPECT_GT(clip->length, 0.02f);
    EXPECT_LT(clip->length, 10.0f);
  }
  for (const char* path : {"Sounds/BGM/Sn20", "Sounds/BGM/Sn21", "Sounds/BGM/bgm_lobby_01"}) {
    SCOPED_TRACE(path);
    auto clip = AudioClip::Load(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->format, AudioClip::Format::OggVorbis);
    EXPECT_GT(clip->length, 10.0f);
  }
}

TEST(AudioClipTest, OneClipPerFileWhileHeld) {
  // Clips held elsewhere in the process may already be counted, so the test compares against this
  // number and not against zero.
  const size_t before = AudioClip::liveCount();
  {
    auto a = AudioClip::Load("Sounds/SFX/Sn5");
    // The lookup ignores case, yet the clip keeps the spelling of the resource itself, so both
    // requests share one object and one path.
    auto b = AudioClip::Load("sounds/sfx/SN5");
    auto c = engine::Resources::Load<AudioClip>("Sounds/SFX/Sn5");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a->path, "Sounds/SFX/Sn5");
    EXPECT_EQ(AudioClip::liveCount(), before + 1);
  }
  // When the last holder lets go the clip is gone, so the cache must not keep it alive by itself.
  EXPECT_EQ(AudioClip::liveCount(), before);
  EXPECT_FALSE(AudioClip::Load("Sounds/SFX/NoSuchSound"));
}

// ---------------------------------------------------------------- sources on the silent device

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    AudioDevice::Open(AudioDevice::Backend::Silent);
    node_ = engine::Node::Create("Speaker");
    // Half a second of silence, 11025 frames at 22050 Hz. At 60 frames to the second, playing it
    // once takes 30 frames, which the counts in these tests rely on.
    half_ = AudioClip::FromBytes(Wav(22050, 1, 11025), "Sounds/SFX/Half");
  }
  void TearDown() override {
    AudioDevice::ResumeAll();
    engine::Engine::ResetForTests();
  }
  AudioSource* Source(bool streamed = false) {
    auto* s = node_->AddComponent<AudioSource>();
    // Switched off before the clip is set, so the source starts only when a test calls Play.
    s->playOnAwake = false;
    s->streamed = streamed;
    s->SetClip(half_);
    return s;
  }
  engine::Node* node_ = nullptr;
  std::shared_ptr<AudioClip> half_;
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthOnRealTime) {
  AudioSource* s = Source();
  engine::Time::timeScale = 0;  // the game clock stopped: sounds still run
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GE(s->channel(), 0);
  Frames(15);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->timeLeft(), 0.25f, 1e-3);
  Frames(15);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->timeLeft(), 0);
}

TEST_F(AudioSourceTest, LoopingWrapsAndCanBeSwitchedOffWhilePlaying) {
  AudioSource* s = Source();
  s->loop = true;
  s->Play();
  // 45 frames are 0.75 s, one full pass of 0.5 s and 0.25 s into the second. With loop switched
  // off, 15 more frames finish that pass, and the test checks the 14th and the 15th.
  Frames(45);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.25f, 1e-3);
  s->loop = false;  // finishes the pass it is in
  Frames(14);
  EXPECT_TRUE(s->isPlaying());
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndPlayRestarts) {
  AudioSource* s = Source();
  s->Play();
  Frames(6);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  Frames(60);
  EXPECT_NEAR(s->time(), 0.1f, 1e-3);
  s->UnPause();
  Frames(6);
  EXPECT_NEAR(s->time(), 0.2f, 1e-3);
  // Play starts again from 0, while UnPause carries on from the held position.
  s->Play();
  EXPECT_EQ(s->time(), 0);
}

TEST_F(AudioSourceTest, FocusPauseFreezesClocksAndFadesButKeepsPlayingState) {
  AudioSource* s = Source();
  s->Play();
  s->volume = 0;
  // A fade from 0 to 0.6 in 0.3 s rises by 0.2 every 6 frames. The 60 frames under the pause add
  // nothing, and 12 more reach the target.
  s->FadeVolume(0.6f, 0.3f);
  Frames(6);
  AudioDevice::PauseAll();
  Frames(60);
  // Unlike Pause on a single source, the device-wide pause leaves isPlaying true, so code that
  // waits for a sound to end does not take it as finished.
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.1f, 1e-3);
  EXPECT_NEAR(s->volume, 0.2f, 1e-3);
  EXPECT_TRUE(s->fading());
  AudioDevice::ResumeAll();
  Frames(12);
  EXPECT_NEAR(s->volume, 0.6f, 1e-4);
  EXPECT_FALSE(s->fading());
  EXPECT_NEAR(s->time(), 0.3f, 1e-3);
}

TEST_F(AudioSourceTest, FadeCompletesOnceAndAReplacedFadeNever) {
  AudioSource* s = Source();
  s->Play();
  int first = 0, second = 0;
  s->volume = 1;
  s->FadeVolume(0, 1.0f, [&] { ++first; });
  Frames(30);
  EXPECT_NEAR(s->volume, 0.5f, 1e-3);
  // The new fade starts from the current 0.5 and drops the old one together with its callback. The
  // 42 frames that follow pass the point where the first fade would have ended, which shows that
  // its callback is not merely late.
  s->FadeVolume(0.9f, 0.2f, [&] { ++second; });
  Frames(12);
  EXPECT_NEAR(s->volume, 0.9f, 1e-4);
  Frames(30);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // With no duration the volume is set and the callback runs inside the call, before a frame
  // passes.
  s->FadeVolume(0.25f, 0, [&] { ++second; });  // no time: at once
  EXPECT_EQ(s->volume, 0.25f);
  EXPECT_EQ(second, 2);
}

TEST_F(AudioSourceTest, OneMusicStreamAtATime) {
  AudioSource* a = Source(true);
  AudioSource* b = Source(true);
  AudioSource* effect = Source(false);
  a->Play();
  effect->Play();
  // Starting a second streamed source stops the first and takes its channel away, leaving -1.
  // Sources that are not streamed are unaffected.
  b->Play();
  EXPECT_FALSE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_TRUE(effect->isPlaying());
  EXPECT_EQ(a->channel(), -1);
}

TEST_F(AudioSourceTest, SwitchedOffSourcesStopAndDoNotStart) {
  AudioSource* s = Source();
  s->Play();
  // Deactivating the node stops the sound, and Play on an inactive node does nothing. A source
  // without a clip also stays silent, with no crash.
  node_->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  node_->SetActive(true);
  s->SetClip(nullptr);
  s->Play();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeResolvesTheTemplateClip) {
  engine::Node* n = engine::Node::Create("Horn");
  auto* s = n->AddComponent<AudioSource>();
  EXPECT_FALSE(s->isPlaying());  // no clip yet
  auto keep = engine::Node::CreateDetached("Engine");
  engine::Node* m = keep.get();
  auto* t = m->AddComponent<AudioSource>();
  t->clipPath = "Sounds/SFX/Sn1";
  t->loop = true;
  // Loop and clip path are set while the node is detached. Putting it into the scene is what wakes
  // the source, and only then is the path turned into a clip and played.
  m->SetParent(nullptr);
  ASSERT_TRUE(t->clip());
  EXPECT_TRUE(t->isPlaying());
  EXPECT_TRUE(t->loop);
}

// ---------------------------------------------------------------- the real mixer

class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::ResetForTests();
    // SDL's dummy driver is a real device that plays into nothing at the pace of a sound card.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  void TearDown() override {
    // The sources are released while the mixer is still open; then the silent device replaces it,
    // and the driver hint is reset last, when nothing uses it any more.
    engine::Engine::ResetForTests();
    AudioDevice::Open(AudioDevice::Backend::Silent);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  }
};

TEST_F(AudioMixerTest, EffectsAndMusicReachTheMixer) {
  ASSERT_EQ(AudioDevice::Open(AudioDevice::Backend::Mixer), AudioDevice::Backend::Mixer);
  engine::Node* n = engine::Node::Create("Speakers");
  auto* effect = n->AddComponent<AudioSource>();
  effect->playOnAwake = false;
  effect->SetClip(AudioClip::Load("Sounds/SFX/Sn18"));
  effect->volume = 0.5f;
  effect->panStereo = -1;
  effect->Play();
  ASSERT_TRUE(effect->isPlaying());
  const int ch = effect->channel();
  EXPECT_NE(Mix_Playing(ch), 0);
  // SDL_mixer volumes run from 0 to 128, so 0.5 becomes 64; passing -1 reads the value without
  // changing it. The pan of -1 does not show here, since it is not folded into the channel volume.
  EXPECT_EQ(Mix_Volume(ch, -1), 64);

  auto* music = n->AddComponent<AudioSource>();
  music->playOnAwake = false;
  music->streamed = true;
  music->loop = true;
  music->SetClip(AudioClip::Load("Sounds/BGM/Sn21"));
  music->volume = 0.8f;
  music->Play();
  ASSERT_TRUE(music->isPlaying());
  EXPECT_NE(Mix_PlayingMusic(), 0);
  // 0.8 * 128 is 102.4, cut to 102.
  EXPECT_EQ(Mix_VolumeMusic(-1), 102);

  music->volume = 0.25f;
  // Writing the volume field does not call the mixer; the new value is passed on during the next
  // frame.
  Frames(1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 32);

  AudioDevice::PauseAll();
  EXPECT_NE(Mix_Paused(ch), 0);
  EXPECT_NE(Mix_PausedMusic(), 0);
  AudioDevice::ResumeAll();
  EXPECT_EQ(Mix_Paused(ch), 0);
  EXPECT_EQ(Mix_PausedMusic(), 0);

  // The clip's own clock ends the effect even while the card would still be playing it.
  Frames(static_cast<int>(effect->clip()->length * 60) + 2);
  EXPECT_FALSE(effect->isPlaying());
  EXPECT_EQ(Mix_Playing(ch), 0);

  music->Stop();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  effect->Play();
  engine::Node::DestroyImmediate(n);  // sources and their clips go while playing
  EXPECT_EQ(Mix_Playing(ch), 0);
  // Frames after the destruction would reveal a device that still reaches for the sources or clips
  // that have gone.
  Frames(2);
}

TEST_F(AudioMixerTest, UndecodableClipIsLoggedAndSilent) {
  ASSERT_EQ(AudioDevice::Open(AudioDevice::Backend::Mixer), AudioDevice::Backend::Mixer);
  // A valid header over garbage data: only the decoder can tell.
  auto clip = AudioClip::FromBytes(OggPage(2, 0, 9, 0, VorbisId(2, 44100)) + OggPage(4, 44100, 9, 1, "zz"),
                                   "Sounds/SFX/Garbled");
  ASSERT_TRUE(clip);
  engine::Node* n = engine::Node::Create("Speaker");
  auto* s = n->AddComponent<AudioSource>();
  s->playOnAwake = false;
  s->SetClip(clip);
  engine::Log::Drain();
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(LogHas("cannot decode Sounds/SFX/Garbled"));
  s->Play();
  // Two Play calls, one line: the failed decode is remembered, so a sound that is triggered often
  // does not fill the log.
  EXPECT_EQ(engine::Log::Drain().size(), 1u);  // reported once per clip
}

TEST_F(AudioMixerTest, NoDeviceFallsBackToTheSilentOne) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  engine::Log::Drain();
  // Open returns the backend actually in use, not the one asked for, so a caller can tell that it
  // fell back. Sources behave the same on it, as the last check shows.
  EXPECT_EQ(AudioDevice::Open(AudioDevice::Backend::Mixer), AudioDevice::Backend::Silent);
  EXPECT_TRUE(LogHas("playing silently"));
  engine::Node* n = engine::Node::Create("Speaker");
  auto* s = n->AddComponent<AudioSource>();
  s->playOnAwake = false;
  s->SetClip(AudioClip::Load("Sounds/SFX/Sn5"));
  s->Play();
  EXPECT_TRUE(s->isPlaying());
}
