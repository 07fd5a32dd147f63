// AudioManager: channels, the distance band, volume switches, music fades, delayed effects and the
// `audio` console line, on the silent device with sounds of known lengths from an overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <unistd.h>

#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/audio/AudioDevice.h"
#include "game/data/MainManager.h"
#include "game/support/AudioManager.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioSource;
using game::AudioManager;

// Appends the low bytes of v, least significant first, as RIFF requires. Put(b, 8000, 2) would add
// 0x40 then 0x1F. At most 4 bytes make sense, since shifting a 32-bit value by 32 is undefined.
void Put(std::string& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Mono 16-bit silence at 8 kHz.
void WriteWav(const fs::path& file, float seconds) {
  // Rounds instead of truncating, so a length that is slightly off in float still gives the
  // intended frame count: 0.5 s becomes 4000 frames, or 8000 bytes of samples.
  const auto frames = static_cast<std::uint32_t>(std::lround(seconds * 8000));
  std::string b = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk and 8
  // of the data header make 36, plus the samples.
  Put(b, 36 + frames * 2, 4);
  b += "WAVEfmt ";
  Put(b, 16, 4);
  Put(b, 1, 2);
  Put(b, 1, 2);
  Put(b, 8000, 4);
  // Bytes per second follow from the other fields: 8000 frames of 2 bytes each. The block size and
  // bit depth below must agree with this.
  Put(b, 16000, 4);
  Put(b, 2, 2);
  Put(b, 16, 2);
  b += "data";
  Put(b, frames * 2, 4);
  b.append(frames * 2, '\0');
  fs::create_directories(file.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before a clip is loaded from it.
  std::ofstream(file, std::ios::binary) << b;
}

// T1..T13 last one second, Half half a second.
const fs::path& Overlay() {
  // The static initialiser writes the files once per process, however many tests ask for them. The
  // process id in the name keeps test runs that overlap from writing into each other's directory.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("curbside-audio-" + std::to_string(::getpid()));
    for (int i = 1; i <= 13; ++i) WriteWav(d / "Sounds" / "SFX" / ("T" + std::to_string(i) + ".wav"), 1.0f);
    WriteWav(d / "Sounds" / "SFX" / "Half.wav", 0.5f);
    return d;
  }();
  return dir;
}

std::string T(int i) { return "Sounds/SFX/T" + std::to_string(i); }
const std::string kHalf = "Sounds/SFX/Half";
const std::string kSong = "Sounds/BGM/Sn21";
const std::string kOtherSong = "Sounds/BGM/Sn20";

// The tests count on 60 frames to the second, so 30 frames are half a second and a T clip lasts
// 60.
void Frames(int n) { engine::Engine::RunFrames(n); }

// Matches a whole line, including trailing spaces, and leaves the log as it is, so several checks
// can follow one action.
bool LogHas(const std::string& line) {
  for (const auto& l : engine::Log::All())
    if (l == line) return true;
  return false;
}

class AudioManagerTest : public ::testing::Test {
 protected:
  // The order matters: the reset clears what earlier tests left, the silent device and the overlay
  // come before anything is played, and the log is drained so that tests see only lines from the
  // manager's creation onwards.
  void SetUp() override {
    engine::Engine::ResetForTests();
    engine::AudioDevice::Open(engine::AudioDevice::Backend::Silent);
    engine::Resources::SetOverlay(Overlay());
    engine::Log::Drain();
    am = AudioManager::Instance();
  }
  void TearDown() override {
    // A test that fails between "focus off" and "focus on" would leave the device paused and
    // freeze the clocks of the tests after it.
    engine::AudioDevice::ResumeAll();
    engine::Engine::ResetForTests();
    engine::Resources::SetOverlay({});
  }
  AudioSource* Ch(int i) const { return am->sfxAudioSource(i); }
  AudioSource* Music() const { return am->bgmAudioSource(); }
  // Counts effect channels only; the music source is not included.
  int PlayingCount() const {
    int n = 0;
    for (int i = 0; i < AudioManager::_MaxSfxCount; ++i) n += Ch(i)->isPlaying() ? 1 : 0;
    return n;
  }
  // Runs one console line and expects one line of output. JSON is parsed; other text comes back as
  // a JSON string, so a usage message makes a field check fail visibly instead of being lost.
  static engine::Json Console(const std::string& line) {
    engine::Console::BeginCapture();
    engine::Console::Execute(line);
    auto out = engine::Console::EndCapture();
    EXPECT_EQ(out.size(), 1u) << line;
    // back() on an empty vector is undefined, and the EXPECT above does not stop the function.
    if (out.empty()) return engine::Json();
    auto j = engine::ParseJson(out.back());
    return j ? *j : engine::Json(out.back());
  }
  AudioManager* am = nullptr;
};

}  // namespace

