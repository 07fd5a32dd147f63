#pragma once
// One music track and up to twelve sound effects, addressed by resource path ("Sounds/BGM/Sn21",
// "Sounds/SFX/Sn5"), loaded once into a cache. Music and effects each have an on/off volume
// from the saved settings; the music can fade in and out.
#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/audio/AudioSource.h"
#include "game/ui/MonoSingleton.h"

namespace game {

class AudioManager : public MonoSingleton<AudioManager> {
  CURBSIDE_COMPONENT(AudioManager)
 public:
  static constexpr int _MaxSfxCount = 12;
  // Effects placed further than _MinSfxRange to the side grow quieter towards _MaxSfxRange;
  // beyond it they are not played.
  static constexpr float _MinSfxRange = 4;
  static constexpr float _MaxSfxRange = 12;
  static constexpr float BgmVolumeScale = 0.8f;
  static constexpr float SfxVolumeScale = 0.9f;
  static constexpr float FadeSeconds = 1.2f;
  // Requests with a shorter delay play at once.
  static constexpr float MinReserveDelay = 0.1f;

  // A delayed effect request; played when its delay (real time) has passed.
  struct ClipInfo {
    float delay;
    std::shared_ptr<engine::AudioClip> clip;
    float volume;
    float pan;
    bool loop;
    ClipInfo(float clipDelay, std::shared_ptr<engine::AudioClip> audioClip, float clipVolume, float clipPan,
             bool clipLoop = false)
        : delay(clipDelay), clip(std::move(audioClip)), volume(clipVolume), pan(clipPan), loop(clipLoop) {}
  };

  void Initialize() override;

  void PlayBGM(const std::string& clipPath, bool isFade);
  void StopBGM(bool isFade);
  bool IsPlayingBGM() const { return !_currentBGM.empty(); }
  void PauseBGM();
  void UnPauseBGM();
  void SetVolumeBGM(float bgm);

  // `pan` is the effect's distance to the side, from -_MaxSfxRange to _MaxSfxRange (0: centre).
  void PlaySFX(const std::string& clipPath, float delay = 0, float pan = 0, bool loop = false);
  // An empty path stops every effect.
  void StopSFX(const std::string& clipPath);
  void StopSFXAll();
  bool IsPlayingSFX(const std::string& clipPath);
  // The first channel playing the clip, or null.
  engine::AudioSource* GetSFX(const std::string& clipPath);
  void SetVolumeSFX(float sfx);

  std::shared_ptr<engine::AudioClip> LoadClip(const std::string& clipPath);
  // Stops and empties every effect channel, forgets the cache and the delayed requests.
  void Cleanse();

  float VolumeBGM() const { return _volumeBGM; }
  float VolumeSFX() const { return _volumeSFX; }

  // Read-only views for the console and tests.
  const std::string& currentBGM() const { return _currentBGM; }
  engine::AudioSource* bgmAudioSource() const { return _bgmAudioSource.get(); }
  engine::AudioSource* sfxAudioSource(int index) const;
  engine::AudioListener* audioListener() const { return _audioListener.get(); }
  const std::map<std::string, std::shared_ptr<engine::AudioClip>>& cachedClips() const { return _cachedClips; }
  const std::list<ClipInfo>& reservedSfxClips() const { return _reservedSfxClips; }
  // The `audio` console line: music, its volume and fade, and every effect channel.
  std::string StateJson() const;
  // Points MainManager's sound seam at this manager (done at start-up).
  static void ConnectAudioHooks();

 private:
  void StartBGM(engine::AudioSource* source, bool isFade);
  void FadeSource(engine::AudioSource* source, float target, float seconds);
  void PlayOnChannel(const std::shared_ptr<engine::AudioClip>& clip, float volume, float stereo, bool loop);
  engine::Routine PlayReserved(std::list<ClipInfo>::iterator request);

  engine::Ref<engine::AudioListener> _audioListener;
  engine::NodeRef _bgmContainer;
  engine::NodeRef _sfxContainer;
  std::string _currentBGM;
  engine::Ref<engine::AudioSource> _bgmAudioSource;
  std::array<engine::Ref<engine::AudioSource>, _MaxSfxCount> _sfxAudioSource;
  std::map<std::string, std::shared_ptr<engine::AudioClip>> _cachedClips;
  std::list<ClipInfo> _reservedSfxClips;
  float _volumeBGM = 1;
  float _volumeSFX = 1;
  // The routines waiting out the delayed requests, stopped by Cleanse.
  std::vector<engine::RoutineId> _reservedRoutines;
};

}  // namespace game
