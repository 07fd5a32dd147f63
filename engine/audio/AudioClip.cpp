/*
 * Reads just enough of a WAV or Ogg file to know its format, rate, channels and length, and keeps
 * the raw bytes for the mixer to decode later. FromBytes picks a parser by the first four bytes
 * and builds the clip from the Header it returns; a failing parser returns nothing and leaves its
 * reason for the log line. LoadFile puts a cache of weak pointers in front of this, and both
 * AudioClip::Load and the registered loaders go through it, so they share clips.
 */
#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/Log.h"
#include "engine/Startup.h"
#include "engine/audio/AudioDevice.h"

namespace engine {
namespace {

// Little-endian whatever the host: bytes 44 AC (hex) give 0xAC44, which is 44100. Neither this nor
// the wider readers check bounds, so callers must know that the bytes are there.
std::uint16_t U16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t U32(std::string_view b, size_t at) {
  return static_cast<std::uint32_t>(U16(b, at)) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}
std::uint64_t U64(std::string_view b, size_t at) {
  return static_cast<std::uint64_t>(U32(b, at)) | (static_cast<std::uint64_t>(U32(b, at + 4)) << 32);
}

struct Header {
  AudioClip::Format format = AudioClip::Format::Unknown;
  int frequency = 0;
  int channels = 0;
  double samples = 0;
};

// RIFF/WAVE: the "fmt " and "data" chunks give rate, channels and frame count; compressed kinds
// take the frame count from "fact" (or from the ADPCM block layout when it is missing).
std::optional<Header> ParseWav(std::string_view b, std::string& why) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
    why = "no RIFF/WAVE header";
    return std::nullopt;
  }
  bool haveFmt = false, haveData = false, haveFact = false;
  std::uint16_t tag = 0, channels = 0, blockAlign = 0, samplesPerBlock = 0;
  std::uint32_t rate = 0, factFrames = 0;
  std::uint64_t dataBytes = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string_view id = b.substr(at, 4);
    // Held in 64 bits so that adding the largest 32-bit size to the offset below cannot wrap
    // round.
    const std::uint64_t size = U32(b, at + 4);
    const size_t body = at + 8;
    const std::uint64_t avail = b.size() - body;
    if (id == "fmt ") {
      if (size < 16 || avail < 16) {
        why = "short fmt chunk";
        return std::nullopt;
      }
      tag = U16(b, body);
      channels = U16(b, body + 2);
      rate = U32(b, body + 4);
      blockAlign = U16(b, body + 12);
      if (tag == 0xFFFE && size >= 26 && avail >= 26) tag = U16(b, body + 24);  // extensible: the sub-format
      if ((tag == 2 || tag == 0x11) && size >= 20 && avail >= 20) samplesPerBlock = U16(b, body + 18);
      haveFmt = true;
    } else if (id == "fact" && size >= 4 && avail >= 4) {
      factFrames = U32(b, body);
      haveFact = true;
    } else if (id == "data") {
      // A data chunk cut short by a truncated file still plays what is there.
      dataBytes = std::min<std::uint64_t>(size, avail);
      haveData = true;
      // The walk ends at the data only once the format is known; when the data comes first, it
      // goes on looking for the format chunk.
      if (haveFmt) break;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 6.
    const std::uint64_t next = body + size + (size & 1);
    if (next > b.size()) break;
    at = static_cast<size_t>(next);
  }
  if (!haveFmt) {
    why = "no fmt chunk";
    return std::nullopt;
  }
  if (!haveData) {
    why = "no data chunk";
    return std::nullopt;
  }
  const bool linear = tag == 1 || tag == 3 || tag == 6 || tag == 7;  // PCM, float, A-law, mu-law
  const bool adpcm = tag == 2 || tag == 0x11;
  if (!linear && !adpcm) {
    why = "unsupported WAV encoding " + std::to_string(tag);
    return std::nullopt;
  }
  // A zero block size must be turned away here, because the frame counts below divide by it.
  if (channels < 1 || channels > 8 || rate < 1 || rate > 384000 || blockAlign == 0) {
    why = "bad WAV format values";
    return std::nullopt;
  }
  Header h;
  h.format = AudioClip::Format::Wav;
  h.frequency = static_cast<int>(rate);
  h.channels = channels;
  // Plain encodings ignore the fact chunk: 176400 data bytes in blocks of 4 are 44100 frames. For
  // ADPCM without that chunk, 10 blocks of 505 samples make 5050.
  if (haveFact && !linear) h.samples = factFrames;
  else if (linear) h.samples = static_cast<double>(dataBytes / blockAlign);
  else h.samples = static_cast<double>(dataBytes / blockAlign) * samplesPerBlock;
  if (h.samples <= 0) {
    why = "no samples";
    return std::nullopt;
  }
  return h;
}

