/*
 * Keeps a source's play state, clip and volume fade, and tells AudioDevice about each change of
 * state. Awake registers the source and loads its clip; OnEnable may then start it, and switching
 * it off stops it. Stop, Pause and UnPause do nothing in a state they do not fit, while Play
 * starts over from whichever state it finds. Nothing here moves the position or a running fade
 * forward: AudioDevice is a friend and works on those private fields.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/audio/AudioDevice.h"

namespace engine {

CURBSIDE_REGISTER_COMPONENT(AudioListener);
CURBSIDE_REGISTER_COMPONENT(AudioSource);

AudioSource::~AudioSource() {
  if (registered_) AudioDevice::Unregister(*this);
}

void AudioSource::Awake() {
  AudioDevice::Register(*this);
  if (!clip_ && !clipPath.empty()) {
    clip_ = AudioClip::Load(clipPath);
    if (!clip_) Log::Write("AudioSource " + node()->name() + ": no sound at " + clipPath);
  }
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  Stop();
  KillFade();
  if (registered_) AudioDevice::Unregister(*this);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // Setting the clip it already has leaves a playing source running.
  if (clip == clip_) return;
  Stop();
  clip_ = std::move(clip);
  clipPath = clip_ ? clip_->path : std::string();
}

void AudioSource::Play() {
  if (!clip_) return;
  if (!registered_ || !isActiveAndEnabled()) {
    Log::Write("AudioSource " + (node() ? node()->name() : std::string("?")) + ": cannot play while switched off");
    return;
  }
  // Playing or paused, the old voice is halted before a new one starts.
  if (state_ != State::Stopped) AudioDevice::HaltVoice(*this);
  position_ = 0;
  state_ = State::Playing;
  AudioDevice::StartVoice(*this);
}

void AudioSource::Stop() {
  if (state_ == State::Stopped) return;
  AudioDevice::HaltVoice(*this);
  state_ = State::Stopped;
  position_ = 0;
}

void AudioSource::Pause() {
  if (state_ != State::Playing) return;
  state_ = State::Paused;
  AudioDevice::PauseVoice(*this);
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  state_ = State::Playing;
  AudioDevice::ResumeVoice(*this);
}

float AudioSource::time() const {
  if (state_ == State::Stopped || !clip_) return 0;
  return static_cast<float>(position_);
}

float AudioSource::timeLeft() const {
  if (state_ == State::Stopped || !clip_) return 0;
  return std::max(0.0f, clip_->length - static_cast<float>(position_));
}

void AudioSource::FadeVolume(float target, float seconds, std::function<void()> onComplete) {
  if (!std::isfinite(target)) target = 0;
  fade_.active = true;
  fade_.from = volume;
  fade_.to = std::clamp(target, 0.0f, 1.0f);
  fade_.duration = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  fade_.elapsed = 0;
  fade_.done = std::move(onComplete);
  if (fade_.duration > 0) return;
  volume = fade_.to;
  fade_.active = false;
  // The callback is moved out and the fade cleared before it runs, so it may start the next fade
  // itself without that being wiped afterwards.
  auto done = std::move(fade_.done);
  fade_.done = nullptr;
  if (done) done();
}

void AudioSource::KillFade() {
  fade_.active = false;
  fade_.done = nullptr;
}

}  // namespace engine
