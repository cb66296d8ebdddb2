#include "core/services/probe/quicktime_timecode_reader.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>

#include "core/platform/timecode.h"
#include "core/utilities/timecode_utils.h"
#include "services/probe/binary_file.h"

namespace korvel {

using probe_detail::BinaryFile;
using probe_detail::readBE;

namespace {

constexpr int kMaxHeadersPerLevel = 10'000;
constexpr std::uint64_t kTailSearchBytes = 5'000'000;
constexpr std::uint32_t kDropFrameFlag = 0x0001;

struct Atom {
    std::uint64_t start = 0;       // first byte of the header
    std::uint64_t headerSize = 8;  // 16 with a 64-bit size
    std::uint64_t size = 0;        // header included, clamped to its level
    std::string type;

    std::uint64_t bodyStart() const { return start + headerSize; }
    std::uint64_t bodySize() const { return size - headerSize; }
};

// The values a timecode track's sample table gives.
struct TimecodeTable {
    std::optional<std::uint64_t> chunkOffset;
    std::optional<std::uint32_t> sampleSize;
    std::uint32_t timescale = 0;
    std::uint32_t frameDuration = 0;
    std::uint32_t flags = 0;
    std::uint8_t framesPerSecond = 0;
};

// The header at `offset` of an atom in a level ending at `levelEnd`. A size of 0 runs to the end
// of the level; every size is clamped to the level, so a damaged size cannot point past it.
std::optional<Atom> readAtomHeader(const BinaryFile& file, std::uint64_t offset,
                                   std::uint64_t levelEnd) {
    std::byte header[16];
    if (offset + 8 > levelEnd || !file.readExact(offset, std::span(header, 8))) {
        return std::nullopt;
    }
    Atom atom;
    atom.start = offset;
    atom.size = readBE(header, 4);
    atom.type = probe_detail::fourCC(std::span(header).subspan(4));
    if (atom.type.empty()) {
        atom.type = "????";
    }
    if (atom.size == 1) {
        if (offset + 16 > levelEnd || !file.readExact(offset + 8, std::span(header + 8, 8))) {
            return std::nullopt;
        }
        atom.size = readBE(std::span(header).subspan(8), 8);
        atom.headerSize = 16;
    } else if (atom.size == 0) {
        atom.size = levelEnd - offset;
    }
    if (atom.size < atom.headerSize) {
        return std::nullopt;
    }
    atom.size = std::min(atom.size, levelEnd - offset);
    return atom;
}

// Visits the atoms of one level in order until `visit` returns false or the level ends.
void forEachAtom(const BinaryFile& file, std::uint64_t start, std::uint64_t size,
                 const std::function<bool(const Atom&)>& visit) {
    const std::uint64_t end = start + std::min(size, file.bytesLeft(start));
    std::uint64_t offset = start;
    for (int count = 0; count < kMaxHeadersPerLevel && offset + 8 <= end; ++count) {
        const auto atom = readAtomHeader(file, offset, end);
        if (!atom || !visit(*atom)) {
            return;
        }
        offset += atom->size;
    }
}

// Big-endian field at `offset` from the start of an atom whose fields were laid out for an 8-byte
// header; absent when the atom is too small or the bytes cannot be read.
std::optional<std::uint64_t> atomField(const BinaryFile& file, const Atom& atom,
                                       std::uint64_t offset, int width) {
    std::byte bytes[8];
    const std::uint64_t position = atom.bodyStart() + offset - 8;
    if (offset + width > atom.size - atom.headerSize + 8 ||
        !file.readExact(position, std::span(bytes, width))) {
        return std::nullopt;
    }
    return readBE(bytes, width);
}

std::optional<std::string> atomCode(const BinaryFile& file, const Atom& atom,
                                    std::uint64_t offset) {
    std::byte bytes[4];
    const std::uint64_t position = atom.bodyStart() + offset - 8;
    if (offset + 4 > atom.size - atom.headerSize + 8 || !file.readExact(position, bytes)) {
        return std::nullopt;
    }
    return probe_detail::fourCC(bytes);
}

TimecodeTable parseStbl(const BinaryFile& file, const Atom& stbl) {
    TimecodeTable table;
    forEachAtom(file, stbl.bodyStart(), stbl.bodySize(), [&](const Atom& atom) {
        if (atom.type == "stco" && atom.size >= 20) {
            if (const auto offset = atomField(file, atom, 16, 4)) {
                table.chunkOffset = *offset;
            }
        } else if (atom.type == "co64" && atom.size >= 24) {
            if (const auto offset = atomField(file, atom, 16, 8)) {
                table.chunkOffset = *offset;
            }
        } else if (atom.type == "stsz" && atom.size >= 20) {
            if (const auto size = atomField(file, atom, 12, 4)) {
                table.sampleSize = static_cast<std::uint32_t>(*size);
            }
        } else if (atom.type == "stsd" && atom.size >= 50 && atomCode(file, atom, 20) == "tmcd") {
            const auto flags = atomField(file, atom, 36, 4);
            const auto timescale = atomField(file, atom, 40, 4);
            const auto duration = atomField(file, atom, 44, 4);
            const auto frames = atomField(file, atom, 48, 1);
            if (timescale && duration) {
                table.timescale = static_cast<std::uint32_t>(*timescale);
                table.frameDuration = static_cast<std::uint32_t>(*duration);
                table.flags = static_cast<std::uint32_t>(flags.value_or(0));
                table.framesPerSecond = static_cast<std::uint8_t>(frames.value_or(0));
            }
        }
        return true;
    });
    return table;
}

// Whether the media is a timecode track, and its sample table values.
std::pair<bool, TimecodeTable> parseMdia(const BinaryFile& file, const Atom& mdia) {
    bool isTimecode = false;
    TimecodeTable table;
    forEachAtom(file, mdia.bodyStart(), mdia.bodySize(), [&](const Atom& atom) {
        if (atom.type == "hdlr" && atom.size >= 20) {
            isTimecode = isTimecode || atomCode(file, atom, 16) == "tmcd";
        } else if (atom.type == "minf") {
            table = TimecodeTable{};
            forEachAtom(file, atom.bodyStart(), atom.bodySize(), [&](const Atom& child) {
                if (child.type != "stbl") {
                    return true;
                }
                table = parseStbl(file, child);
                return false;
            });
        }
        return true;
    });
    return {isTimecode, table};
}

// The first timecode track with a chunk offset.
TimecodeTable parseMoov(const BinaryFile& file, const Atom& moov) {
    TimecodeTable found;
    forEachAtom(file, moov.bodyStart(), moov.bodySize(), [&](const Atom& trak) {
        if (trak.type != "trak") {
            return true;
        }
        std::optional<TimecodeTable> track;
        forEachAtom(file, trak.bodyStart(), trak.bodySize(), [&](const Atom& atom) {
            if (atom.type == "mdia") {
                auto [isTimecode, table] = parseMdia(file, atom);
                track = isTimecode ? std::optional(table) : std::nullopt;
            }
            return true;
        });
        if (track && track->chunkOffset) {
            found = *track;
            return false;
        }
        return true;
    });
    return found;
}

// The moov atom: by walking the top level, else by searching the file's tail backwards for its
// type (for files whose top level is damaged or ends in an atom of size 0).
std::optional<Atom> findMoov(const BinaryFile& file) {
    std::optional<Atom> moov;
    forEachAtom(file, 0, file.size(), [&](const Atom& atom) {
        if (atom.type == "moov") {
            moov = atom;
            return false;
        }
        return true;
    });
    if (moov) {
        return moov;
    }
    const std::uint64_t tailStart = file.size() - std::min(file.size(), kTailSearchBytes);
    const auto tail = file.read(tailStart, file.size() - tailStart);
    if (tail.size() < 12) {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(tail.data()), tail.size());
    for (std::size_t i = tail.size() - 8; i >= 4; --i) {
        if (text.compare(i, 4, "moov") == 0) {
            return readAtomHeader(file, tailStart + i - 4, file.size());
        }
    }
    return std::nullopt;
}

std::string twentyFourFrameText(std::uint32_t frameNumber) {
    char text[48];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", frameNumber / 86'400,
                  frameNumber / 1'440 % 60, frameNumber / 24 % 60, frameNumber % 24);
    return text;
}

}  // namespace

std::optional<QuickTimeTimecode> QuickTimeTimecodeReader::read(const std::filesystem::path& path) {
    const BinaryFile file(path);
    if (!file.isOpen() || file.size() < 8) {
        return std::nullopt;
    }
    const auto moov = findMoov(file);
    if (!moov || moov->size < 9) {
        return std::nullopt;
    }
    const TimecodeTable table = parseMoov(file, *moov);
    if (!table.chunkOffset || !table.sampleSize || *table.sampleSize < 4 ||
        *table.chunkOffset > file.size() || *table.sampleSize > file.size() - *table.chunkOffset) {
        return std::nullopt;
    }
    std::byte sample[4];
    if (!file.readExact(*table.chunkOffset, sample)) {
        return std::nullopt;
    }
    const auto signedFrame =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(readBE(sample, 4)));
    QuickTimeTimecode result;
    result.frameNumber = signedFrame < 0 ? 0u - static_cast<std::uint32_t>(signedFrame)
                                         : static_cast<std::uint32_t>(signedFrame);
    result.dropFrame = (table.flags & kDropFrameFlag) != 0;
    result.framesPerSecond = table.framesPerSecond;
    result.timescale = table.timescale;
    result.frameDuration = table.frameDuration;
    const double rate =
        table.frameDuration != 0 ? static_cast<double>(table.timescale) / table.frameDuration : 0.0;
    if (table.timescale == 0 || rate <= 0 || rate > 240) {
        result.timecode = twentyFourFrameText(result.frameNumber);
        return result;
    }
    // The track's own drop-frame flag decides between the drop and non-drop numbering.
    const TimecodeRate timecodeRate =
        TimecodeUtils::frameRate(rate).withDropFrame(result.dropFrame);
    result.timecode = TimecodeUtils::framesToTC(result.frameNumber, timecodeRate);
    result.projectFrameRate = rate;
    result.timecodeRate = timecodeRate;
    return result;
}

}  // namespace korvel