// An Ogg page on which no packet ends carries this granule position, so it says nothing about
// length. ParseOgg also uses it for "none found yet".
constexpr std::uint64_t kNoGranule = ~std::uint64_t{0};

// Ogg: the first page's identification packet gives rate and channels, the granule position of
// the stream's last page gives the length.
std::optional<Header> ParseOgg(std::string_view b, std::string& why) {
  if (b.size() < 28 || b.substr(0, 4) != "OggS") {
    why = "no Ogg page";
    return std::nullopt;
  }
  const size_t segments = static_cast<unsigned char>(b[26]);
  const size_t packet = 27 + segments;
  // A packet's length is the sum of its lacing values up to the first one below 255: 255 then 40
  // means 295 bytes.
  size_t firstLen = 0;
  for (size_t i = 0; i < segments && 27 + i < b.size(); ++i) {
    const size_t lace = static_cast<unsigned char>(b[27 + i]);
    firstLen += lace;
    if (lace < 255) break;
  }
  if (packet > b.size() || firstLen > b.size() - packet) {
    why = "first Ogg page cut short";
    return std::nullopt;
  }
  const std::string_view id = b.substr(packet, firstLen);
  const std::uint32_t serial = U32(b, 14);
  Header h;
  std::uint64_t preSkip = 0;
  if (id.size() >= 16 && id.substr(0, 7) == std::string_view("\x01vorbis", 7)) {
    h.format = AudioClip::Format::OggVorbis;
    h.channels = static_cast<unsigned char>(id[11]);
    h.frequency = static_cast<int>(U32(id, 12));
  } else if (id.size() >= 19 && id.substr(0, 8) == "OpusHead") {
    h.format = AudioClip::Format::OggOpus;
    h.channels = static_cast<unsigned char>(id[9]);
    // Opus decoders drop this many samples at the start, so they are taken off the length below: a
    // last granule of 48312 with a skip of 312 leaves 48000 samples, one second.
    preSkip = U16(id, 10);
    h.frequency = 48000;  // Opus granules always count 48 kHz samples
  } else {
    why = "Ogg stream is neither Vorbis nor Opus";
    return std::nullopt;
  }
  if (h.channels < 1 || h.channels > 8 || h.frequency < 1 || h.frequency > 384000) {
    why = "bad Ogg format values";
    return std::nullopt;
  }
  std::uint64_t granule = kNoGranule;
  // Walks back from the last place where a 27-byte page header still fits. The serial must match
  // the first page, so that another stream's pages in the same file do not set the length. The
  // index is unsigned, hence the explicit stop at 0.
  for (size_t at = b.size() >= 27 ? b.size() - 27 : 0;; --at) {
    if (b.compare(at, 4, "OggS") == 0 && U32(b, at + 14) == serial && U64(b, at + 6) != kNoGranule) {
      granule = U64(b, at + 6);
      break;
    }
    if (at == 0) break;
  }
  // Also keeps the unsigned subtraction below from wrapping.
  if (granule == kNoGranule || granule <= preSkip) {
    why = "Ogg stream has no audio pages";
    return std::nullopt;
  }
  h.samples = static_cast<double>(granule - preSkip);
  return h;
}

