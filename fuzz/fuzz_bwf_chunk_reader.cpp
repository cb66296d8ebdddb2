// Feeds arbitrary bytes to the Broadcast Wave chunk reader twice: as a whole file (chunk walk,
// bext, format and iXML parsing) and directly as the body of an iXML and a bext chunk.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/services/probe/bwf_chunk_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    korvel::IXMLReader::parseIXMLContent(bytes);
    korvel::IXMLReader::parseBext(bytes);

    // One scratch file per process, removed when the fuzzer exits.
    static const struct ScratchFile {
        std::string path = "/tmp/fuzz_bwf_chunk_reader_" + std::to_string(::getpid()) + ".wav";
        ~ScratchFile() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        const korvel::IXMLReader reader;
        reader.readAll(path);
        reader.readBextFull(path);
    }
    return 0;
}
