#include "core/services/smart_audio/stem_cache.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/audio/audio_file.h"
#include "core/platform/file_writes.h"
#include "core/platform/json_coding.h"
#include "core/platform/system_log.h"
#include "core/platform/uuid.h"
#include "core/utilities/app_storage_helper.h"
#include "render_support.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 3> kStemFiles{"dialogue.wav", "music.wav", "effects.wav"};

std::string hexDigest(const unsigned char* bytes, unsigned length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

bool sizeIsPositive(const SeparatedStems& stems) { return stems.durationSeconds > 0; }

// Copies `from` into the new file `to` through the system's one writer; why not, when it cannot.
std::optional<std::string> copyInto(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return "cannot read " + from.string() + ": " + systemReason(errno);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return "cannot write " + to.string() + ": " + systemReason(error);
    }
    std::optional<std::string> problem;
    std::vector<char> buffer(1 << 20);
    while (!problem) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) problem = "cannot read " + from.string() + ": " + systemReason(errno);
        if (got <= 0) break;
        if (!writeAllTo(out, buffer.data(), static_cast<size_t>(got)))
            problem = "cannot write " + to.string() + ": " + systemReason(errno);
    }
    // A file system that writes on close (a network share) may refuse the data only now.
    if (::close(out) != 0 && !problem) problem = "cannot write " + to.string() + ": " + systemReason(errno);
    ::close(in);
    return problem;
}

}  // namespace

StemCache::StemCache(std::shared_ptr<AudioStemSeparator> separator,
                     std::optional<fs::path> cacheRoot)
    : separator_(std::move(separator)) {
    if (cacheRoot) {
        root_ = *cacheRoot;
    } else {
        root_ = AppStorageHelper::stemCacheDirectory();
        AppStorageHelper::ensureDirectoryExists(root_);
    }
}

std::string StemCache::cacheKey(const fs::path& audioURL) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    const std::string path = audioURL.string();
    EVP_DigestUpdate(context, path.data(), path.size());
    if (const auto seconds = render::modificationSeconds(audioURL)) {
        std::array<unsigned char, 8> bytes{};
        std::memcpy(bytes.data(), &*seconds, 8);
        if constexpr (std::endian::native == std::endian::big) {
            std::reverse(bytes.begin(), bytes.end());
        }
        EVP_DigestUpdate(context, bytes.data(), bytes.size());
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    EVP_MD_CTX_free(context);
    return hexDigest(digest.data(), length);
}

