#pragma once

// Reads the production-sound metadata a field recorder leaves in a Broadcast Wave file: the iXML
// chunk (scene, take, tape, note, project, circled and wild-track flags, timecode rate and flag,
// named tracks), the bext chunk (time reference, origination date, originator) and the format
// chunk (sample rate, channel count).
//
// Containers: RIFF/WAVE, RF64/WAVE and BW64/WAVE (64-bit sizes from the ds64 chunk). The walk reads
// only the 12-byte file header, the chunk headers and the chunks it was asked for, never the audio.
// Every chunk size is clamped to the bytes left in the file, and a data chunk whose size was never
// written (see WaveDamage) runs to the end of the file; an iXML chunk above kMaxIXMLBytes is
// ignored; iXML containing a document type or an entity declaration is refused (absent). Nothing
// here throws: whatever cannot be read is absent. Calls share no state and may run on any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/models/ixml_data.h"
#include "core/platform/timecode.h"
#include "core/services/probe/container_probe.h"

namespace korvel {

// What the iXML chunk holds beyond `IXMLData`: the SPEED/TIMECODE_FLAG element.
struct IXMLChunk {
    IXMLData data;
    // TIMECODE_FLAG inside SPEED, trimmed and upper-cased ("DF", "NDF"), absent when missing/empty.
    std::optional<std::string> timecodeFlag;
    // true for "DF", false for "NDF", absent for anything else or when missing.
    std::optional<bool> timecodeDropFrame() const;
    // TIMECODE_RATE read by TimecodeUtils::timecodeFrameRate, with TIMECODE_FLAG deciding between
    // drop and non-drop numbering where the rate has both (so "30000/1001" with "NDF" is the
    // non-drop 29.97). Absent when the rate text is missing or unreadable.
    std::optional<TimecodeRate> timecodeRate() const;
};

// The format chunk ("fmt ") of a wave file and the size of its audio data.
struct WaveFormat {
    std::uint16_t formatTag = 0;  // 1 = PCM, 3 = float, 0xFFFE = extensible
    std::uint16_t channelCount = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    // Sample frames in each block, as the format chunk's extension gives them for a coding that
    // packs a block header with its samples (MS and IMA ADPCM, GSM 6.10); 0 when not given.
    std::uint16_t samplesPerBlock = 0;
    // Bytes of the "data" chunk (from ds64 for RF64/BW64), clamped to the bytes left in the file
    // (all of them when its size was never written); absent when the walk did not reach a data
    // chunk.
    std::optional<std::uint64_t> dataBytes;
    // Sample frames in each block: `samplesPerBlock` for a coding that gives it, one for
    // integer, float and extensible samples, else the frames of `bitsPerSample` per channel
    // that fill a block exactly (one for A-law and mu-law, two for 4-bit G.726). Absent when
    // the format says none of these.
    std::optional<std::uint64_t> framesPerBlock() const;
    // Sample frames in the whole blocks of `bytes` of data, absent when unknown.
    std::optional<std::uint64_t> framesIn(std::uint64_t bytes) const;
    // Sample frames in the data chunk (framesIn(dataBytes)), absent when unknown.
    std::optional<std::uint64_t> frameCount() const;
};

// The bext fields the probe uses. `timeRef` is the 64-bit sample count since midnight; a time
// reference of zero is reported as absent. `originationDate` is the recording day at 12:00 in the
// local time zone.
struct BextFields {
    std::optional<std::uint64_t> timeRef;
    std::optional<std::chrono::system_clock::time_point> originationDate;
    std::optional<std::string> originator;
};

// Result of `IXMLReader::readAll`.
struct IXMLReadAll {
    std::optional<IXMLData> ixml;
    std::optional<std::uint64_t> bextTimeRef;
    // The iXML TIMECODE_FLAG as a drop-frame flag (see IXMLChunk::timecodeDropFrame).
    std::optional<bool> timecodeDropFrame;
    // The iXML timecode rate with its flag applied (see IXMLChunk::timecodeRate).
    std::optional<TimecodeRate> timecodeRate;
    // The format chunk, when present (read in the same walk).
    std::optional<WaveFormat> format;
};

// What is wrong with a wave file a recorder did not finish: one cut short, or whose header was
// never completed (its sizes still 0 or all ones, as a recorder that lost power leaves them).
struct WaveDamage {
    enum class Kind {
        cutShort,        // the data chunk claims more bytes than the file holds
        neverCompleted,  // the data size was never written: the data runs to the end of the file
        endsInHeader,    // the file ends before its sound starts
        cutAfterSound,   // the sound is whole; a chunk after it runs past the end of the file
    };
    Kind kind = Kind::cutShort;
    std::uint64_t heldBytes = 0;     // bytes of the data chunk the file holds
    std::uint64_t claimedBytes = 0;  // bytes the header gives it (`heldBytes` unless cut short)
};

// Result of `IXMLReader::readWave`: everything the probe takes from a wave file in one walk.
struct WaveProbe {
    IXMLReadAll chunks;
    BextFields bext;
    // Duration, channels and sample rate when the file is plain PCM or float audio that the
    // format and data chunks describe completely (what the container layer would report);
    // absent for anything else, which the container layer then reads.
    // A file cut short or never completed is measured by the whole sample frames it holds.
    std::optional<ContainerProperties> container;
    // Absent for a complete file.
    std::optional<WaveDamage> damage;
};

class IXMLReader {
  public:
    // iXML chunks larger than this are not read (no recorder writes more than a few KiB).
    static constexpr std::uint64_t kMaxIXMLBytes = 4u * 1024u * 1024u;
    // The bext fields used lie in the first 346 bytes; reads stop at 512 bytes.
    static constexpr std::uint64_t kMaxBextBytes = 512;

    IXMLReader() = default;

    // One walk for "iXML", "bext" and "fmt "/"data".
    IXMLReadAll readAll(const std::filesystem::path& file) const;
    // One walk over every chunk header of the file, reading "iXML", "bext" and "fmt " and the
    // size of "data": what readAll and readBextFull give, and the container properties of a
    // plain wave file. The file is opened once and its audio is never read.
    WaveProbe readWave(const std::filesystem::path& file) const;
    // One walk for "bext": time reference, origination date, originator.
    BextFields readBextFull(const std::filesystem::path& file) const;
    // iXML record only.
    std::optional<IXMLData> read(const std::filesystem::path& file) const;
    // iXML record with its timecode flag.
    std::optional<IXMLChunk> readChunk(const std::filesystem::path& file) const;
    // bext time reference only.
    std::optional<std::uint64_t> readBextTimeReference(const std::filesystem::path& file) const;
    // Format chunk and data size.
    std::optional<WaveFormat> readFormat(const std::filesystem::path& file) const;

    // Parsers of one chunk's bytes (exposed for the fuzz targets and tests).
    // iXML: bytes are cut at the first NUL; absent for XML that is not well-formed, that holds a
    // document type or entity declaration, or that is larger than kMaxIXMLBytes.
    static std::optional<IXMLChunk> parseIXMLContent(std::span<const std::byte> bytes);
    static BextFields parseBext(std::span<const std::byte> bytes);
};

}  // namespace korvel