struct ClipCache {
  // file -> clip, while someone holds it
  std::map<std::string, std::weak_ptr<AudioClip>> byFile;
  // Counts every living clip, including those built straight from bytes that never enter the map.
  size_t live = 0;
};
ClipCache& Cache() {
  static auto* c = new ClipCache;  // outlives clips released during static destruction
  return *c;
}

// Keyed by the file found, not by the path asked for, so two paths to one file share a clip, which
// keeps the path of the load that made it. Failures are not stored: the next request reads the
// file again and logs again.
std::shared_ptr<AudioClip> LoadFile(const std::string& path, const std::filesystem::path& file) {
  auto& cache = Cache();
  const std::string key = file.generic_string();
  auto it = cache.byFile.find(key);
  if (it != cache.byFile.end()) {
    if (auto clip = it->second.lock()) return clip;
  }
  auto bytes = Resources::ReadBytes(path, {file.extension().string()});
  if (!bytes) {
    Log::Write("AudioClip: cannot read " + path);
    return nullptr;
  }
  auto clip = AudioClip::FromBytes(std::move(*bytes), path);
  if (!clip) return nullptr;
  clip->path = path;
  cache.byFile[key] = clip;
  return clip;
}

}  // namespace

AudioClip::AudioClip() { ++Cache().live; }

// The mixer objects go first, while the bytes they may still read from exist; members are
// destroyed only after this body.
AudioClip::~AudioClip() {
  if (chunk_ || music_) AudioDevice::ReleaseClip(*this);
  --Cache().live;
}

const char* ToString(AudioClip::Format f) {
  switch (f) {
    case AudioClip::Format::Wav: return "wav";
    case AudioClip::Format::OggVorbis: return "vorbis";
    case AudioClip::Format::OggOpus: return "opus";
    case AudioClip::Format::Unknown: break;
  }
  return "unknown";
}

// WAV is judged by its first 12 bytes alone, but Ogg goes through the full parser, so an Ogg
// stream without audio pages comes back as Unknown.
AudioClip::Format AudioClip::Sniff(std::string_view bytes) {
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE") return Format::Wav;
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") {
    std::string why;
    if (auto h = ParseOgg(bytes, why)) return h->format;
  }
  return Format::Unknown;
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string bytes, const std::string& name) {
  std::string why;
  std::optional<Header> h;
  if (bytes.size() >= 4 && bytes.compare(0, 4, "RIFF") == 0) h = ParseWav(bytes, why);
  else if (bytes.size() >= 4 && bytes.compare(0, 4, "OggS") == 0) h = ParseOgg(bytes, why);
  else why = bytes.empty() ? "empty file" : "neither WAV nor Ogg";
  if (!h) {
    Log::Write("AudioClip: " + name + " is not a sound we can play (" + why + ")");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->path = name;
  const size_t slash = name.find_last_of('/');
  clip->name = slash == std::string::npos ? name : name.substr(slash + 1);
  clip->format = h->format;
  clip->frequency = h->frequency;
  clip->channels = h->channels;
  clip->samples = h->samples;
  // Frames over rate: 66150 at 44100 Hz is 1.5 seconds. Both parsers reject a rate below 1, so
  // this never divides by zero.
  clip->length = static_cast<float>(h->samples / h->frequency);
  clip->bytes = std::move(bytes);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  auto file = Resources::Find(path, {".wav", ".ogg"});
  if (!file) return nullptr;
  return LoadFile(path, *file);
}

size_t AudioClip::liveCount() { return Cache().live; }

CURBSIDE_STARTUP(AudioLoaders, 10) {
  for (const char* ext : {".wav", ".ogg"})
    Resources::RegisterLoader(ext, [](const std::string& path, const std::filesystem::path& file) {
      return std::static_pointer_cast<Resource>(LoadFile(path, file));
    });
}

}  // namespace engine
