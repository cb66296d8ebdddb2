#include "core/services/models/model_manager.h"

#include <algorithm>
#include <cctype>

namespace korvel {

namespace {

// The hosting account the model files are published under.
constexpr const char* modelHost = "https://huggingface.co/korvel-plintar";

// The catalogue entry with the identifier, or null.
template <class Models>
auto findEntry(Models& models, const std::string& id) -> decltype(&models.front()) {
    for (auto& model : models) {
        if (model.id == id) return &model;
    }
    return nullptr;
}

// A file that cannot be checked is never fetched: nothing would tell a tampered one apart.
constexpr const char* kNoDigestMessage =
    "No integrity digest is known for this model; it is not downloaded";

bool isDigest(const std::optional<std::string>& text) {
    return text && text->size() == 64 &&
           std::all_of(text->begin(), text->end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::vector<ModelInfo> ModelManager::standardCatalogue() {
    ModelInfo clip;
    clip.id = "cinemaCLIP";
    clip.name = "CinemaCLIP Slate Detector";
    clip.description =
        "Experimental \u2014 not active yet. Intended for visual slate/clapperboard detection "
        "on this computer, but the app currently detects the sync point from audio (clap peak) and "
        "manual anchoring. This model isn't loaded by any feature today, so downloading it has "
        "no effect. Left here for a future release.";
    clip.size = "~170 MB";
    clip.maxBytes = uint64_t{256} << 20;
    clip.downloadURL = std::string(modelHost) + "/coreml-clip-base/resolve/main/clip-base.mlpackage.zip";
    ModelInfo demucs;
    demucs.id = "demucs";
    demucs.name = "Demucs v4 Source Separation";
    demucs.description =
        "Experimental \u2014 not active yet. Intended for ML voice removal to build "
        "atmo/ambience beds, but atmo generation is currently disabled in the app (it doesn't "
        "produce usable output yet) and no feature loads this model. Downloading it has no "
        "effect today. Left here for a future release.";
    demucs.size = "~80 MB";
    demucs.maxBytes = uint64_t{128} << 20;
    demucs.downloadURL = std::string(modelHost) + "/demucs/resolve/main/demucs.mlpackage.zip";
    return {clip, demucs};
}

const std::vector<BuiltInFeature>& ModelManager::builtInFeatureList() {
    static const std::vector<BuiltInFeature> features = {
        {"Audio Clap Detection", "Peak-based clap/sync-point detection (libsndfile)"},
        {"Smart Audio Analysis", "VAD + SNR analysis (speech-band filters, SSE/AVX)"},
        {"FCP Audio Enhancers", "Voice Isolation, Loudness via FCPXML"},
    };
    return features;
}

ModelManager& ModelManager::shared() {
    static ModelManager manager;
    return manager;
}

ModelManager::ModelManager(std::vector<ModelInfo> catalogue, ModelDownloader::Options options)
    : options_(options), catalogue_(std::move(catalogue)) {
    rebuildCatalog();
}

ModelManager::~ModelManager() {
    {
        // Every running download, also one whose slot a newer download of its model took:
        // each stops at once, so this never waits for a transfer to run its course.
        std::lock_guard lock(mutex_);
        for (const auto& downloader : running_) downloader->cancel();
    }
    waitForDownloads();
}

std::vector<ModelInfo> ModelManager::models() const {
    std::lock_guard lock(mutex_);
    return models_;
}

void ModelManager::setObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void ModelManager::publish(std::unique_lock<std::mutex>& lock) {
    const auto snapshot = models_;
    const auto observer = observer_;
    lock.unlock();
    if (observer) observer(snapshot);
}

void ModelManager::rebuildCatalog() {
    std::vector<ModelInfo> rebuilt;
    for (ModelInfo entry : catalogue_) {
        entry.isRequired = false;
        entry.status = ModelStorage::isInstalled(entry.id) ? ModelStatus::ready()
                                                           : ModelStatus::notDownloaded();
        rebuilt.push_back(std::move(entry));
    }
    std::unique_lock lock(mutex_);
    models_ = std::move(rebuilt);
    publish(lock);
}

void ModelManager::setStatus(const std::string& id, ModelStatus status,
                             const ModelDownloader* from, bool ending) {
    std::unique_lock lock(mutex_);
    auto* entry = findEntry(models_, id);
    if (entry == nullptr) return;
    if (from != nullptr) {
        // A download speaks for its model while it holds the model's slot; its ending also
        // when a cancel emptied the slot. A newer download of the model speaks for it otherwise.
        const auto slot = downloaders_.find(id);
        const bool holds = slot != downloaders_.end() && slot->second.get() == from;
        if (!holds && (!ending || slot != downloaders_.end())) return;
    }
    entry->status = std::move(status);
    publish(lock);
}

void ModelManager::downloadModel(const std::string& id) {
    std::unique_lock lock(mutex_);
    auto* entry = findEntry(models_, id);
    if (entry == nullptr) return;
    ModelDownloader::Options options = options_;
    if (entry->maxBytes > 0) options.maxFileBytes = entry->maxBytes;
    auto downloader = std::make_shared<ModelDownloader>(options);
    if (!downloader->acceptsURL(entry->downloadURL)) {
        entry->status = ModelStatus::error(ModelDownloadError::invalidURL().what());
        publish(lock);
        return;
    }
    if (!isDigest(entry->expectedSHA256)) {
        entry->status = ModelStatus::error(kNoDigestMessage);
        publish(lock);
        return;
    }
    entry->status = ModelStatus::downloading(0);
    const std::string url = entry->downloadURL;
    const auto digest = entry->expectedSHA256;
    downloaders_[id] = downloader;
    running_.push_back(downloader);
    threads_.emplace_back([this, id, url, digest, downloader] {
        ModelStatus outcome = ModelStatus::ready();
        try {
            downloader->download(url, ModelStorage::localURL(id), digest, [&](double fraction) {
                setStatus(id, ModelStatus::downloading(fraction), downloader.get());
            });
        } catch (const std::exception& error) {
            outcome = ModelStatus::error(error.what());
        }
        finish(id, downloader, std::move(outcome));
    });
    publish(lock);
}

void ModelManager::finish(const std::string& id, const std::shared_ptr<ModelDownloader>& downloader,
                          ModelStatus status) {
    setStatus(id, std::move(status), downloader.get(), true);
    std::lock_guard lock(mutex_);
    // A newer download of the same model keeps its slot.
    const auto slot = downloaders_.find(id);
    if (slot != downloaders_.end() && slot->second == downloader) downloaders_.erase(slot);
    running_.erase(std::find(running_.begin(), running_.end(), downloader));
    idle_.notify_all();
}

void ModelManager::cancelDownload(const std::string& id) {
    std::unique_lock lock(mutex_);
    // The entry changes before the download is stopped, so the download's own ending
    // ("Download cancelled") is always the state that remains.
    auto* entry = findEntry(models_, id);
    if (entry != nullptr) entry->status = ModelStatus::notDownloaded();
    const auto slot = downloaders_.find(id);
    if (slot != downloaders_.end()) {
        slot->second->cancel();
        downloaders_.erase(slot);
    }
    publish(lock);
}

void ModelManager::deleteModel(const std::string& id) {
    ModelStorage::deleteModel(id);
    setStatus(id, ModelStatus::notDownloaded());
}

std::optional<std::filesystem::path> ModelManager::localURL(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto* entry = findEntry(models_, id);
    if (entry == nullptr || entry->status.kind != ModelStatus::Case::ready) {
        return std::nullopt;
    }
    return ModelStorage::localURL(id);
}

void ModelManager::waitForDownloads() {
    std::vector<std::thread> finished;
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return running_.empty(); });
        finished.swap(threads_);
    }
    for (auto& thread : finished) thread.join();
}

}  // namespace korvel
