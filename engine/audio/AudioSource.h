#pragma once
// Audio sources and the listener. A source plays one clip at a time, on an effect channel of the
// device or, when `streamed`, on its music stream; it keeps its own state (playing, paused,
// position, volume, pan, looping) whichever device is open, so headless runs can read what plays.
// Positions run on real time: the game clock's time scale does not slow sounds down.
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

namespace engine {

// The scene's ear. Sources that do not ignore it are scaled by its volume.
class AudioListener : public Component {
  CURBSIDE_COMPONENT(AudioListener)
 public:
  static inline float volume = 1.0f;
};

class AudioSource : public Component {
  CURBSIDE_COMPONENT(AudioSource)
 public:
  ~AudioSource() override;

  // Template settings; volume, pan and looping may be changed while playing.
  std::string clipPath;  // resolved when the source wakes
  float volume = 1;      // 0 to 1
  float panStereo = 0;   // -1 left to 1 right
  bool loop = false;
  bool playOnAwake = true;
  bool ignoreListenerVolume = false;
  // Through the device's music stream (one at a time: a second one takes it over).
  bool streamed = false;

  void Fields(FieldIO& io) override {
    io("clip", clipPath);
    io("volume", volume);
    io("panStereo", panStereo);
    io("loop", loop);
    io("playOnAwake", playOnAwake);
    io("ignoreListenerVolume", ignoreListenerVolume);
    io("streamed", streamed);
  }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A different clip stops the source.
  void SetClip(std::shared_ptr<AudioClip> clip);

  // From the start of the clip. Nothing plays without a clip or while the source is switched off.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Started and not paused, stopped or run out.
  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  // Seconds into the clip (within the current pass when looping), and until its end.
  float time() const;
  float timeLeft() const;
  // The device channel it plays on; -1 before its first effect play or on the music stream.
  int channel() const { return channel_; }

  // Moves `volume` linearly to `target` over `seconds` of real time (held while the device is
  // paused), replacing any fade already running; `onComplete` runs when it arrives. A replaced
  // or killed fade does not complete.
  void FadeVolume(float target, float seconds, std::function<void()> onComplete = {});
  void KillFade();
  bool fading() const { return fade_.active; }

 private:
  friend class AudioDevice;
  enum class State { Stopped, Playing, Paused };
  struct Fade {
    bool active = false;
    float from = 0;
    float to = 0;
    float duration = 0;
    double elapsed = 0;
    std::function<void()> done;
  };

  std::shared_ptr<AudioClip> clip_;
  State state_ = State::Stopped;
  double position_ = 0;
  int channel_ = -1;
  bool registered_ = false;
  // The voice the device started for the current play, and what the mixer was last told.
  bool onStream_ = false;
  bool voiceLoops_ = false;
  float appliedGain_ = -1;
  float appliedPan_ = -2;
  Fade fade_;
};

}  // namespace engine
