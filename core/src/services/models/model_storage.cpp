#include "core/services/models/model_storage.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <vector>

#include "core/utilities/app_storage_helper.h"

namespace korvel {

namespace fs = std::filesystem;

ModelDownloadError ModelDownloadError::downloadFailed(const std::string& reason) {
    return {Code::downloadFailed, "Download failed: " + reason};
}
ModelDownloadError ModelDownloadError::invalidResponse(long statusCode) {
    return {Code::invalidResponse, "Server returned status " + std::to_string(statusCode),
            statusCode};
}
ModelDownloadError ModelDownloadError::writeFailed(const std::string& reason) {
    return {Code::writeFailed, "Could not save file: " + reason};
}
ModelDownloadError ModelDownloadError::invalidURL() {
    return {Code::invalidURL, "Invalid download URL"};
}
ModelDownloadError ModelDownloadError::checksumMismatch() {
    return {Code::checksumMismatch, "Downloaded file failed integrity check"};
}
ModelDownloadError ModelDownloadError::cancelled() {
    return {Code::cancelled, "Download cancelled"};
}

namespace ModelStorage {

namespace {

// Sum of the regular files below a folder, at any depth; 0 when it cannot be walked.
int64_t folderBytes(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, error);
    if (error) return 0;
    int64_t total = 0;
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        std::error_code itemError;
        if (it->is_regular_file(itemError)) {
            const auto size = it->file_size(itemError);
            if (!itemError) total += static_cast<int64_t>(size);
        }
    }
    return total;
}

}  // namespace

fs::path modelsDirectory() { return AppStorageHelper::modelStorageDirectory(); }

fs::path localURL(std::string_view modelID) {
    return modelsDirectory() / (std::string(modelID) + ".bin");
}

fs::path localPackageURL(std::string_view modelID) {
    return modelsDirectory() / (std::string(modelID) + ".mlpackage");
}

bool isInstalled(std::string_view modelID) {
    std::error_code error;
    return fs::exists(fs::symlink_status(localURL(modelID), error)) ||
           fs::exists(fs::symlink_status(localPackageURL(modelID), error));
}

int64_t sizeOnDisk(std::string_view modelID) {
    std::error_code error;
    const auto file = localURL(modelID);
    if (fs::is_regular_file(file, error)) {
        const auto size = fs::file_size(file, error);
        if (!error) return static_cast<int64_t>(size);
    }
    return folderBytes(localPackageURL(modelID));
}

void deleteModel(std::string_view modelID) {
    std::error_code error;
    fs::remove(localURL(modelID), error);
    fs::remove_all(localPackageURL(modelID), error);
}

int64_t totalSizeMB() {
    std::error_code error;
    fs::directory_iterator list(modelsDirectory(), error);
    if (error) return 0;
    int64_t total = 0;
    for (const auto& entry : list) {
        std::error_code itemError;
        if (entry.is_regular_file(itemError)) {
            const auto size = entry.file_size(itemError);
            if (!itemError) total += static_cast<int64_t>(size);
        } else {
            total += folderBytes(entry.path());
        }
    }
    return total / 1'048'576;
}

std::optional<std::string> sha256Hex(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                     EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) != 1) {
            return std::nullopt;
        }
    }
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

bool verifySHA256(const fs::path& file, std::string_view expectedHash) {
    const auto digest = sha256Hex(file);
    if (!digest) return false;
    std::string expected(expectedHash);
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return *digest == expected;
}

}  // namespace ModelStorage
}  // namespace korvel
