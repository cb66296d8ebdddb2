// Feeds arbitrary bytes to the reader of the keyboard bindings file (the active file, a profile
// or an imported document). What it keeps must write back and read again to the same set,
// with nothing left out the second time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/shortcuts/binding_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    using namespace korvel;
    try {
        const BindingFile::Reading reading = BindingFile::decode(document);
        const BindingFile::Reading again =
            BindingFile::decode(nlohmann::json::parse(BindingFile::compactText(reading.bindings)));
        if (!(again.bindings == reading.bindings) || !again.skipped.empty()) std::abort();
        const BindingFile::Reading exported =
            BindingFile::decode(nlohmann::json::parse(BindingFile::exportText(reading.bindings)));
        if (!(exported.bindings == reading.bindings)) std::abort();
    } catch (const BindingFile::FormatError&) {
    }
    return 0;
}
