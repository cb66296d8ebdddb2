#pragma once

// The catalogue of optional downloadable models with each one's state, and the downloads
// that change it. Downloads run on their own threads; every state change is published to the
// observer (on the thread that made it) and can be read at any time as a snapshot.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/services/models/model_downloader.h"

namespace korvel {

struct ModelStatus {
    enum class Case { downloading, error, notDownloaded, ready };
    Case kind = Case::notDownloaded;
    double progress = 0;  // downloading: fraction transferred, 0 … 1
    std::string message;  // error: the text to show

    static ModelStatus downloading(double progress) { return {Case::downloading, progress, {}}; }
    static ModelStatus error(std::string message) { return {Case::error, 0, std::move(message)}; }
    static ModelStatus notDownloaded() { return {}; }
    static ModelStatus ready() { return {Case::ready, 0, {}}; }

    friend bool operator==(const ModelStatus&, const ModelStatus&) = default;
};

struct ModelInfo {
    std::string id;
    std::string name;
    std::string description;
    std::string size;  // approximate download size as shown
    std::string downloadURL;
    // 64 hexadecimal characters. A model is only downloaded when its digest is known, and the
    // file is kept only when it matches.
    std::optional<std::string> expectedSHA256;
    uint64_t maxBytes = 0;  // the largest file the model can be; 0: the downloader's bound
    ModelStatus status;
    bool isRequired = false;
    bool isWired = false;  // a feature of the system loads the model
};

struct BuiltInFeature {
    std::string name;
    std::string description;
};

class ModelManager {
  public:
    using Observer = std::function<void(const std::vector<ModelInfo>&)>;

    // The standard catalogue ("cinemaCLIP", "demucs") and built-in feature list.
    static std::vector<ModelInfo> standardCatalogue();
    static const std::vector<BuiltInFeature>& builtInFeatureList();

    // The process's instance over the standard catalogue, made on first use.
    static ModelManager& shared();

    explicit ModelManager(std::vector<ModelInfo> catalogue = standardCatalogue(),
                          ModelDownloader::Options options = {});
    // Cancels every running download and waits for their threads, which end at once.
    ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    std::vector<ModelInfo> models() const;
    const std::vector<BuiltInFeature>& builtInFeatures() const { return builtInFeatureList(); }
    // Called with the whole list after every change.
    void setObserver(Observer observer);

    // Each entry ready when installed on disk, else not downloaded.
    void rebuildCatalog();
    // Starts a download into "<id>.bin" and returns at once; unknown identifiers are ignored.
    // An entry without a well-formed digest ends in error at once, nothing fetched.
    void downloadModel(const std::string& id);
    // Stops the model's download at any moment of it: the entry ends in error "Download
    // cancelled" and nothing is stored (the earlier file stays). A download that has already
    // stored its file ends ready.
    void cancelDownload(const std::string& id);
    // Removes the model's file and package; the entry becomes not downloaded.
    void deleteModel(const std::string& id);
    // The model file when the entry is ready, else none.
    std::optional<std::filesystem::path> localURL(const std::string& id) const;
    // Waits until no download is running (for tests and orderly shutdown).
    void waitForDownloads();

  private:
    // `from`: the download reporting (its progress, or its outcome when `ending`), which is
    // heard only while it speaks for the model.
    void setStatus(const std::string& id, ModelStatus status,
                   const ModelDownloader* from = nullptr, bool ending = false);
    void publish(std::unique_lock<std::mutex>& lock);
    void finish(const std::string& id, const std::shared_ptr<ModelDownloader>& downloader,
                ModelStatus status);

    ModelDownloader::Options options_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<ModelInfo> catalogue_;
    std::vector<ModelInfo> models_;
    std::map<std::string, std::shared_ptr<ModelDownloader>> downloaders_;
    std::vector<std::shared_ptr<ModelDownloader>> running_;  // every download not yet finished
    std::vector<std::thread> threads_;
    Observer observer_;
};

}  // namespace korvel
