#include "core/audio/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "core/platform/file_access.h"
#include "core/platform/file_writes.h"

namespace korvel {

namespace fs = std::filesystem;

struct AudioFileReader::Handle {
    SNDFILE* file = nullptr;
    // 24-bit little-endian PCM (the usual production recording) is converted here from the raw
    // bytes, in a loop the compiler keeps wide, rather than sample by sample.
    bool rawPCM24 = false;
    std::vector<uint8_t> raw;
    ~Handle() {
        if (file != nullptr) sf_close(file);
    }
};

AudioFileReader::AudioFileReader(std::unique_ptr<Handle> handle, int channels, double rate,
                                 int64_t frames)
    : handle_(std::move(handle)), channels_(channels), sampleRate_(rate), frames_(frames) {}
AudioFileReader::AudioFileReader(AudioFileReader&&) noexcept = default;
AudioFileReader& AudioFileReader::operator=(AudioFileReader&&) noexcept = default;
AudioFileReader::~AudioFileReader() = default;

std::optional<AudioFileReader> AudioFileReader::open(const fs::path& file) {
    SF_INFO info{};
    auto handle = std::make_unique<Handle>();
    handle->file = sf_open(file.c_str(), SFM_READ, &info);
    if (handle->file == nullptr || info.channels <= 0) return std::nullopt;
    handle->rawPCM24 = std::endian::native == std::endian::little &&
                       (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 &&
                       sf_command(handle->file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_FALSE;
    return AudioFileReader(std::move(handle), info.channels, info.samplerate, info.frames);
}

namespace {

constexpr float kPCM24Scale = 1.0f / 8388608.0f;

// Signed 24-bit little-endian samples to floats scaled to −1 … 1 (exactly as libsndfile scales
// them: the value over 2^23).
void pcm24ToFloatPlain(const uint8_t* in, float* out, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
        const uint8_t* p = in + 3 * i;
        const auto word = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                          static_cast<uint32_t>(p[2]) << 24;
        out[i] = static_cast<float>(static_cast<int32_t>(word) >> 8) * kPCM24Scale;
    }
}

#if defined(__x86_64__)
// The same eight samples at a time: each half of a wide register takes four samples' bytes into
// the upper three bytes of their words, which an arithmetic shift brings down with their sign.
// The conversion and the scaling round as the plain loop does.
[[gnu::target("avx2")]] void pcm24ToFloatWide(const uint8_t* in, float* out, size_t samples) {
    const __m256i order = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                           0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m256 scale = _mm256_set1_ps(kPCM24Scale);
    size_t i = 0;
    // The upper half reads 16 bytes from 12 bytes in, 4 past its samples: the last full steps
    // are left to the plain loop.
    for (; i + 10 <= samples; i += 8) {
        const uint8_t* p = in + 3 * i;
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
        const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        const __m256i words = _mm256_srai_epi32(_mm256_shuffle_epi8(bytes, order), 8);
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(words), scale));
    }
    pcm24ToFloatPlain(in + 3 * i, out + i, samples - i);
}
#endif

void pcm24ToFloat(const uint8_t* in, float* out, size_t samples) {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return pcm24ToFloatWide(in, out, samples);
#endif
    pcm24ToFloatPlain(in, out, samples);
}

}  // namespace

int64_t AudioFileReader::read(float* out, int64_t frames) {
    if (handle_->rawPCM24 && frames > 0) {
        const auto bytesPerFrame = static_cast<size_t>(channels_) * 3;
        handle_->raw.resize(static_cast<size_t>(frames) * bytesPerFrame);
        const sf_count_t bytes = sf_read_raw(
            handle_->file, handle_->raw.data(), static_cast<sf_count_t>(handle_->raw.size()));
        if (sf_error(handle_->file) != SF_ERR_NO_ERROR || bytes < 0) return -1;
        const auto got = static_cast<int64_t>(static_cast<size_t>(bytes) / bytesPerFrame);
        pcm24ToFloat(handle_->raw.data(), out, static_cast<size_t>(got) * channels_);
        return got;
    }
    const sf_count_t got = sf_readf_float(handle_->file, out, frames);
    if (sf_error(handle_->file) != SF_ERR_NO_ERROR) return -1;
    return got;
}

bool AudioFileReader::seek(int64_t frame) {
    return sf_seek(handle_->file, frame, SEEK_SET) == frame;
}

std::optional<AudioFileInfo> audioFileInfo(const fs::path& file) {
    auto reader = AudioFileReader::open(file);
    if (!reader) return std::nullopt;
    return AudioFileInfo{reader->channelCount(), reader->sampleRate(), reader->frameCount()};
}

