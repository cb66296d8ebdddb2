// Feeds arbitrary bytes to the reader of a kept scan result, as the file of a set of folders in
// the caches. The key it is asked for is the one the bytes name, so that the reader goes on to
// the replay and the result. What it finds, written again by the store and found again, must
// be the same replay and the same result.

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/services/scan/scan_result_store.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz-scan-result-XXXXXX").native();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder(), ignored);
        });
        return fs::path(pattern);
    }();
    return made;
}

// The key the bytes hold where a kept result holds its key; empty when they are too short.
std::string keyNamedIn(std::string_view bytes) {
    constexpr size_t kMagic = 23;  // "KorvelSync scan result\n"
    constexpr size_t kKeyAt = kMagic + 4 * sizeof(uint64_t);
    if (bytes.size() < kKeyAt) return {};
    uint64_t keyBytes = 0;
    std::memcpy(&keyBytes, bytes.data() + kMagic + sizeof(uint64_t), sizeof keyBytes);
    if (keyBytes > bytes.size() - kKeyAt) return {};
    return std::string(bytes.substr(kKeyAt, keyBytes));
}

std::string resultOf(const korvel::StoredScanResult& found) {
    const int out = ::memfd_create("fuzz-result", 0);
    if (out < 0) std::abort();
    found.copyResultTo(out);
    std::string text(found.resultBytes(), '\0');
    if (::pread(out, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(out);
    return text;
}

bool sameReplay(const korvel::ScanReplay& a, const korvel::ScanReplay& b) {
    if (!(a.progress == b.progress) || a.warnings.size() != b.warnings.size()) return false;
    for (size_t i = 0; i < a.warnings.size(); ++i)
        if (a.warnings[i].path != b.warnings[i].path || a.warnings[i].message != b.warnings[i].message)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(folder() / "input.scan", std::ios::binary | std::ios::trunc) << bytes;
    const korvel::ScanResultStore store(folder());
    const std::string key = keyNamedIn(bytes);
    const auto found = store.find("input", key);
    if (!found) return 0;
    const std::string result = resultOf(*found);
    auto writer = store.write("again", key, found->replay());
    writer.append(result);
    if (!writer.commit()) std::abort();
    const auto again = store.find("again", key);
    if (!again || !sameReplay(again->replay(), found->replay()) || resultOf(*again) != result)
        std::abort();
    return 0;
}