TEST_F(AudioManagerTest, SetUpMakesTheChannelsAndTheOnlyListener) {
  // SetUp has already made a manager, so it is destroyed first. The new one then has to deal with
  // a camera that brought its own listener.
  engine::Node::DestroyImmediate(am->node());
  engine::Node* camera = engine::Node::Create("MainCamera");
  camera->AddComponent<engine::AudioListener>();
  am = AudioManager::Instance();
  // One frame passes before the listeners are counted, so a removal that is put off to the frame
  // has taken effect.
  Frames(1);
  auto listeners = engine::Scene::FindObjectsOfType<engine::AudioListener>(true);
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_EQ(listeners[0], am->audioListener());
  EXPECT_EQ(listeners[0]->node(), am->node());
  EXPECT_EQ(am->node()->parent()->name(), "_Managers");

  engine::Node* bgm = am->node()->Find("_BGM");
  engine::Node* sfx = am->node()->Find("_SFX");
  ASSERT_TRUE(bgm && sfx);
  EXPECT_EQ(bgm->GetComponent<AudioSource>(), Music());
  EXPECT_TRUE(Music()->streamed);
  // The effect sources are the only components on this node, so the count must match the channel
  // limit exactly.
  EXPECT_EQ(sfx->components().size(), static_cast<size_t>(AudioManager::_MaxSfxCount));
  for (int i = 0; i < AudioManager::_MaxSfxCount; ++i) {
    ASSERT_TRUE(Ch(i));
    EXPECT_EQ(Ch(i)->node(), sfx);
    EXPECT_FALSE(Ch(i)->playOnAwake);
    EXPECT_TRUE(Ch(i)->ignoreListenerVolume);
    EXPECT_FALSE(Ch(i)->streamed);
  }
  EXPECT_FALSE(Music()->playOnAwake);
  EXPECT_TRUE(Music()->ignoreListenerVolume);
  EXPECT_EQ(am->VolumeBGM(), 1);
  EXPECT_EQ(am->VolumeSFX(), 1);
  EXPECT_FALSE(am->IsPlayingBGM());
}

TEST_F(AudioManagerTest, LoadClipLogsAndCachesByTheRequestedPath) {
  EXPECT_FALSE(am->LoadClip(""));
  EXPECT_TRUE(LogHas("AudioManager LoadClip() : clip path is null "));
  EXPECT_FALSE(am->LoadClip("Sounds/SFX/Nope"));
  EXPECT_TRUE(LogHas("AudioManager LoadClip() : clip cannot be found Sounds/SFX/Nope"));
  // Blanks alone get past the empty-path check and fail at the lookup instead, so the message is
  // the "cannot be found" one.
  EXPECT_FALSE(am->LoadClip("   "));
  EXPECT_TRUE(LogHas("AudioManager LoadClip() : clip cannot be found    "));

  // The path is trimmed for the lookup, but the cache key is the string as it was asked for. The
  // padded and the plain path thus become two entries that share one clip.
  const std::string spaced = "  Sounds/SFX/T1 ";
  auto clip = am->LoadClip(spaced);
  ASSERT_TRUE(clip);
  EXPECT_TRUE(LogHas("AudioManager LoadClip() : check clip path " + spaced));
  EXPECT_EQ(am->cachedClips().count(spaced), 1u);
  EXPECT_EQ(am->cachedClips().count(T(1)), 0u);
  engine::Log::Drain();
  EXPECT_EQ(am->LoadClip(spaced), clip);
  EXPECT_EQ(am->LoadClip(T(1)), clip);  // one clip per file
  EXPECT_TRUE(engine::Log::Drain().empty());
  // Two entries, the padded and the plain path: the failed lookups above were not cached.
  EXPECT_EQ(am->cachedClips().size(), 2u);
  EXPECT_FALSE(am->IsPlayingSFX("Sounds/SFX/Nope"));
}