std::optional<SeparatedStems> StemCache::loadFromDisk(const std::string& key) const {
    const fs::path entry = root_ / key;
    std::error_code error;
    for (const char* name : kStemFiles) {
        if (!fs::exists(entry / name, error)) return std::nullopt;
    }
    try {
        const nlohmann::json meta = readJsonFile(entry / "meta.json");
        const JsonObjectReader reader(meta);
        SeparatedStems stems{entry / kStemFiles[0], entry / kStemFiles[1], entry / kStemFiles[2],
                             reader.number("sampleRate"), reader.number("durationSeconds")};
        if (!sizeIsPositive(stems)) return std::nullopt;
        return stems;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<SeparatedStems> StemCache::persistToDisk(const SeparatedStems& stems,
                                                       const std::string& key) const {
    const fs::path entry = root_ / key;
    fs::path staging = root_ / (key + ".partial-" + Uuid::random().toString());
    std::error_code error;
    fs::create_directories(staging, error);
    std::optional<std::string> problem;
    if (error) problem = "cannot write " + staging.string() + ": " + error.message();
    const std::array<fs::path, 3> sources{stems.dialogueURL, stems.musicURL, stems.effectsURL};
    for (size_t i = 0; !problem && i < sources.size(); ++i)
        problem = copyInto(sources[i], staging / kStemFiles[i]);
    if (!problem) {
        try {
            JsonObjectWriter meta;
            meta.number("sampleRate", stems.sampleRate);
            meta.number("durationSeconds", stems.durationSeconds);
            const std::string text = formatJson(meta.take(), JsonStyle::compact);
            const std::string_view pieces[] = {text};
            writeCacheFileAtomically(staging / "meta.json", pieces);
        } catch (const std::exception& failure) {
            problem = failure.what();
        }
    }
    if (!problem) {
        fs::remove_all(entry, error);  // an incomplete older entry
        fs::rename(staging, entry, error);
        if (error) problem = "cannot move " + staging.string() + " into place: " + error.message();
    }
    if (problem) {
        // The stems still serve this run from where the separator left them.
        fs::remove_all(staging, error);
        SystemLog::write("stem cache", SystemLog::Level::error,
                         "Separated stems are not kept in the cache: " + *problem);
        return std::nullopt;
    }
    return SeparatedStems{entry / kStemFiles[0], entry / kStemFiles[1], entry / kStemFiles[2],
                          stems.sampleRate, stems.durationSeconds};
}

std::optional<SeparatedStems> StemCache::stems(const fs::path& audioURL) {
    if (!separator_->isAvailable()) return std::nullopt;
    return entry(cacheKey(audioURL), [&] { return separator_->separate(audioURL); });
}

std::optional<SeparatedStems> StemCache::stems(const TakeAudio& take) {
    if (take.sources.empty()) return std::nullopt;
    if (take.isOneFile()) return stems(take.sources.front().file);
    if (!separator_->isAvailable()) return std::nullopt;
    std::string identity = "take " + std::to_string(take.channels);
    for (const auto& source : take.sources) {
        identity += "|" + cacheKey(source.file) + " " + std::to_string(source.startFrame);
        for (const auto& output : source.outputChannels)
            identity += " " + std::to_string(output.value_or(-1));
    }
    const std::string key = cacheKey(identity);
    return entry(key, [&]() -> std::optional<SeparatedStems> {
        auto reader = take.open();
        if (!reader) return std::nullopt;
        const fs::path input = root_ / ("take-" + key + ".wav");
        auto writer = AudioFileWriter::create(
            input, static_cast<int>(std::lround(reader->sampleRate())), reader->channelCount());
        if (!writer) return std::nullopt;
        constexpr int64_t kChunk = 8192;
        std::vector<float> buffer(static_cast<size_t>(kChunk * reader->channelCount()));
        for (;;) {
            const int64_t got = reader->read(buffer.data(), kChunk);
            if (got < 0) return std::nullopt;
            if (got == 0) break;
            if (!writer->write({buffer.data(), static_cast<size_t>(got * reader->channelCount())}))
                return std::nullopt;
        }
        if (!writer->commit()) return std::nullopt;
        std::optional<SeparatedStems> separated;
        try {
            separated = separator_->separate(input);
        } catch (...) {
            separated.reset();
        }
        std::error_code error;
        fs::remove(input, error);
        return separated;
    });
}

std::optional<SeparatedStems> StemCache::entry(
    const std::string& key, const std::function<std::optional<SeparatedStems>()>& separate) {

    std::promise<std::optional<SeparatedStems>> promise;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (auto cached = loadFromDisk(key)) return cached;
        if (const auto running = inFlight_.find(key); running != inFlight_.end()) {
            const auto waiting = running->second;
            lock.unlock();
            return waiting.get();
        }
        inFlight_.emplace(key, promise.get_future().share());
    }

    std::optional<SeparatedStems> separated;
    try {
        separated = separate();
    } catch (...) {
        separated.reset();
    }
    if (separated && !sizeIsPositive(*separated)) separated.reset();
    std::optional<SeparatedStems> answer;
    if (separated) answer = persistToDisk(*separated, key).value_or(*separated);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        inFlight_.erase(key);
    }
    promise.set_value(separated);
    return answer;
}

void StemCache::purgeAll() {
    std::error_code error;
    fs::remove_all(root_, error);
    fs::create_directories(root_, error);
}

}  // namespace korvel
