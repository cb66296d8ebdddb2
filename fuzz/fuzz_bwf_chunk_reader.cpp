// Feeds arbitrary bytes to the Broadcast Wave chunk reader twice: as a whole file (chunk walk,
// bext, format and iXML parsing, the one walk of the probe) and directly as the body of an iXML
// and a bext chunk.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/services/probe/bwf_chunk_reader.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    korvel::IXMLReader::parseIXMLContent(bytes);
    korvel::IXMLReader::parseBext(bytes);

    static ScratchFile scratch;
    const std::string& path = scratch.write(data, size);
    const korvel::IXMLReader reader;
    reader.readAll(path);
    reader.readBextFull(path);
    reader.readWave(path);
    return 0;
}
