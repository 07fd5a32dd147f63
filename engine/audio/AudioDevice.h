#pragma once
// The sound device behind every AudioSource. Two kinds:
// - the mixer (SDL2_mixer): effect channels (kEffectChannels, more if more sources play at once)
//   and one music stream, opened when a run with a window first plays a sound;
// - the silent device: headless runs, SDL_AUDIODRIVER=dummy, or no sound card. It plays nothing
//   but runs every source's clock exactly as the mixer would, so tests read what plays.
// Opening is lazy and never fails: without a device the silent one takes over. The frame loop
// calls Update at the start of each frame with the real frame time.
//
// PauseAll and ResumeAll follow the window's focus (a focus listener set at start-up): sources
// keep their state (a playing source still reports playing) but their clocks and fades stand still.
#include <cstddef>

namespace engine {

class AudioSource;
struct AudioClip;

class AudioDevice {
 public:
  enum class Backend { None, Silent, Mixer };
  static constexpr int kEffectChannels = 12;
  static constexpr int kFrequency = 44100;

  // Opens the device if none is open and answers which one is. `want` picks one (tests, tools):
  // an open device of another kind is closed first; a mixer that cannot open falls back to the
  // silent device with a log line.
  static Backend Open(Backend want = Backend::None);
  // Stops every source and releases the mixer; the next sound opens a device again.
  static void Close();
  static Backend backend();
  static const char* backendName();

  static void PauseAll();
  static void ResumeAll();
  static bool pausedAll();

  static void Update(float realDelta);

  // Live sources, and effect channels handed out so far.
  static size_t sourceCount();
  static int channelCount();

 private:
  friend class AudioSource;
  friend struct AudioClip;
  static void Register(AudioSource& s);
  static void Unregister(AudioSource& s);
  static void StartVoice(AudioSource& s);
  static void HaltVoice(AudioSource& s);
  static void PauseVoice(AudioSource& s);
  static void ResumeVoice(AudioSource& s);
  static void ReleaseClip(AudioClip& c);
};

}  // namespace engine
