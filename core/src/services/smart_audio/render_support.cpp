#include "render_support.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace korvel::render {
namespace {

const std::array<unsigned char, 32>& runKey() {
    static const std::array<unsigned char, 32> key = [] {
        std::array<unsigned char, 32> bytes{};
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
            std::random_device device;
            for (auto& b : bytes) b = static_cast<unsigned char>(device());
        }
        return bytes;
    }();
    return key;
}

EVP_MD_CTX* ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }

}  // namespace

std::optional<double> modificationSeconds(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) +
           static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

ContentHash::ContentHash() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(ctx(context_), EVP_sha256(), nullptr);
}

ContentHash::~ContentHash() { EVP_MD_CTX_free(ctx(context_)); }

void ContentHash::add(std::string_view text) {
    const uint64_t size = text.size();  // length first, so concatenations cannot collide
    EVP_DigestUpdate(ctx(context_), &size, sizeof size);
    EVP_DigestUpdate(ctx(context_), text.data(), text.size());
}

void ContentHash::add(double value) { EVP_DigestUpdate(ctx(context_), &value, sizeof value); }

void ContentHash::add(int64_t value) { EVP_DigestUpdate(ctx(context_), &value, sizeof value); }

void ContentHash::addFileIdentity(const std::filesystem::path& file) {
    add(std::string_view(file.string()));
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        add(int64_t{-1});
        return;
    }
    add(static_cast<int64_t>(info.st_size));
    add(static_cast<int64_t>(info.st_mtim.tv_sec));
    add(static_cast<int64_t>(info.st_mtim.tv_nsec));
}

uint64_t ContentHash::finish() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    EVP_DigestFinal_ex(ctx(context_), digest.data(), &length);
    uint64_t out = 0;
    std::memcpy(&out, digest.data(), sizeof out);
    return out;
}

RunKeyedHash::RunKeyedHash() { EVP_DigestUpdate(ctx(context_), runKey().data(), runKey().size()); }

void boundCacheFolder(const std::filesystem::path& folder, std::string_view extension,
                      uintmax_t maxBytes, const std::filesystem::path& keep) {
    namespace fs = std::filesystem;
    struct Entry {
        struct timespec used;
        uintmax_t size;
        fs::path path;
    };
    std::vector<Entry> entries;
    uintmax_t total = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.size() < extension.size() ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const uintmax_t size = static_cast<uintmax_t>(info.st_size);
        total += size;
        // Last used: the later of its writing and its last use (touch below).
        const auto later = [](const struct timespec& a, const struct timespec& b) {
            return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
        };
        entries.push_back(
            {later(info.st_atim, info.st_mtim) ? info.st_atim : info.st_mtim, size, path});
    }
    if (total <= maxBytes) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec
                                              : a.used.tv_nsec < b.used.tv_nsec;
    });
    for (const Entry& entry : entries) {
        if (total <= maxBytes) break;
        if (entry.path == keep) continue;
        std::error_code removeError;
        if (fs::remove(entry.path, removeError)) total -= entry.size;
    }
}

void touch(const std::filesystem::path& file) {
    // The access time alone: the modification time keeps telling when the render was written.
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

}  // namespace korvel::render
