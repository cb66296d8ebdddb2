#include "core/services/probe/bwf_chunk_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "core/platform/local_calendar.h"
#include "core/utilities/timecode_utils.h"
#include "services/probe/binary_file.h"
#include "services/probe/ixml_parser.h"

namespace korvel {

using probe_detail::BinaryFile;
using probe_detail::fourCC;
using probe_detail::readLE;

namespace {

constexpr int kMaxChunkHeaders = 10'000;
constexpr std::uint64_t kMaxFormatBytes = 40;
constexpr std::uint64_t kMaxDs64Bytes = 64 * 1024;
constexpr std::uint32_t kSizeFromDs64 = 0xFFFFFFFFu;

// What a walk over every chunk header learned about the file's layout: enough to tell whether
// the format and data chunks alone describe the audio, as they do in an ordinary recording.
struct Layout {
    std::string container;        // "RIFF", "RF64" or "BW64"
    std::uint64_t fileSize = 0;
    bool hasDs64 = false;
    std::uint64_t ds64DataSize = 0;
    int formatChunks = 0;
    int dataChunks = 0;
    bool dataBeforeFormat = false;
    std::uint32_t declaredDataSize = 0;  // as the data chunk's header states it
    std::uint64_t dataStart = 0;
    bool largeChunkFromTable = false;  // an RF64 chunk other than data sized by the ds64 table
    bool foreignChunk = false;         // a chunk that adds tags or streams (ID3, XMA2, SMV0)
    bool reachedEnd = false;           // the walk read every header up to the end of the file
    // What a recorder that stopped early leaves: the sizes of the file as its header gives them,
    // and how much of the data chunk is really there.
    std::uint64_t riffSize = 0;         // the RIFF size (from ds64 for RF64/BW64)
    bool riffSizeUnset = false;         // 0 or all ones: the size was never written
    bool dataSizeUnset = false;         // the data size was never written: the data runs to the end
    std::uint64_t claimedDataSize = 0;  // the data chunk's size (from ds64 where it says so)
    std::uint64_t heldDataSize = 0;     // the bytes of it the file holds
    bool endsInsideChunk = false;  // a chunk other than data, or a chunk header, runs past the end
    // A chunk after the data, or the header of one (its identifier whole), runs past the end:
    // the sound is whole, what the recorder wrote after it is not.
    bool endsInsideChunkAfterData = false;
    bool endsInsideFileHeader = false;  // the file ends inside its first 12 bytes
};

// Chunks stored by one walk. "data" is never read: only its size is kept.
struct ChunkMap {
    std::map<std::string, std::vector<std::byte>> chunks;
    std::optional<std::uint64_t> dataBytes;
    Layout layout;

