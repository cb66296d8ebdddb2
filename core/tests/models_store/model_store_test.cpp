#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "core/services/models/model_downloader.h"
#include "core/services/models/model_manager.h"
#include "core/services/models/model_storage.h"
#include "models_store/download_server.h"
#include "support/failing_writes.h"
#include "support/local_port.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::DownloadServer;
using testing::ScopedEnvironment;
using testing::ScopedTempFolder;

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// sha256sum's answer for a file: the independent reference of the digest.
std::string referenceDigest(const fs::path& path) {
    std::string output;
    if (FILE* pipe = ::popen(("sha256sum '" + path.string() + "'").c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output.substr(0, 64);
}

// Everything in a folder except hidden leftovers counts; a leftover partial is a fault.
bool hasPartialFiles(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".model-download-")) return true;
    }
    return false;
}

class ModelStoreTest : public ::testing::Test {
  protected:
    ScopedTempFolder home;
    ScopedEnvironment data{"XDG_DATA_HOME", (home.path() / "data").c_str()};
    ScopedEnvironment cache{"XDG_CACHE_HOME", (home.path() / "cache").c_str()};
    ScopedEnvironment homeVar{"HOME", home.path().c_str()};
};

TEST_F(ModelStoreTest, StorageLocationsSizesAndDeletion) {
    const fs::path models = ModelStorage::modelsDirectory();
    EXPECT_TRUE(fs::is_directory(models));
    EXPECT_EQ(models.filename(), "Models");
    EXPECT_TRUE(models.string().starts_with((home.path() / "data").string()));
    EXPECT_EQ(ModelStorage::totalSizeMB(), 0);
    EXPECT_EQ(ModelStorage::localURL("cinemaCLIP"), models / "cinemaCLIP.bin");
    EXPECT_EQ(ModelStorage::localPackageURL("cinemaCLIP"), models / "cinemaCLIP.mlpackage");

    writeFile(models / "a.mlpackage" / "Data" / "deep" / "weights", std::string(3000, 'w'));
    writeFile(models / "a.mlpackage" / ".hidden", std::string(24, 'h'));
    EXPECT_TRUE(ModelStorage::isInstalled("a"));
    EXPECT_EQ(ModelStorage::sizeOnDisk("a"), 3024);
    writeFile(models / "a.bin", std::string(100, 'b'));
    EXPECT_EQ(ModelStorage::sizeOnDisk("a"), 100);  // the file alone
    EXPECT_FALSE(ModelStorage::isInstalled("b"));
    EXPECT_EQ(ModelStorage::sizeOnDisk("b"), 0);
    ModelStorage::deleteModel("a");
    ModelStorage::deleteModel("b");
    EXPECT_FALSE(fs::exists(models / "a.bin"));
    EXPECT_FALSE(fs::exists(models / "a.mlpackage"));

    for (auto [bytes, mebibytes] : {std::pair<int64_t, int64_t>{1'048'575, 0}, {1'048'576, 1}, {4'089'446, 3}}) {
        fs::remove_all(models);
        writeFile(ModelStorage::modelsDirectory() / "x.bin", "");
        fs::resize_file(models / "x.bin", static_cast<uintmax_t>(bytes - 10));
        writeFile(models / "y.mlpackage" / "z", std::string(10, 'z'));
        EXPECT_EQ(ModelStorage::totalSizeMB(), mebibytes) << bytes;
    }
}

TEST_F(ModelStoreTest, DigestCheckMatchesSha256sumInAnyLetterCase) {
    const fs::path file = home / "blob";
    std::string content;
    for (int i = 0; i < 3'000'000; ++i) content += static_cast<char>(i * 7 % 251);
    writeFile(file, content);
    const std::string digest = referenceDigest(file);
    ASSERT_EQ(digest.size(), 64u);
    EXPECT_EQ(ModelStorage::sha256Hex(file), digest);
    std::string upper = digest;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_TRUE(ModelStorage::verifySHA256(file, upper));
    EXPECT_FALSE(ModelStorage::verifySHA256(file, digest + " "));
    EXPECT_FALSE(ModelStorage::verifySHA256(file, digest.substr(0, 63)));
    EXPECT_FALSE(ModelStorage::verifySHA256(home / "missing", digest));
}