TEST_F(AudioManagerTest, AThirteenthEffectIsDropped) {
  for (int i = 1; i <= 12; ++i) am->PlaySFX(T(i));
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(Ch(i)->isPlaying());
    EXPECT_EQ(Ch(i)->clip()->path, T(i + 1));
  }
  // With all twelve channels busy the new effect is dropped. No running effect is cut off to make
  // room, which the unchanged clip paths confirm.
  am->PlaySFX(T(13));
  EXPECT_FALSE(am->IsPlayingSFX(T(13)));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Ch(i)->clip()->path, T(i + 1));
  auto state = Console("audio");
  ASSERT_EQ(state["channels"].size(), 12u);
  for (const auto& c : state["channels"]) EXPECT_TRUE(c["playing"].get<bool>());

  Frames(60);  // all twelve run out together
  EXPECT_EQ(PlayingCount(), 0);
  am->PlaySFX(T(13));
  EXPECT_EQ(am->GetSFX(T(13)), Ch(0));
}

TEST_F(AudioManagerTest, AFreeChannelHoldingTheClipIsPreferred) {
  am->PlaySFX(T(1));
  am->PlaySFX(T(2));
  am->PlaySFX(T(3));
  // After a second the three channels are free but still hold their clips, T1, T2 and T3 on
  // channels 0, 1 and 2. The choices below depend on that leftover state.
  Frames(60);
  am->PlaySFX(T(2));
  EXPECT_EQ(am->GetSFX(T(2)), Ch(1));
  am->PlaySFX(T(4));  // nobody holds it: the first free channel, whose clip it replaces
  EXPECT_EQ(am->GetSFX(T(4)), Ch(0));
  am->PlaySFX(T(2));  // its channel is busy: the next free one
  EXPECT_EQ(Ch(2)->clip()->path, T(2));
  EXPECT_TRUE(Ch(2)->isPlaying());
  // T2 now plays on channels 1 and 2, and the lookup returns the lowest one.
  EXPECT_EQ(am->GetSFX(T(2)), Ch(1));
}

// Stereo position is pan / 12, and at 12 or beyond the effect is not played. The expected volumes
// fit 0.1 + 0.8 * t with t = 1.3049 - 1.335 * (pan / 12)^2, held to 0..1. For pan 6 that is t =
// 0.97115 and volume 0.87692. The sign of pan affects only the side.
TEST_F(AudioManagerTest, PanPlacesEffectsInTheDistanceBand) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float pan;
    bool plays;
    float stereo;
    float volume;
  };
  const Case cases[] = {
      {0, true, 0, 0.9f},
      {3.99f, true, 3.99f / 12, 0.9f},
      {-4, true, -1.0f / 3, 0.9f},             // the band starts here, still at full volume
      {6, true, 0.5f, 0.876920f},              // t = 1.3049 - 1.335 / 4
      {-11, true, -11.0f / 12, 0.246506f},     // near the far edge
      {11.99f, true, 11.99f / 12, 0.100000f},  // t clamps to 0
      {12, false, 0, 0},
      {-12, false, 0, 0},
      {40, false, 0, 0},
      {nan, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pan);
    // Without this, GetSFX would find the effect of the previous case and hide a dropped one.
    am->StopSFXAll();
    am->PlaySFX(T(1), 0, c.pan);
    AudioSource* s = am->GetSFX(T(1));
    ASSERT_EQ(s != nullptr, c.plays);
    if (!s) continue;
    EXPECT_NEAR(s->panStereo, c.stereo, 1e-5);
    EXPECT_NEAR(s->volume, c.volume, 1e-5);
  }
}

