#pragma once

// Where downloadable models live and the file operations around them. The models folder is
// "Models" in the application-support folder (under the XDG data folder); a model "id" is the
// file "<id>.bin" or the package folder "<id>.mlpackage" directly inside it. Nothing here
// reports errors: failures give the fallback results documented per function.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvel {

// The failures of a model download, with the texts shown to the user.
class ModelDownloadError : public std::runtime_error {
  public:
    enum class Code {
        downloadFailed,    // "Download failed: <reason>"
        invalidResponse,   // "Server returned status <code>"
        writeFailed,       // "Could not save file: <reason>"
        invalidURL,        // "Invalid download URL"
        checksumMismatch,  // "Downloaded file failed integrity check"
        cancelled,         // "Download cancelled"
    };

    static ModelDownloadError downloadFailed(const std::string& reason);
    static ModelDownloadError invalidResponse(long statusCode);
    static ModelDownloadError writeFailed(const std::string& reason);
    static ModelDownloadError invalidURL();
    static ModelDownloadError checksumMismatch();
    static ModelDownloadError cancelled();

    Code code() const { return code_; }
    // The HTTP status of `invalidResponse`; 0 for the other cases.
    long statusCode() const { return statusCode_; }

  private:
    ModelDownloadError(Code code, const std::string& text, long statusCode = 0)
        : std::runtime_error(text), code_(code), statusCode_(statusCode) {}
    Code code_;
    long statusCode_;
};

namespace ModelStorage {

// The models folder, created when missing.
std::filesystem::path modelsDirectory();
// "<id>.bin" in the models folder.
std::filesystem::path localURL(std::string_view modelID);
// "<id>.mlpackage" in the models folder.
std::filesystem::path localPackageURL(std::string_view modelID);
// Something of any kind at the model file's path or at the package's path.
bool isInstalled(std::string_view modelID);
// The model file's size, else the sum of the regular files below the package, else 0.
int64_t sizeOnDisk(std::string_view modelID);
// Removes the model file and the package; missing items and failures are ignored.
void deleteModel(std::string_view modelID);
// Bytes of everything in the models folder (packages walked recursively) in whole mebibytes,
// rounded down.
int64_t totalSizeMB();
// True when the file's SHA-256 in lowercase hexadecimal equals `expectedHash` lowercased; an
// unreadable file gives false. The file is digested in pieces, never held whole.
bool verifySHA256(const std::filesystem::path& file, std::string_view expectedHash);
// The lowercase hexadecimal SHA-256 of a file; none when it cannot be read.
std::optional<std::string> sha256Hex(const std::filesystem::path& file);

}  // namespace ModelStorage
}  // namespace korvel