TEST_F(ModelStoreTest, DownloadReportsProgressAndReplacesTheEarlierFile) {
    const std::string body(200'000, 'm');
    DownloadServer server({{"/model.bin", {200, body, true, 20'000, 5}},
                            {"/nolength", {200, "abc", false}}});
    const fs::path destination = ModelStorage::localURL("m");
    writeFile(destination, "old");
    ModelDownloader downloader({.allowLoopbackHTTP = true});
    std::vector<double> fractions;
    EXPECT_EQ(downloader.download(server.url("/model.bin"), destination, std::nullopt,
                                  [&](double f) { fractions.push_back(f); }),
              destination);
    EXPECT_EQ(readFile(destination), body);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_GE(fractions.front(), 0.0);
    // Reported while the transfer runs, not only at its end.
    EXPECT_TRUE(std::any_of(fractions.begin(), fractions.end(), [](double f) { return f > 0 && f < 1; }));

    fractions.clear();
    downloader.download(server.url("/nolength"), destination, "", [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(readFile(destination), "abc");
    EXPECT_TRUE(fractions.empty());  // no length announced, no fractions
    EXPECT_FALSE(hasPartialFiles(destination.parent_path()));
}

ModelDownloadError failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const ModelDownloadError& error) {
        return error;
    }
    ADD_FAILURE() << "no ModelDownloadError";
    return ModelDownloadError::invalidURL();
}

TEST_F(ModelStoreTest, FailedDownloadsLeaveTheEarlierFileAndSayWhy) {
    DownloadServer server({{"/gone", {404, "<html>not here</html>"}},
                            {"/broken", {503, "busy"}},
                            {"/model.bin", {200, "payload"}}});
    const fs::path destination = ModelStorage::localURL("m");
    writeFile(destination, "earlier");
    ModelDownloader downloader({.allowLoopbackHTTP = true});
    auto attempt = [&](const std::string& url, std::optional<std::string> digest) {
        return failure([&] { downloader.download(url, destination, digest, {}); });
    };

    auto error = attempt(server.url("/gone"), std::nullopt);
    EXPECT_EQ(error.code(), ModelDownloadError::Code::invalidResponse);
    EXPECT_STREQ(error.what(), "Server returned status 404");
    EXPECT_EQ(error.statusCode(), 404);
    EXPECT_STREQ(attempt(server.url("/broken"), std::nullopt).what(), "Server returned status 503");

    error = attempt(server.url("/model.bin"), std::string(64, '0'));
    EXPECT_EQ(error.code(), ModelDownloadError::Code::checksumMismatch);
    EXPECT_STREQ(error.what(), "Downloaded file failed integrity check");

    error = attempt("http://example.com/model.bin", std::nullopt);  // plain HTTP off the loopback
    EXPECT_STREQ(error.what(), "Invalid download URL");
    EXPECT_STREQ(failure([&] { ModelDownloader().download(server.url("/model.bin"), destination, {}, {}); }).what(),
                 "Invalid download URL");

    // Nothing listens on port 9 of the loopback.
    error = attempt("http://127.0.0.1:9/model.bin", std::nullopt);
    EXPECT_EQ(error.code(), ModelDownloadError::Code::downloadFailed);
    EXPECT_TRUE(std::string(error.what()).starts_with("Download failed: ")) << error.what();

    // A disk that fills while the body is written names the file and the system's reason.
    {
        const testing::FailingWrites full(1, ENOSPC, true);
        error = attempt(server.url("/model.bin"), std::nullopt);
    }
    EXPECT_EQ(error.code(), ModelDownloadError::Code::writeFailed);
    EXPECT_EQ(std::string(error.what()),
              "Could not save file: cannot write " + destination.string() + ": No space left on device");

    EXPECT_EQ(readFile(destination), "earlier");
    EXPECT_FALSE(hasPartialFiles(destination.parent_path()));

    // A matching digest in upper case passes.
    writeFile(home / "expected", "payload");
    std::string digest = referenceDigest(home / "expected");
    std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
    downloader.download(server.url("/model.bin"), destination, digest, {});
    EXPECT_EQ(readFile(destination), "payload");
}

// No server, or one that never answers: the download says which server it could not reach
// and what to check, in the words every feature that talks to a server uses.
TEST_F(ModelStoreTest, ADownloadThatCannotReachItsServerSaysWhatToCheck) {
    const testing::LocalPort refusing(false);
    const testing::LocalPort silent(true);
    const fs::path destination = ModelStorage::localURL("m");
    writeFile(destination, "earlier");
    ModelDownloader downloader({.allowLoopbackHTTP = true, .stallTimeoutSeconds = 1, .totalTimeoutSeconds = 2});
    const std::pair<std::string, std::string> cases[] = {
        {refusing.url("/model.bin"), "Download failed: Could not reach 127.0.0.1 (Couldn't connect to server). "
                                     "Check the network connection, then try again."},
        {silent.url("/model.bin"), "Download failed: Could not reach 127.0.0.1 (Timeout was reached). "
                                   "Check the network connection, then try again."},
    };
    for (const auto& [url, message] : cases) {
        const std::string& from = url;
        const ModelDownloadError error = failure([&] { downloader.download(from, destination, std::nullopt, {}); });
        EXPECT_EQ(error.code(), ModelDownloadError::Code::downloadFailed) << url;
        EXPECT_EQ(error.what(), message) << url;
    }
    EXPECT_EQ(readFile(destination), "earlier");
    EXPECT_FALSE(hasPartialFiles(destination.parent_path()));
}

TEST_F(ModelStoreTest, CancelStopsTheTransferAndKeepsTheEarlierFile) {
    // 100 pieces of 1 kB, 50 ms apart: five seconds unless cancelled.
    DownloadServer server({{"/slow", {200, std::string(100'000, 's'), true, 1000, 50}}});
    const fs::path destination = ModelStorage::localURL("m");
    writeFile(destination, "earlier");
    ModelDownloader downloader({.allowLoopbackHTTP = true});
    std::promise<void> firstProgress;
    bool signalled = false;
    auto running = std::async(std::launch::async, [&] {
        return failure([&] {
            downloader.download(server.url("/slow"), destination, std::nullopt, [&](double) {
                if (!signalled) {
                    signalled = true;
                    firstProgress.set_value();
                }
            });
        });
    });
    ASSERT_EQ(firstProgress.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto cancelledAt = std::chrono::steady_clock::now();
    downloader.cancel();
    const auto error = running.get();
    EXPECT_EQ(error.code(), ModelDownloadError::Code::cancelled);
    EXPECT_STREQ(error.what(), "Download cancelled");
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, std::chrono::seconds(3));
    EXPECT_EQ(readFile(destination), "earlier");
    EXPECT_FALSE(hasPartialFiles(destination.parent_path()));
    downloader.cancel();  // a second cancel, after the download ended, does nothing
    DownloadServer quick({{"/model.bin", {200, "payload"}}});
    downloader.download(quick.url("/model.bin"), destination, std::nullopt, {});
    EXPECT_EQ(readFile(destination), "payload");
    // The server counts a response after its last byte went out, which the client may have read
    // a moment earlier.
    for (int wait = 0; wait < 500 && quick.completedResponses() < 1; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // A cancel before a fresh downloader's first download stops that download as it starts.
    ModelDownloader early({.allowLoopbackHTTP = true});
    early.cancel();
    EXPECT_EQ(failure([&] { early.download(quick.url("/model.bin"), ModelStorage::localURL("e"), std::nullopt, {}); })
                  .code(),
              ModelDownloadError::Code::cancelled);
    EXPECT_FALSE(fs::exists(ModelStorage::localURL("e")));
    EXPECT_EQ(quick.completedResponses(), 1);  // the cancelled download asked for nothing
}

// A catalogue entry; its digest is that of `body` (a well-formed one of no file when none).
ModelInfo entry(const std::string& id, const std::string& url,
                const std::optional<std::string>& body = std::nullopt) {
    ModelInfo info;
    info.id = id;
    info.name = id;
    info.downloadURL = url;
    info.expectedSHA256 = std::string(64, '0');
    if (body) {
        const ScopedTempFolder scratch;
        writeFile(scratch / "body", *body);
        info.expectedSHA256 = referenceDigest(scratch / "body");
    }
    return info;
}

TEST_F(ModelStoreTest, ManagerMovesEntriesThroughTheirStates) {
    DownloadServer server({{"/a", {200, "model a"}},
                            {"/missing", {404, "no"}},
                            {"/slow", {200, std::string(100'000, 's'), true, 1000, 50}}});
    fs::create_directories(ModelStorage::localPackageURL("pkg"));
    ModelManager manager({entry("a", server.url("/a"), "model a"), entry("b", server.url("/missing")),
                          entry("c", server.url("/slow")), entry("bad", "not a url"),
                          entry("pkg", server.url("/a"), "model a")},
                         {.allowLoopbackHTTP = true});
    auto status = [&](const std::string& id) {
        for (const auto& m : manager.models()) {
            if (m.id == id) return m.status;
        }
        return ModelStatus::error("absent");
    };
    EXPECT_EQ(status("a"), ModelStatus::notDownloaded());
    EXPECT_EQ(status("pkg"), ModelStatus::ready());  // a package alone counts as installed
    EXPECT_EQ(manager.localURL("pkg"), ModelStorage::localURL("pkg"));

    std::mutex seenMutex;
    std::vector<ModelStatus> seenA;
    manager.setObserver([&](const std::vector<ModelInfo>& models) {
        std::lock_guard lock(seenMutex);
        seenA.push_back(models[0].status);
    });
    manager.downloadModel("a");
    manager.downloadModel("b");
    manager.downloadModel("nope");
    manager.downloadModel("bad");
    manager.waitForDownloads();
    EXPECT_EQ(status("a"), ModelStatus::ready());
    EXPECT_EQ(readFile(ModelStorage::localURL("a")), "model a");
    EXPECT_EQ(manager.localURL("a"), ModelStorage::localURL("a"));
    EXPECT_EQ(status("b"), ModelStatus::error("Server returned status 404"));
    EXPECT_EQ(manager.localURL("b"), std::nullopt);
    EXPECT_EQ(status("bad"), ModelStatus::error("Invalid download URL"));
    EXPECT_NE(std::find(seenA.begin(), seenA.end(), ModelStatus::downloading(0)), seenA.end());
    EXPECT_EQ(seenA.back(), ModelStatus::ready());

    manager.downloadModel("c");
    EXPECT_EQ(status("c"), ModelStatus::downloading(0));
    EXPECT_EQ(manager.localURL("c"), std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    manager.cancelDownload("c");
    manager.waitForDownloads();
    EXPECT_EQ(status("c"), ModelStatus::error("Download cancelled"));
    EXPECT_FALSE(fs::exists(ModelStorage::localURL("c")));

    manager.deleteModel("a");
    EXPECT_EQ(status("a"), ModelStatus::notDownloaded());
    EXPECT_FALSE(fs::exists(ModelStorage::localURL("a")));
    EXPECT_EQ(manager.localURL("a"), std::nullopt);
}

TEST_F(ModelStoreTest, OnlyAModelOfKnownDigestAndSizeIsKept) {
    const std::string body(100'000, 'm');
    DownloadServer server({{"/model", {200, body}}, {"/unannounced", {200, body, false, 1000, 0}}});
    struct Case {
        const char* name;
        ModelInfo info;
        std::string status;
        int requests;
    };
    ModelInfo unknown = entry("m", server.url("/model"));
    unknown.expectedSHA256.reset();
    ModelInfo malformed = entry("m", server.url("/model"));
    malformed.expectedSHA256 = "not a digest";
    ModelInfo announcedTooLong = entry("m", server.url("/model"), body);
    announcedTooLong.maxBytes = 50'000;
    ModelInfo streamedTooLong = entry("m", server.url("/unannounced"), body);
    streamedTooLong.maxBytes = 50'000;
    ModelInfo fits = entry("m", server.url("/unannounced"), body);
    fits.maxBytes = 100'000;
    const Case cases[] = {
        {"no digest", unknown, "No integrity digest is known for this model; it is not downloaded", 0},
        {"malformed digest", malformed, "No integrity digest is known for this model; it is not downloaded", 0},
        {"other digest", entry("m", server.url("/model")), "Downloaded file failed integrity check", 1},
        {"announced too long", announcedTooLong,
         "Download failed: the file is larger than the 50000 bytes this model can be", 1},
        {"streamed too long", streamedTooLong,
         "Download failed: the file is larger than the 50000 bytes this model can be", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server.begunResponses();
        ModelManager manager({c.info}, {.allowLoopbackHTTP = true});
        manager.downloadModel("m");
        manager.waitForDownloads();
        EXPECT_EQ(manager.models().front().status, ModelStatus::error(c.status));
        EXPECT_FALSE(fs::exists(ModelStorage::localURL("m")));
        EXPECT_FALSE(hasPartialFiles(ModelStorage::modelsDirectory()));
        // Nothing at all is asked of the server for a model that could not be checked. (The
        // server counts a response a moment after its head went out, so only none is exact.)
        if (c.requests == 0) {
            EXPECT_EQ(server.begunResponses(), before);
        }
    }
    ModelManager manager({fits}, {.allowLoopbackHTTP = true});
    manager.downloadModel("m");
    manager.waitForDownloads();
    EXPECT_EQ(manager.models().front().status, ModelStatus::ready());
    EXPECT_EQ(readFile(ModelStorage::localURL("m")), body);
}

TEST_F(ModelStoreTest, ACancelAtAnyMomentStoresNothingAndEndsCancelled) {
    // 200 pieces of 1 kB, 50 ms apart: ten seconds unless cancelled.
    DownloadServer server({{"/slow", {200, std::string(200'000, 's'), true, 1000, 50}}});
    ModelManager manager({entry("m", server.url("/slow"))}, {.allowLoopbackHTTP = true});
    auto status = [&] { return manager.models().front().status; };
    // Cancelled at once (before the download's thread has begun), and after short waits that
    // fall before, during and after the connection is made.
    for (int waitMilliseconds : {0, 0, 0, 0, 0, 1, 2, 5, 10, 30, 80}) {
        manager.downloadModel("m");
        if (waitMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMilliseconds));
        manager.cancelDownload("m");
        manager.waitForDownloads();
        EXPECT_EQ(status(), ModelStatus::error("Download cancelled")) << waitMilliseconds;
        EXPECT_FALSE(fs::exists(ModelStorage::localURL("m"))) << waitMilliseconds;
        EXPECT_EQ(manager.localURL("m"), std::nullopt);
    }
    EXPECT_FALSE(hasPartialFiles(ModelStorage::modelsDirectory()));
    EXPECT_EQ(server.completedResponses(), 0);
}

TEST_F(ModelStoreTest, DestroyingTheManagerStopsItsDownloadsInsteadOfWaitingForThem) {
    // A thousand pieces of 1 kB, 50 ms apart: close to a minute unless stopped.
    DownloadServer server({{"/slow", {200, std::string(1'000'000, 's'), true, 1000, 50}},
                           {"/slower", {200, std::string(1'000'000, 's'), true, 1000, 50}}});
    {
        ModelManager manager({entry("a", server.url("/slow")), entry("b", server.url("/slower"))},
                             {.allowLoopbackHTTP = true});
        manager.downloadModel("a");
        manager.downloadModel("b");
        manager.downloadModel("b");  // a newer download of "b" takes the slot of the first
        // The server answers one request at a time; wait until it is sending one.
        for (int i = 0; i < 1000 && server.begunResponses() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server.begunResponses(), 1);
    }
    // The manager is gone while every transfer was still running: none ran its course.
    EXPECT_EQ(server.completedResponses(), 0);
    EXPECT_FALSE(fs::exists(ModelStorage::localURL("a")));
    EXPECT_FALSE(fs::exists(ModelStorage::localURL("b")));
    EXPECT_FALSE(hasPartialFiles(ModelStorage::modelsDirectory()));
}

TEST(ModelCatalogueTest, StandardEntriesAndBuiltInFeatures) {
    const auto catalogue = ModelManager::standardCatalogue();
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[0].id, "cinemaCLIP");
    EXPECT_EQ(catalogue[0].name, "CinemaCLIP Slate Detector");
    EXPECT_EQ(catalogue[0].size, "~170 MB");
    EXPECT_TRUE(catalogue[0].downloadURL.ends_with("/coreml-clip-base/resolve/main/clip-base.mlpackage.zip"));
    EXPECT_TRUE(catalogue[0].description.starts_with("Experimental \xE2\x80\x94 not active yet."));
    EXPECT_EQ(catalogue[1].id, "demucs");
    EXPECT_EQ(catalogue[1].size, "~80 MB");
    EXPECT_TRUE(catalogue[1].downloadURL.starts_with("https://"));
    for (const auto& m : catalogue) {
        EXPECT_FALSE(m.isWired);
        EXPECT_FALSE(m.expectedSHA256);  // not published: the entries are not downloaded
        EXPECT_GT(m.maxBytes, 0u);
        EXPECT_TRUE(ModelDownloader().acceptsURL(m.downloadURL));
    }
    const auto& features = ModelManager::builtInFeatureList();
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(features[2].name, "FCP Audio Enhancers");
    EXPECT_EQ(features[2].description, "Voice Isolation, Loudness via FCPXML");
}

}  // namespace
}  // namespace korvel