// The samples reach the file through the file layer's writes (libsndfile's virtual input and
// output), so a write the disk refuses leaves its reason here.
struct AudioFileWriter::Handle {
    SNDFILE* file = nullptr;
    int fd = -1;
    fs::path temporary;
    fs::path target;
    bool committed = false;
    int writeError = 0;   // errno of the first refused write
    std::string problem;  // why the file could not be written, once known
    ~Handle() {
        if (file != nullptr) sf_close(file);
        if (fd >= 0) ::close(fd);
        if (!committed && !temporary.empty()) {
            std::error_code error;
            fs::remove(temporary, error);
        }
    }

    // The reason of a failure: the refused write's error, else libsndfile's own.
    std::string reason(const char* fallback) const {
        if (writeError != 0) return systemReason(writeError);
        return fallback;
    }

    static Handle& of(void* user) { return *static_cast<Handle*>(user); }
    static sf_count_t length(void* user) {
        struct stat info {};
        return ::fstat(of(user).fd, &info) == 0 ? static_cast<sf_count_t>(info.st_size) : -1;
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        return ::lseek(of(user).fd, static_cast<off_t>(offset), whence);
    }
    static sf_count_t read(void* data, sf_count_t count, void* user) {
        const ssize_t got = ::read(of(user).fd, data, static_cast<size_t>(count));
        return got < 0 ? 0 : got;
    }
    static sf_count_t write(const void* data, sf_count_t count, void* user) {
        Handle& handle = of(user);
        if (handle.writeError != 0) return 0;
        if (!writeAllTo(handle.fd, data, static_cast<size_t>(count))) {
            handle.writeError = errno;
            return 0;
        }
        return count;
    }
    static sf_count_t tell(void* user) { return ::lseek(of(user).fd, 0, SEEK_CUR); }
};

AudioFileWriter::AudioFileWriter(std::unique_ptr<Handle> handle, int channels)
    : handle_(std::move(handle)), channels_(channels) {}
AudioFileWriter::AudioFileWriter(AudioFileWriter&&) noexcept = default;
AudioFileWriter& AudioFileWriter::operator=(AudioFileWriter&&) noexcept = default;
AudioFileWriter::~AudioFileWriter() = default;

std::optional<AudioFileWriter> AudioFileWriter::create(const fs::path& target, int sampleRate,
                                                       int channels, std::string* problem) {
    const auto refuse = [problem](std::string why) -> std::optional<AudioFileWriter> {
        if (problem != nullptr) *problem = std::move(why);
        return std::nullopt;
    };
    if (sampleRate <= 0 || channels <= 0) return refuse("no sample rate or no channels");
    auto handle = std::make_unique<Handle>();
    handle->target = target;
    PartialWrite partial = openPartialWrite(target);
    if (partial.fd < 0) return refuse(systemReason(errno));
    handle->fd = partial.fd;
    handle->temporary = std::move(partial.path);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    SF_VIRTUAL_IO io{&Handle::length, &Handle::seek, &Handle::read, &Handle::write, &Handle::tell};
    handle->file = sf_open_virtual(&io, SFM_WRITE, &info, handle.get());
    if (handle->file == nullptr) return refuse(handle->reason(sf_strerror(nullptr)));
    // Plain WAV unless the data outgrows 4 GiB.
    sf_command(handle->file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    return AudioFileWriter(std::move(handle), channels);
}

bool AudioFileWriter::write(std::span<const float> interleaved) {
    if (!handle_ || handle_->file == nullptr) return false;
    if (!handle_->problem.empty()) return false;
    const auto frames = static_cast<sf_count_t>(interleaved.size() / channels_);
    if (frames == 0) return true;
    const sf_count_t written = sf_writef_float(handle_->file, interleaved.data(), frames);
    if (written != frames) {
        handle_->problem = handle_->reason(sf_strerror(handle_->file));
        return false;
    }
    frames_ += frames;
    return true;
}

bool AudioFileWriter::commit() {
    if (!handle_ || handle_->file == nullptr) return false;
    if (!handle_->problem.empty()) return false;
    const int closed = sf_close(handle_->file);
    handle_->file = nullptr;
    if (closed != 0 || handle_->writeError != 0) {
        handle_->problem = handle_->reason("the sound file could not be finished");
        return false;
    }
    // A file system that writes on close (a network share) may refuse the data only now.
    const bool shut = ::close(handle_->fd) == 0;
    handle_->fd = -1;
    if (!shut) {
        handle_->problem = systemReason(errno);
        return false;
    }
    std::error_code error;
    fs::rename(handle_->temporary, handle_->target, error);
    if (error) {
        handle_->problem = error.message();
        return false;
    }
    handle_->committed = true;
    return true;
}

const std::string& AudioFileWriter::problem() const {
    static const std::string none;
    return handle_ ? handle_->problem : none;
}

}  // namespace korvel