TEST_F(AudioManagerTest, EffectSwitchOffStopsNewEffectsOnly) {
  am->PlaySFX(kHalf, 0, 0, true);
  am->PlaySFX(T(1));
  am->SetVolumeSFX(0);
  am->PlaySFX(T(2));
  EXPECT_FALSE(am->IsPlayingSFX(T(2)));
  EXPECT_NEAR(am->GetSFX(T(1))->volume, 0.9f, 1e-6);  // effects already playing keep their volume
  // Two seconds are longer than both clips, so whatever still plays afterwards does so because it
  // loops.
  Frames(120);
  EXPECT_TRUE(am->IsPlayingSFX(kHalf));  // the loop goes on
  EXPECT_FALSE(am->IsPlayingSFX(T(1)));
  EXPECT_TRUE(am->GetSFX(kHalf)->loop);
  am->StopSFX(kHalf);
  EXPECT_FALSE(am->IsPlayingSFX(kHalf));

  am->SetVolumeSFX(0.5f);
  am->PlaySFX(T(2));
  // The setting scales the base volume of 0.9, so 0.5 gives 0.45.
  EXPECT_NEAR(am->GetSFX(T(2))->volume, 0.45f, 1e-6);
}

TEST_F(AudioManagerTest, MusicSwitchKeepsTheTrackPlaying) {
  am->PlayBGM(kSong, false);
  ASSERT_TRUE(Music()->isPlaying());
  EXPECT_TRUE(Music()->loop);
  EXPECT_NEAR(Music()->volume, 0.8f, 1e-6);
  EXPECT_TRUE(LogHas("AudioManager PlayBGM() : Sounds/BGM/Sn21 False"));
  // Volume 0 mutes the music but does not stop it, so switching it on again carries on with the
  // same track at 0.8, the music's own base volume.
  am->SetVolumeBGM(0);
  EXPECT_EQ(Music()->volume, 0);
  Frames(30);
  EXPECT_TRUE(Music()->isPlaying());
  am->SetVolumeBGM(1);
  EXPECT_NEAR(Music()->volume, 0.8f, 1e-6);
  // NaN would otherwise reach the source's volume, and no later comparison could catch it.
  am->SetVolumeBGM(std::numeric_limits<float>::quiet_NaN());  // ignored
  EXPECT_EQ(am->VolumeBGM(), 1);
}

TEST_F(AudioManagerTest, SavedSettingsReachTheVolumesThroughMainManager) {
  AudioManager::ConnectAudioHooks();  // other suites put recorders in the seam
  game::MainManager* main = game::MainManager::Instance();
  main->SetAudioBgm(false);
  main->SetAudioEff(false);
  EXPECT_EQ(am->VolumeBGM(), 0);
  EXPECT_EQ(am->VolumeSFX(), 0);
  // A manager made after the settings were read starts from them.
  am->Destroy();
  // Gives the destroyed manager a frame to go away, so that Instance builds a new one and does not
  // return the old.
  Frames(1);
  am = AudioManager::Instance();
  EXPECT_EQ(am->VolumeBGM(), 0);
  EXPECT_EQ(am->VolumeSFX(), 0);
  main->SetAudioBgm(true);
  main->SetAudioEff(true);
  EXPECT_EQ(am->VolumeBGM(), 1);
  EXPECT_EQ(am->VolumeSFX(), 1);
  game::MainManager::audioHooks.playSfx("Sounds/SFX/Sn10");
  EXPECT_TRUE(am->IsPlayingSFX("Sounds/SFX/Sn10"));
}

TEST_F(AudioManagerTest, TheCurrentMusicIsNotRestartedEvenWhenPaused) {
  am->PlayBGM(kSong, false);
  Frames(30);
  am->PauseBGM();
  for (const char* line : {"AudioManager PauseBGM", "AudioManager PauseBGM2", "AudioManager PauseBGM3"})
    EXPECT_TRUE(LogHas(line)) << line;
  EXPECT_TRUE(Music()->isPaused());
  engine::Log::Drain();
  // A request for the current track returns early, even while it is paused: nothing is logged and
  // the pause stays. Resuming is left to UnPauseBGM.
  am->PlayBGM(kSong, true);
  EXPECT_TRUE(engine::Log::Drain().empty());
  EXPECT_TRUE(Music()->isPaused());
  am->StopBGM(false);  // paused is not playing: nothing to stop
  EXPECT_TRUE(am->IsPlayingBGM());
  am->UnPauseBGM();
  EXPECT_TRUE(LogHas("AudioManager UnPauseBGM"));
  EXPECT_TRUE(LogHas("AudioManager UnPauseBGM 2"));
  EXPECT_TRUE(Music()->isPlaying());
  // The 30 frames before the pause are the whole position; time spent paused does not count.
  EXPECT_NEAR(Music()->time(), 0.5f, 1e-3);
}

