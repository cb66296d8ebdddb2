#include "core/services/smart_audio/bandit_stem_separator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "core/audio/audio_file.h"
#include "core/audio/resampler.h"
#include "core/platform/storage_paths.h"
#include "core/platform/uuid.h"
#include "core/services/smart_audio/audio_stft.h"
#include "core/utilities/app_storage_helper.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kBins = AudioSTFT::nFreq;
constexpr int64_t kPlaneValues = kBins * BanditStemSeparator::modelFrames;
constexpr std::array<const char*, 3> kOutputs{"speech", "music", "sfx"};
constexpr std::array<const char*, 3> kSuffixes{"_DX", "_MX", "_FX"};

// Copies a folder (or file) to `target` under a temporary name and renames it into place, so a
// compiled-model copy is complete or absent.
bool copyIntoPlace(const fs::path& source, const fs::path& target) {
    std::error_code error;
    fs::path temporary = target;
    temporary += ".partial-" + Uuid::random().toString();
    fs::copy(source, temporary, fs::copy_options::recursive, error);
    if (!error) {
        fs::remove_all(target, error);
        fs::rename(temporary, target, error);
    }
    if (error) fs::remove_all(temporary, error);
    return !error;
}

// One chunk through the model: the stems' samples for its first `length` samples, or none when
// the prediction fails or an output is missing or malformed.
std::optional<std::array<std::vector<float>, 3>> separateChunk(StemModelRunner& runner,
                                                               AudioSTFT& stft,
                                                               const std::vector<float>& chunk,
                                                               int64_t length) {
    const Spectrogram spectrum = stft.transform(chunk);
    StemModelTensor input;
    input.shape = {1, 1, kBins, spectrum.nTime, 2};
    input.values.resize(static_cast<size_t>(kBins * spectrum.nTime * 2));
    for (size_t i = 0; i < spectrum.real.size(); ++i) {
        input.values[2 * i] = spectrum.real[i];
        input.values[2 * i + 1] = spectrum.imag[i];
    }
    std::optional<std::map<std::string, StemModelTensor>> outputs;
    try {
        outputs = runner.predict(input);
    } catch (...) {
        return std::nullopt;
    }
    if (!outputs) return std::nullopt;

    std::array<std::vector<float>, 3> stems;
    std::vector<float> real(static_cast<size_t>(kPlaneValues)), imag(real.size());
    for (size_t s = 0; s < kOutputs.size(); ++s) {
        const auto found = outputs->find(kOutputs[s]);
        if (found == outputs->end()) return std::nullopt;
        const StemModelTensor& out = found->second;
        // The values are read as the contract's layout: anything else is no usable output.
        if (out.type != StemModelTensor::ElementType::float32 ||
            out.elementCount() != kPlaneValues * 2 ||
            static_cast<int64_t>(out.values.size()) != kPlaneValues * 2) {
            return std::nullopt;
        }
        for (size_t i = 0; i < real.size(); ++i) {
            real[i] = out.values[2 * i];
            imag[i] = out.values[2 * i + 1];
        }
        stems[s] = stft.inverse(real, imag, spectrum.nTime, length);
    }
    return stems;
}

}  // namespace

int64_t StemModelTensor::elementCount() const {
    if (shape.empty()) return 0;
    int64_t count = 1;
    for (int64_t dimension : shape) {
        if (dimension < 0) return -1;
        count *= dimension;
    }
    return count;
}

BanditStemSeparator::BanditStemSeparator(std::optional<fs::path> modelURL,
                                         std::shared_ptr<StemModelBackend> backend)
    : backend_(std::move(backend)) {
    scratchDir_ =
        StoragePaths::temporaryDirectory() / ("korvel-plintar-bandit-" + Uuid::random().toString());
    std::error_code error;
    fs::create_directories(scratchDir_, error);
    if (modelURL) {
        modelURL_ = std::move(modelURL);
    } else {
        const fs::path installed =
            AppStorageHelper::applicationSupportDirectory() / "BanditV2.mlpackage";
        if (fs::exists(installed, error)) modelURL_ = installed;
    }
}

