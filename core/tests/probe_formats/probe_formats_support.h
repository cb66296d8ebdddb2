#pragma once

// Helpers of the media-format tests: a scratch folder, byte builders for wave and QuickTime
// files, and a deterministic noise source.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace korvel::test {

// A fresh folder under the system temp folder, removed with the object.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("korvel_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path operator/(const std::string& file) const { return path_ / file; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string le(std::uint64_t value, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

inline std::string be(std::uint64_t value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    return out;
}

// A RIFF chunk: id, declared size (the body's by default), body and pad byte when odd.
inline std::string chunk(const std::string& id, const std::string& body,
                         std::int64_t declaredSize = -1) {
    const auto size = declaredSize < 0 ? body.size() : static_cast<std::uint64_t>(declaredSize);
    std::string out = id + le(size, 4) + body;
    if (body.size() % 2 == 1) {
        out.push_back('\0');
    }
    return out;
}

inline std::string waveFile(const std::string& chunks, const std::string& container = "RIFF") {
    return container + le(4 + chunks.size(), 4) + "WAVE" + chunks;
}

inline std::string pcmFormatChunk(int channels, int sampleRate, int bits) {
    const int align = channels * bits / 8;
    return chunk("fmt ", le(1, 2) + le(channels, 2) + le(sampleRate, 4) +
                             le(sampleRate * align, 4) + le(align, 2) + le(bits, 2));
}

// A bext body of `size` bytes with the fields the reader uses.
inline std::string bextBody(const std::string& originator, const std::string& date,
                            std::uint64_t timeReference, std::size_t size = 602) {
    std::string body(size, '\0');
    body.replace(256, std::min<std::size_t>(originator.size(), 32), originator.substr(0, 32));
    if (size >= 330) {
        body.replace(320, std::min<std::size_t>(date.size(), 10), date.substr(0, 10));
    }
    if (size >= 346) {
        body.replace(338, 8, le(timeReference, 8));
    }
    return body;
}

// A QuickTime atom.
inline std::string atom(const std::string& type, const std::string& body) {
    return be(8 + body.size(), 4) + type + body;
}

// Deterministic pseudo-random numbers (a 64-bit LCG) so that every run sees the same signal.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    float sample() { return static_cast<float>(next() % 20001) / 10000.0f - 1.0f; }
    int below(int limit) { return static_cast<int>(next() % static_cast<std::uint32_t>(limit)); }

  private:
    std::uint64_t state_;
};

// A QuickTime movie with one timecode track and the bytes around it.
struct Movie {
    std::uint32_t timescale = 24;
    std::uint32_t frameDuration = 1;
    std::uint32_t flags = 0;
    std::int32_t frameNumber = 86'400;
    bool timecodeHandler = true;
    bool withDescription = true;
    bool use64BitOffset = false;
    std::uint32_t sampleSize = 4;
    std::uint64_t offsetShift = 0;    // moves the chunk offset (past the end of the file)
    bool largeMediaData = false;      // mdat with a 64-bit size
    bool zeroSizedAtomFirst = false;  // a top-level atom of size 0 before the movie header
    bool leadingTrackWithoutOffset = false;
};

inline std::string sampleTable(const Movie& m, std::uint64_t chunkOffset, bool withOffset) {
    std::string stbl;
    if (m.withDescription) {
        stbl += atom("stsd", be(0, 4) + be(1, 4) + be(34, 4) + "tmcd" + std::string(6, '\0') +
                                 be(1, 2) + be(0, 4) + be(m.flags, 4) + be(m.timescale, 4) +
                                 be(m.frameDuration, 4) + std::string(1, '\x1e') + '\0');
    }
    if (withOffset) {
        stbl += m.use64BitOffset ? atom("co64", be(0, 4) + be(1, 4) + be(chunkOffset, 8))
                                 : atom("stco", be(0, 4) + be(1, 4) + be(chunkOffset, 4));
    }
    stbl += atom("stsz", be(0, 4) + be(m.sampleSize, 4) + be(1, 4));
    return atom("stbl", stbl);
}

inline std::string track(const Movie& m, std::uint64_t chunkOffset, bool withOffset) {
    const std::string hdlr = atom(
        "hdlr", be(0, 4) + "mhlr" + (m.timecodeHandler ? "tmcd" : "vide") + std::string(12, '\0'));
    return atom("trak",
                atom("tkhd", std::string(84, '\0')) +
                    atom("mdia", atom("mdhd", std::string(24, '\0')) + hdlr +
                                     atom("minf", sampleTable(m, chunkOffset, withOffset))));
}

inline std::string movieFile(const Movie& m) {
    const std::string ftyp = atom("ftyp", "qt  " + be(0, 4) + "qt  ");
    const std::string sample = be(static_cast<std::uint32_t>(m.frameNumber), 4);
    const std::string mdat = m.largeMediaData
                                 ? be(1, 4) + "mdat" + be(16 + sample.size(), 8) + sample
                                 : atom("mdat", sample);
    const std::uint64_t offset = ftyp.size() + mdat.size() - sample.size() + m.offsetShift;
    std::string moov;
    if (m.leadingTrackWithoutOffset) {
        Movie other = m;
        other.frameNumber = 0;
        moov += track(other, 0, false);
    }
    moov += track(m, offset, true);
    const std::string zero = m.zeroSizedAtomFirst ? be(0, 4) + "free" : "";
    return ftyp + mdat + zero + atom("moov", atom("mvhd", std::string(100, '\0')) + moov);
}

}  // namespace korvel::test