TEST_F(AudioManagerTest, MusicFadesInAndOutAsTheConsoleShows) {
  auto s = Console("audio bgm " + kSong + " fade");
  EXPECT_EQ(s["music"], kSong);
  EXPECT_EQ(s["volume"].get<float>(), 0);
  EXPECT_TRUE(s["fading"].get<bool>());
  // The fade lasts 72 frames, or 1.2 seconds, and is linear: 36 frames reach 0.4, half of the 0.8
  // target.
  Frames(36);
  s = Console("audio");
  EXPECT_NEAR(s["volume"].get<float>(), 0.4f, 1e-3);
  EXPECT_TRUE(s["fading"].get<bool>());
  Frames(36);
  s = Console("audio");
  EXPECT_NEAR(s["volume"].get<float>(), 0.8f, 1e-5);
  EXPECT_FALSE(s["fading"].get<bool>());

  s = Console("audio stopbgm fade");
  // Stopping with a fade clears the current track at once, while the source keeps playing until
  // the fade ends. IsPlayingBGM therefore says no while sound is still heard.
  EXPECT_FALSE(am->IsPlayingBGM());
  EXPECT_EQ(s["current"], "");
  EXPECT_EQ(s["music"], kSong);  // still heard while it fades
  // Checks the end to the frame: still playing after 71 frames, stopped and without a clip on the
  // 72nd.
  Frames(71);
  EXPECT_TRUE(Music()->isPlaying());
  Frames(1);
  s = Console("audio");
  EXPECT_EQ(s["music"], "");
  EXPECT_FALSE(s["fading"].get<bool>());
  EXPECT_FALSE(Music()->isPlaying());
}

TEST_F(AudioManagerTest, ANewTrackOrAVolumeChangeOverridesARunningFade) {
  am->PlayBGM(kSong, false);
  am->StopBGM(true);
  Frames(30);
  am->PlayBGM(kOtherSong, false);  // during the fade-out
  // The old fade-out had 42 frames left. Running 120 passes that point, so if the fade's ending
  // were still attached it would stop the new track here.
  Frames(120);
  EXPECT_TRUE(Music()->isPlaying());
  EXPECT_EQ(Music()->clip()->path, kOtherSong);
  EXPECT_NEAR(Music()->volume, 0.8f, 1e-6);

  am->StopBGM(false);
  am->PlayBGM(kSong, true);
  Frames(30);
  am->SetVolumeBGM(0);  // the setting switched off during a fade-in
  // A fade-in that was still alive would lift the volume back to 0.8 in this time, so the volume
  // change has to cancel it.
  Frames(60);
  EXPECT_EQ(Music()->volume, 0);
  EXPECT_TRUE(Music()->isPlaying());
}

TEST_F(AudioManagerTest, DelayedEffectsWaitOutTheirDelayOnRealTime) {
  // Delays must run on real time, so that effects asked for while the game clock is stopped are
  // still heard.
  engine::Time::timeScale = 0;
  am->PlaySFX(T(1), 0.5f, 6);
  EXPECT_EQ(am->reservedSfxClips().size(), 1u);
  // Pan and volume are worked out when the effect is asked for, not when it starts. The reference
  // points into the waiting list, so it must not be used once the entry has been played and
  // removed.
  const auto& info = am->reservedSfxClips().front();
  EXPECT_EQ(info.delay, 0.5f);
  EXPECT_NEAR(info.pan, 0.5f, 1e-6);
  EXPECT_NEAR(info.volume, 0.876920f, 1e-5);
  EXPECT_EQ(PlayingCount(), 0);
  Frames(29);
  EXPECT_FALSE(am->IsPlayingSFX(T(1)));
  Frames(1);
  AudioSource* s = am->GetSFX(T(1));
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->panStereo, 0.5f, 1e-6);
  EXPECT_TRUE(am->reservedSfxClips().empty());

  am->PlaySFX(T(2), 0.09f);  // under the threshold: at once
  EXPECT_TRUE(am->IsPlayingSFX(T(2)));

  // T3 and T5 are waiting and T4 was asked for while effects were off. Cleanse empties the list
  // and also stops T1 and T2, which would otherwise still be heard after 30 frames, so the count
  // is 0.
  am->PlaySFX(T(3), 0.2f);
  am->SetVolumeSFX(0);  // switched off while it waits
  am->PlaySFX(T(4), 0.2f);
  am->SetVolumeSFX(1);
  am->PlaySFX(T(5), 0.2f);
  am->Cleanse();  // forgets what waits
  Frames(30);
  EXPECT_EQ(PlayingCount(), 0);
  am->PlaySFX(T(6), 0.2f);
  // The switch is looked at again when the delay runs out, so an effect accepted earlier stays
  // silent.
  am->SetVolumeSFX(0);
  Frames(30);
  EXPECT_FALSE(am->IsPlayingSFX(T(6)));
}

