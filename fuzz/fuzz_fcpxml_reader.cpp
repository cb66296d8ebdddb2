// Feeds arbitrary bytes to the FCPXML document reader, and writes back what it reads.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "zephrane/document/fcpxml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const zephrane::FCPXML document = zephrane::FCPXML::fromXMLString(text);
        (void)document.toXMLString();
        (void)document.toXMLString(zephrane::FCPXMLVersion::v1_6);
    } catch (const std::exception&) {
        // Refusing a document is the expected outcome for most inputs.
    }
    return 0;
}