    const std::vector<std::byte>* find(const std::string& id) const {
        const auto it = chunks.find(id);
        return it == chunks.end() ? nullptr : &it->second;
    }
};

// 64-bit sizes of an RF64/BW64 file: the data chunk's and the table of other large chunks.
struct Ds64 {
    std::uint64_t riffSize = 0;
    std::uint64_t dataSize = 0;
    std::map<std::string, std::uint64_t> table;
};

std::optional<Ds64> readDs64(const BinaryFile& file) {
    const auto header = file.read(12, 8);
    if (header.size() < 8 || fourCC(header) != "ds64") {
        return std::nullopt;
    }
    const std::uint64_t declared = readLE(std::span(header).subspan(4), 4);
    const auto body = file.read(20, std::min(declared, kMaxDs64Bytes));
    if (body.size() < 28) {
        return std::nullopt;
    }
    Ds64 ds64;
    ds64.riffSize = readLE(body, 8);
    ds64.dataSize = readLE(std::span(body).subspan(8), 8);
    const std::uint64_t entries = readLE(std::span(body).subspan(24), 4);
    for (std::uint64_t i = 0; i < entries && 28 + (i + 1) * 12 <= body.size(); ++i) {
        const auto entry = std::span(body).subspan(28 + i * 12, 12);
        ds64.table[fourCC(entry)] = readLE(entry.subspan(4), 8);
    }
    return ds64;
}

// How many bytes of a wanted chunk to read; 0 means "do not read it".
std::uint64_t readLength(const std::string& id, std::uint64_t size) {
    if (id == "bext") {
        return std::min(size, IXMLReader::kMaxBextBytes);
    }
    if (id == "fmt ") {
        return std::min(size, kMaxFormatBytes);
    }
    if (id == "iXML") {
        return size <= IXMLReader::kMaxIXMLBytes ? size : 0;
    }
    return size;
}

// Walks the chunk list of a RIFF, RF64 or BW64 wave file and stores the first chunk of every
// wanted identifier. Absent when the file cannot be opened or is not a wave file.
// With `wholeLayout` the walk goes on over the remaining headers once every wanted chunk is
// stored, to the end of the file, and fills the map's layout.
std::optional<ChunkMap> readChunksFromFile(const std::filesystem::path& path,
                                           std::set<std::string> wanted,
                                           bool wholeLayout = false) {
    const BinaryFile file(path);
    if (!file.isOpen()) {
        return std::nullopt;
    }
    const auto header = file.read(0, 12);
    if (header.size() < 12) {
        // A wave file whose recorder stopped before it wrote its first chunk.
        const std::string start = header.size() >= 4 ? fourCC(header) : std::string();
        if (start != "RIFF" && start != "RF64" && start != "BW64") {
            return std::nullopt;
        }
        ChunkMap map;
        map.layout.container = start;
        map.layout.fileSize = file.size();
        map.layout.endsInsideFileHeader = true;
        map.layout.reachedEnd = true;
        return map;
    }
    const std::string container = fourCC(header);
    if ((container != "RIFF" && container != "RF64" && container != "BW64") ||
        fourCC(std::span(header).subspan(8)) != "WAVE") {
        return std::nullopt;
    }
    std::optional<Ds64> ds64;
    if (container != "RIFF") {
        ds64 = readDs64(file);
    }
    ChunkMap map;
    Layout& layout = map.layout;
    layout.container = container;
    layout.fileSize = file.size();
    if (ds64) {
        layout.hasDs64 = true;
        layout.ds64DataSize = ds64->dataSize;
    }
    if (container == "RIFF") {
        layout.riffSize = readLE(std::span(header).subspan(4), 4);
        layout.riffSizeUnset = layout.riffSize == 0 || layout.riffSize == kSizeFromDs64;
    } else {
        layout.riffSize = ds64 ? ds64->riffSize : 0;
        layout.riffSizeUnset = layout.riffSize == 0 || layout.riffSize == UINT64_MAX;
    }
    std::uint64_t position = 12;
    for (int count = 0; count < kMaxChunkHeaders && (!wanted.empty() || wholeLayout); ++count) {
        if (position >= file.size()) {
            layout.reachedEnd = true;
            break;
        }
        const auto chunkHeader = file.read(position, 8);
        if (chunkHeader.size() < 8) {
            layout.reachedEnd = chunkHeader.size() + position >= file.size();
            layout.endsInsideChunk = layout.reachedEnd;
            // Bytes after the last chunk that do not start a chunk are no more than padding.
            layout.endsInsideChunkAfterData = layout.reachedEnd && layout.dataChunks > 0 &&
                                              chunkHeader.size() >= 4 &&
                                              !fourCC(chunkHeader).empty();
            break;
        }
        const std::string id = fourCC(chunkHeader);
        const auto declared =
            static_cast<std::uint32_t>(readLE(std::span(chunkHeader).subspan(4), 4));
        std::uint64_t size = declared;
        if (ds64 && declared == kSizeFromDs64) {
            if (id == "data") {
                size = ds64->dataSize;
            } else if (const auto it = ds64->table.find(id); it != ds64->table.end()) {
                size = it->second;
                layout.largeChunkFromTable = true;
            }
        }
        const std::uint64_t bodyStart = position + 8;
        if (id == "fmt ") {
            ++layout.formatChunks;
        } else if (id == "data") {
            layout.dataBeforeFormat = layout.dataBeforeFormat || layout.formatChunks == 0;
            if (++layout.dataChunks == 1) {
                layout.declaredDataSize = declared;
                layout.dataStart = bodyStart;
                // Sizes a recorder writes first and fills in when it stops: all ones (none
                // given by a ds64 table), or 0 while the RIFF size is unset too or counts
                // nothing past this header though sound follows. The data then runs to the end
                // of the file.
                const std::uint64_t following = file.bytesLeft(bodyStart);
                const bool zeroUnset =
                    layout.riffSizeUnset || (layout.riffSize <= bodyStart - 8 && following > 0);
                if (declared == 0) {
                    layout.dataSizeUnset = zeroUnset;
                } else if (declared == kSizeFromDs64) {
                    layout.dataSizeUnset = container == "RIFF" || !ds64 ||
                                           ds64->dataSize == UINT64_MAX ||
                                           (ds64->dataSize == 0 && zeroUnset);
                }
                if (layout.dataSizeUnset) {
                    size = file.bytesLeft(bodyStart);
                }
                layout.claimedDataSize = size;
                layout.heldDataSize = std::min(size, file.bytesLeft(bodyStart));
            }
        } else if (id == "id3 " || id == "ID3 " || id == "XMA2" || id == "SMV0") {
            layout.foreignChunk = true;
        }
        if (id != "data" && size > file.bytesLeft(bodyStart)) {
            layout.endsInsideChunk = true;
            layout.endsInsideChunkAfterData = layout.dataChunks > 0;
        }
        size = std::min(size, file.bytesLeft(bodyStart));
        if (!id.empty() && wanted.contains(id)) {
            if (id == "data") {
                map.dataBytes = size;
                wanted.erase(id);
            } else if (const std::uint64_t length = readLength(id, size); length == 0 && size > 0) {
                wanted.erase(id);  // too large to be a genuine chunk of its kind: refused
            } else if (auto bytes = file.read(bodyStart, length); !bytes.empty()) {
                map.chunks[id] = std::move(bytes);
                wanted.erase(id);
            }
        }
        position = bodyStart + size + (size % 2);
    }
    layout.reachedEnd = layout.reachedEnd || position >= file.size();
    return map;
}

std::string trimmed(std::string_view text, bool (*strip)(unsigned char)) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && strip(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && strip(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

// A fixed-width ASCII field of the bext chunk, trimmed of blanks, control characters and NULs.
std::optional<std::string> bextText(std::span<const std::byte> bytes, std::size_t offset,
                                    std::size_t width) {
    if (bytes.size() < offset + width) {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t i = offset; i < offset + width; ++i) {
        const auto c = std::to_integer<unsigned char>(bytes[i]);
        if (c > 0x7F) {
            return std::nullopt;
        }
        text.push_back(static_cast<char>(c));
    }
    text = trimmed(text, [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<long long> parseSignedInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::chrono::system_clock::time_point> bextOriginationDate(
    std::span<const std::byte> bytes) {
    auto text = bextText(bytes, 320, 10);
    if (!text || text->size() < 10) {
        return std::nullopt;
    }
    std::replace(text->begin(), text->end(), ':', '-');
    std::vector<long long> parts;
    std::size_t start = 0;
    while (start <= text->size()) {
        const std::size_t end = std::min(text->find('-', start), text->size());
        if (end > start) {
            const auto value =
                parseSignedInteger(std::string_view(*text).substr(start, end - start));
            if (!value || *value < -100000 || *value > 100000) {
                return std::nullopt;
            }
            parts.push_back(*value);
        }
        start = end + 1;
    }
    if (parts.size() != 3) {
        return std::nullopt;
    }
    // The local calendar forms the day at noon; out-of-range days carry over as it normalises.
    return localNoon(parts[0], parts[1], parts[2]);
}

std::optional<WaveFormat> parseFormat(const ChunkMap& map) {
    const auto* bytes = map.find("fmt ");
    if (bytes == nullptr || bytes->size() < 16) {
        return std::nullopt;
    }
    const std::span<const std::byte> fmt(*bytes);
    WaveFormat format;
    format.formatTag = static_cast<std::uint16_t>(readLE(fmt, 2));
    format.channelCount = static_cast<std::uint16_t>(readLE(fmt.subspan(2), 2));
    format.sampleRate = static_cast<std::uint32_t>(readLE(fmt.subspan(4), 4));
    format.blockAlign = static_cast<std::uint16_t>(readLE(fmt.subspan(12), 2));
    format.bitsPerSample = static_cast<std::uint16_t>(readLE(fmt.subspan(14), 2));
    // The block codings whose extension starts with the frames in a block.
    constexpr std::uint16_t kMsAdpcm = 0x0002, kImaAdpcm = 0x0011, kGsm610 = 0x0031;
    const bool blockCoding = format.formatTag == kMsAdpcm || format.formatTag == kImaAdpcm ||
                             format.formatTag == kGsm610;
    if (blockCoding && fmt.size() >= 20 && readLE(fmt.subspan(16), 2) >= 2) {
        format.samplesPerBlock = static_cast<std::uint16_t>(readLE(fmt.subspan(18), 2));
    }
    format.dataBytes = map.dataBytes;
    return format;
}

// The sub-format GUID of WAVE_FORMAT_EXTENSIBLE after its first two bytes (the format tag).
constexpr std::array<unsigned char, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Bits per sample of plain integer or floating-point samples, as the format chunk states them;
// 0 for any other coding, or for a layout the container layer reads in a way of its own.
unsigned plainSampleBits(std::span<const std::byte> fmt, const WaveFormat& format) {
    std::uint16_t tag = format.formatTag;
    const unsigned bits = format.bitsPerSample;
    if (tag == 0xFFFE) {
        // Extensible: the sub-format names the coding; valid bits must fill the container and
        // the channel mask, when given, must name every channel.
        if (fmt.size() < 40 || readLE(fmt.subspan(16), 2) < 22 ||
            readLE(fmt.subspan(18), 2) != bits) {
            return 0;
        }
        const auto mask = static_cast<std::uint32_t>(readLE(fmt.subspan(20), 4));
        if (mask != 0 && static_cast<unsigned>(std::popcount(mask)) != format.channelCount) {
            return 0;
        }
        for (std::size_t i = 0; i < kSubFormatTail.size(); ++i) {
            if (std::to_integer<unsigned char>(fmt[26 + i]) != kSubFormatTail[i]) {
                return 0;
            }
        }
        tag = static_cast<std::uint16_t>(readLE(fmt.subspan(24), 2));
    }
    const bool integer = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = tag == 3 && (bits == 32 || bits == 64);
    return integer || floating ? bits : 0;
}

// Duration, channels and sample rate of an ordinary wave file, from its format chunk and the
// size of its data chunk, exactly as the container layer gives them: the sample count from the
// data size, the duration that count times one sample's length. None for any file that is not
// plain, complete PCM or float audio with one format and one data chunk and nothing that adds
// tags or streams: such files are left to the container layer.
std::optional<ContainerProperties> plainWaveProperties(const ChunkMap& map) {
    const Layout& layout = map.layout;
    const auto* fmt = map.find("fmt ");
    if (!layout.reachedEnd || layout.foreignChunk || layout.largeChunkFromTable ||
        layout.formatChunks != 1 || layout.dataChunks != 1 || layout.dataBeforeFormat ||
        fmt == nullptr || fmt->size() < 16) {
        return std::nullopt;
    }
    // A file cut short, or one whose header was never completed, is measured by the whole
    // sample frames it holds.
    const bool damaged = layout.dataSizeUnset || layout.claimedDataSize > layout.heldDataSize;
    if (layout.container != "RIFF" && !layout.dataSizeUnset &&
        (!layout.hasDs64 || (layout.declaredDataSize != kSizeFromDs64 &&
                             layout.declaredDataSize != layout.ds64DataSize))) {
        return std::nullopt;
    }
    const std::uint64_t dataSize = layout.heldDataSize;
    const WaveFormat format = *parseFormat(map);
    const unsigned bits = plainSampleBits(*fmt, format);
    if (bits == 0 || format.channelCount == 0 || format.sampleRate == 0 ||
        format.sampleRate > 0x7FFFFFFFu || format.blockAlign != format.channelCount * bits / 8 ||
        (dataSize == 0 && !damaged) || dataSize > (UINT64_MAX >> 3)) {
        return std::nullopt;
    }
    const std::uint64_t frames = (dataSize << 3) / (std::uint64_t{format.channelCount} * bits);
    if (frames == 0 && !damaged) {
        return std::nullopt;
    }
    ContainerProperties props;
    props.durationSeconds =
        static_cast<double>(frames) * (1.0 / static_cast<double>(format.sampleRate));
    props.channelCount = format.channelCount;
    props.sampleRate = format.sampleRate;
    return props;
}

std::optional<WaveDamage> waveDamageOf(const Layout& layout) {
    using Kind = WaveDamage::Kind;
    if (layout.endsInsideFileHeader) {
        return WaveDamage{Kind::endsInHeader, 0, 0};
    }
    if (layout.dataChunks == 0) {
        // No sound at all: damaged when the file ends inside a chunk, or before the end its
        // RIFF size gives (or was never given one).
        const bool cut =
            layout.endsInsideChunk || layout.riffSizeUnset || layout.riffSize > layout.fileSize - 8;
        return layout.reachedEnd && cut ? std::optional(WaveDamage{Kind::endsInHeader, 0, 0})
                                        : std::nullopt;
    }
    if (layout.dataSizeUnset) {
        return WaveDamage{Kind::neverCompleted, layout.heldDataSize, layout.heldDataSize};
    }
    if (layout.claimedDataSize > layout.heldDataSize) {
        return WaveDamage{Kind::cutShort, layout.heldDataSize, layout.claimedDataSize};
    }
    if (layout.endsInsideChunkAfterData) {
        return WaveDamage{Kind::cutAfterSound, layout.heldDataSize, layout.claimedDataSize};
    }
    return std::nullopt;
}

std::optional<IXMLChunk> parseIXMLOf(const ChunkMap& map) {
    const auto* bytes = map.find("iXML");
    return bytes == nullptr ? std::nullopt : IXMLReader::parseIXMLContent(*bytes);
}

}  // namespace

std::optional<bool> IXMLChunk::timecodeDropFrame() const {
    if (timecodeFlag == "DF") {
        return true;
    }
    if (timecodeFlag == "NDF") {
        return false;
    }
    return std::nullopt;
}

std::optional<TimecodeRate> IXMLChunk::timecodeRate() const {
    const auto rate = TimecodeUtils::timecodeFrameRate(data.timecodeRate);
    const auto dropFrame = timecodeDropFrame();
    if (!rate || !dropFrame) {
        return rate;
    }
    return rate->withDropFrame(*dropFrame);
}

std::optional<std::uint64_t> WaveFormat::framesPerBlock() const {
    if (blockAlign == 0) {
        return std::nullopt;
    }
    if (samplesPerBlock != 0) {
        return samplesPerBlock;
    }
    // A block of integer or float samples is one frame, whatever padding its samples carry.
    if (formatTag == 1 || formatTag == 3 || formatTag == 0xFFFE) {
        return 1;
    }
    const std::uint64_t frameBits = std::uint64_t{channelCount} * bitsPerSample;
    if (frameBits == 0 || (std::uint64_t{blockAlign} * 8) % frameBits != 0) {
        return std::nullopt;
    }
    return std::uint64_t{blockAlign} * 8 / frameBits;
}

std::optional<std::uint64_t> WaveFormat::framesIn(std::uint64_t bytes) const {
    const auto perBlock = framesPerBlock();
    if (!perBlock) {
        return std::nullopt;
    }
    return bytes / blockAlign * *perBlock;
}

std::optional<std::uint64_t> WaveFormat::frameCount() const {
    return dataBytes ? framesIn(*dataBytes) : std::nullopt;
}

std::optional<IXMLChunk> IXMLReader::parseIXMLContent(std::span<const std::byte> bytes) {
    return probe_detail::parseIXML(bytes);
}

BextFields IXMLReader::parseBext(std::span<const std::byte> bytes) {
    BextFields fields;
    if (bytes.size() >= 346) {
        const std::uint64_t reference = readLE(bytes.subspan(338), 8);
        if (reference != 0) {
            fields.timeRef = reference;
        }
    }
    fields.originator = bextText(bytes, 256, 32);
    fields.originationDate = bextOriginationDate(bytes);
    return fields;
}

IXMLReadAll IXMLReader::readAll(const std::filesystem::path& file) const {
    IXMLReadAll result;
    const auto map = readChunksFromFile(file, {"iXML", "bext", "fmt ", "data"});
    if (!map) {
        return result;
    }
    if (auto chunk = parseIXMLOf(*map)) {
        result.timecodeDropFrame = chunk->timecodeDropFrame();
        result.timecodeRate = chunk->timecodeRate();
        result.ixml = std::move(chunk->data);
    }
    if (const auto* bext = map->find("bext")) {
        result.bextTimeRef = parseBext(*bext).timeRef;
    }
    result.format = parseFormat(*map);
    return result;
}

WaveProbe IXMLReader::readWave(const std::filesystem::path& file) const {
    WaveProbe result;
    const auto map = readChunksFromFile(file, {"iXML", "bext", "fmt ", "data"}, true);
    if (!map) {
        return result;
    }
    if (auto chunk = parseIXMLOf(*map)) {
        result.chunks.timecodeDropFrame = chunk->timecodeDropFrame();
        result.chunks.timecodeRate = chunk->timecodeRate();
        result.chunks.ixml = std::move(chunk->data);
    }
    if (const auto* bext = map->find("bext")) {
        result.bext = parseBext(*bext);
        result.chunks.bextTimeRef = result.bext.timeRef;
    }
    result.chunks.format = parseFormat(*map);
    result.container = plainWaveProperties(*map);
    result.damage = waveDamageOf(map->layout);
    return result;
}

BextFields IXMLReader::readBextFull(const std::filesystem::path& file) const {
    const auto map = readChunksFromFile(file, {"bext"});
    const auto* bext = map ? map->find("bext") : nullptr;
    return bext == nullptr ? BextFields{} : parseBext(*bext);
}

std::optional<IXMLChunk> IXMLReader::readChunk(const std::filesystem::path& file) const {
    const auto map = readChunksFromFile(file, {"iXML"});
    return map ? parseIXMLOf(*map) : std::nullopt;
}

std::optional<IXMLData> IXMLReader::read(const std::filesystem::path& file) const {
    auto chunk = readChunk(file);
    if (!chunk) {
        return std::nullopt;
    }
    return std::move(chunk->data);
}

std::optional<std::uint64_t> IXMLReader::readBextTimeReference(
    const std::filesystem::path& file) const {
    return readBextFull(file).timeRef;
}

std::optional<WaveFormat> IXMLReader::readFormat(const std::filesystem::path& file) const {
    const auto map = readChunksFromFile(file, {"fmt ", "data"});
    return map ? parseFormat(*map) : std::nullopt;
}

}  // namespace korvel
