#include "render_support.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <random>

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

RunKeyedHash::RunKeyedHash() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(ctx(context_), EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx(context_), runKey().data(), runKey().size());
}

RunKeyedHash::~RunKeyedHash() { EVP_MD_CTX_free(ctx(context_)); }

void RunKeyedHash::add(std::string_view text) {
    const uint64_t size = text.size();  // length first, so concatenations cannot collide
    EVP_DigestUpdate(ctx(context_), &size, sizeof size);
    EVP_DigestUpdate(ctx(context_), text.data(), text.size());
}

void RunKeyedHash::add(double value) { EVP_DigestUpdate(ctx(context_), &value, sizeof value); }

void RunKeyedHash::add(int64_t value) { EVP_DigestUpdate(ctx(context_), &value, sizeof value); }

uint64_t RunKeyedHash::finish() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    EVP_DigestFinal_ex(ctx(context_), digest.data(), &length);
    uint64_t out = 0;
    std::memcpy(&out, digest.data(), sizeof out);
    return out;
}

}  // namespace korvel::render
