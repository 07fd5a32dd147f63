#pragma once
// A sound resource: the file's bytes and what its header says (format, rate, channels, length).
// Nothing is decoded until a mixer device plays it, so headless runs only read headers. Kinds are
// told apart by their first bytes (RIFF/WAVE, Ogg Vorbis, Ogg Opus), not by the file name.
//
// Loaders for ".wav" and ".ogg" are registered at start-up; every route (Resources::Load,
// AudioClip::Load) shares one clip per file while someone holds it.
#include <memory>
#include <string>
#include <string_view>

#include "engine/Resources.h"

namespace engine {

struct AudioClip : Resource {
  enum class Format { Unknown, Wav, OggVorbis, OggOpus };

  AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;
  ~AudioClip() override;

  std::string name;  // last segment of the path ("Sn5")
  Format format = Format::Unknown;
  int frequency = 0;
  int channels = 0;
  double samples = 0;  // sample frames
  float length = 0;    // seconds
  std::string bytes;   // the whole file

  // Null, and one log line naming `name`, when the bytes are not a sound we can read.
  static std::shared_ptr<AudioClip> FromBytes(std::string bytes, const std::string& name);
  static Format Sniff(std::string_view bytes);
  // By resource path (".wav" or ".ogg"). Null without a log line when no such file exists; a
  // broken file is logged by FromBytes.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // How many clips are alive (tests of the cache).
  static size_t liveCount();

 private:
  friend class AudioDevice;
  // Owned by the mixer device once it has decoded the clip.
  void* chunk_ = nullptr;
  void* music_ = nullptr;
  bool decodeFailed_ = false;
};

const char* ToString(AudioClip::Format f);

}  // namespace engine