BanditStemSeparator::~BanditStemSeparator() {
    std::error_code ignored;
    fs::remove_all(scratchDir_, ignored);
}

void BanditStemSeparator::prepare() {
    const std::lock_guard<std::mutex> guard(work_);
    prepareLocked();
}

void BanditStemSeparator::prepareLocked() {
    if (runner_ || !modelURL_ || !backend_) return;
    const fs::path folder = AppStorageHelper::cachesDirectory() / "bandit-compiled";
    AppStorageHelper::ensureDirectoryExists(folder);
    const fs::path compiledCopy = folder / "BanditV2.mlmodelc";
    std::error_code error;
    fs::path chosen;
    if (modelURL_->extension() == ".mlmodelc") {
        chosen = *modelURL_;
    } else if (fs::exists(compiledCopy, error)) {
        chosen = compiledCopy;  // reused as it stands
    } else {
        const auto compiled = backend_->compile(*modelURL_);
        if (!compiled || !copyIntoPlace(*compiled, compiledCopy)) return;
        chosen = compiledCopy;
    }
    auto runner = backend_->load(chosen);
    if (!runner) return;
    runner_ = std::move(runner);
    ready_ = true;
}

std::optional<SeparatedStems> BanditStemSeparator::separate(const fs::path& audioURL) {
    const std::lock_guard<std::mutex> guard(work_);
    prepareLocked();
    if (!runner_) return std::nullopt;

    auto reader = AudioFileReader::open(audioURL);
    if (!reader || reader->sampleRate() <= 0) return std::nullopt;
    std::optional<MonoResampler> resampler;
    try {
        resampler.emplace(static_cast<int>(std::lround(reader->sampleRate())),
                          static_cast<int>(modelSampleRate));
    } catch (...) {
        return std::nullopt;
    }

    // Each separation writes into a folder of its own, so files of the same name never meet.
    const fs::path folder = scratchDir_ / ("separation-" + std::to_string(++separations_));
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string base = audioURL.stem().string();
    std::array<std::optional<AudioFileWriter>, 3> writers;
    std::array<fs::path, 3> files;
    for (size_t s = 0; s < writers.size(); ++s) {
        files[s] = folder / (base + kSuffixes[s] + ".wav");
        writers[s] = AudioFileWriter::create(files[s], static_cast<int>(modelSampleRate), 1);
        if (!writers[s]) return std::nullopt;
    }

    AudioSTFT stft;
    std::vector<float> pending;
    int64_t total = 0;
    auto runChunks = [&](bool final) {
        while (static_cast<int64_t>(pending.size()) >= chunkSamples ||
               (final && !pending.empty())) {
            const int64_t length =
                std::min<int64_t>(static_cast<int64_t>(pending.size()), chunkSamples);
            std::vector<float> chunk(static_cast<size_t>(chunkSamples), 0.0f);
            std::copy_n(pending.begin(), length, chunk.begin());
            const auto stems = separateChunk(*runner_, stft, chunk, length);
            if (!stems) return false;
            for (size_t s = 0; s < writers.size(); ++s) {
                if (!writers[s]->write((*stems)[s])) return false;
            }
            pending.erase(pending.begin(), pending.begin() + length);
            total += length;
        }
        return true;
    };

    const int channels = reader->channelCount();
    constexpr int64_t kRead = 65536;
    std::vector<float> buffer(static_cast<size_t>(kRead * channels));
    std::vector<float> mono;
    for (;;) {
        const int64_t got = reader->read(buffer.data(), kRead);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        mono.resize(static_cast<size_t>(got));
        for (int64_t f = 0; f < got; ++f) mono[static_cast<size_t>(f)] = buffer[f * channels];
        resampler->push(mono, pending);
        if (!runChunks(false)) return std::nullopt;
    }
    resampler->flush(pending);
    if (!runChunks(true)) return std::nullopt;
    // Zero-length stems are no stems: they would read as silent dialogue downstream.
    if (total == 0) return std::nullopt;
    for (auto& writer : writers) {
        if (!writer->commit()) return std::nullopt;
    }
    return SeparatedStems{files[0], files[1], files[2], modelSampleRate,
                          static_cast<double>(total) / modelSampleRate};
}

}  // namespace korvel