TEST_F(AudioManagerTest, EffectsStopByClipName) {
  am->PlaySFX(T(1));
  am->PlaySFX(T(2));
  am->PlaySFX(T(1));
  am->PlaySFX(kHalf, 0, 0, true);
  EXPECT_EQ(am->GetSFX(T(1)), Ch(0));
  // Stops every channel that holds the clip, here 0 and 2, not just the one GetSFX returns.
  am->StopSFX(T(1));
  EXPECT_FALSE(Ch(0)->isPlaying());
  EXPECT_FALSE(Ch(2)->isPlaying());
  EXPECT_TRUE(Ch(1)->isPlaying());
  EXPECT_TRUE(Ch(3)->isPlaying());
  am->StopSFX("Sounds/SFX/Nope");
  EXPECT_EQ(PlayingCount(), 2);
  am->StopSFX("");
  EXPECT_EQ(PlayingCount(), 0);
  am->PlaySFX(kHalf, 0, 0, true);
  am->PlaySFX(T(2));
  am->StopSFXAll();
  EXPECT_EQ(PlayingCount(), 0);
}

TEST_F(AudioManagerTest, CleanseEmptiesChannelsAndCache) {
  am->PlaySFX(T(1));
  // The three calls cover three kinds of state: a playing effect, a waiting one and the music.
  // Cleanse must clear the first two and leave the third.
  am->PlaySFX(T(2), 1.0f);
  am->PlayBGM(kSong, false);
  am->Cleanse();
  for (int i = 0; i < AudioManager::_MaxSfxCount; ++i) {
    EXPECT_FALSE(Ch(i)->isPlaying());
    EXPECT_FALSE(Ch(i)->clip());
  }
  EXPECT_TRUE(am->cachedClips().empty());
  EXPECT_TRUE(am->reservedSfxClips().empty());
  EXPECT_TRUE(Music()->isPlaying());  // the music is not an effect channel
}

TEST_F(AudioManagerTest, ConsoleRefusesBadArgumentsAndChangesNothing) {
  for (const char* line : {"audio bogus", "audio sfx", "audio sfx Sounds/SFX/T1 soon", "audio bgm", "audio volume bgm x",
                           "audio volume music 1", "audio stopbgm slowly", "audio focus maybe",
                           "audio sfx Sounds/SFX/T1 0 0 forever"}) {
    SCOPED_TRACE(line);
    engine::Console::BeginCapture();
    engine::Console::Execute(line);
    auto out = engine::Console::EndCapture();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("usage: audio", 0), 0u) << out[0];
  }
  EXPECT_EQ(PlayingCount(), 0);
  EXPECT_FALSE(am->IsPlayingBGM());
  EXPECT_EQ(am->VolumeBGM(), 1);

  // The arguments are path, delay, pan and loop. A pan of -6 gives a stereo position of -6 / 12 =
  // -0.5.
  auto s = Console("audio sfx Sounds/SFX/T1 0 -6 loop");
  EXPECT_EQ(s["channels"][0]["clip"], T(1));
  EXPECT_TRUE(s["channels"][0]["playing"].get<bool>());
  EXPECT_NEAR(s["channels"][0]["pan"].get<float>(), -0.5f, 1e-6);
  EXPECT_TRUE(s["channels"][0]["loop"].get<bool>());
  EXPECT_EQ(s["device"], "silent");
  Console("audio focus off");
  Frames(90);
  EXPECT_NEAR(Ch(0)->timeLeft(), 1.0f, 1e-6);  // the focus pause holds every clock
  Console("audio focus on");
  Frames(30);
  EXPECT_NEAR(Ch(0)->timeLeft(), 0.5f, 1e-3);
}
