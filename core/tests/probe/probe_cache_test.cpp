#include "core/services/probe/probe_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <atomic>
#include <iterator>
#include <limits>
#include <mutex>
#include <random>
#include <span>
#include <sstream>
#include <thread>
#include <vector>

#include "core/platform/json_file.h"
#include "core/services/scan/scan_threads.h"
#include "services/probe/probe_cache_text.h"
#include "support/scoped_temp_folder.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

class ProbeCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        media_ = folder_ / "A001.wav";
        write(media_, "0123456789");
    }

    static void write(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static void shiftModificationTime(const fs::path& file, std::chrono::milliseconds by) {
        fs::last_write_time(file, fs::last_write_time(file) + by);
    }
    MediaAsset recording(std::optional<uint64_t> timeReference = 48000) const {
        MediaAsset asset(Uuid::random(), media_, AssetKind::audio);
        asset.bextTimeReference = timeReference;
        asset.durationSeconds = 1.5;
        asset.contentCreatedDate = dateFromReferenceSeconds(567950400);
        return asset;
    }
    fs::path cacheFile() const { return folder_ / "cache" / "probe-cache.json"; }

    testing::ScopedTempFolder folder_;
    fs::path media_;
};

TEST_F(ProbeCacheTest, HitReturnsStoredAssetWhileFileIsUnchanged) {
    ProbeCache cache(cacheFile());
    const MediaAsset stored = recording();
    cache.store(stored);
    const auto hit = cache.lookup(media_);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id(), stored.id());
    EXPECT_EQ(hit->durationSeconds, 1.5);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_FALSE(cache.lookup(folder_ / "other.wav"));
}

// A scan leaves out its own read of the file when one has begun: a cache tells whether one has,
// also while another thread reads it.
TEST_F(ProbeCacheTest, TellsWhetherALoadHasBegun) {
    {
        ProbeCache writer(cacheFile());
        writer.store(recording());
    }
    ProbeCache cache(cacheFile());
    EXPECT_FALSE(cache.loadStarted());
    std::thread reader([&] { cache.load(); });
    reader.join();
    EXPECT_TRUE(cache.loadStarted());
    EXPECT_EQ(cache.count(), 1u);
    // A lookup reads the file itself when nothing did before it.
    ProbeCache unread(cacheFile());
    EXPECT_TRUE(unread.lookup(media_, LtcSettings{}));
    EXPECT_TRUE(unread.loadStarted());
}

// A result kept between scans names the cache file its files were answered from: the cache
// gives the state of the file it read while it holds just that file's entries.
TEST_F(ProbeCacheTest, GivesTheStateOfTheFileReadWhileItHoldsJustThatFile) {
    EXPECT_FALSE(ProbeCache(cacheFile()).loadedFileState());  // before a load
    {
        ProbeCache none(cacheFile());
        none.load();
        EXPECT_FALSE(none.loadedFileState());  // no file
    }
    {
        ProbeCache writer(cacheFile());
        writer.store(recording());
    }
    const auto onDisk = fileStateOf(cacheFile());
    ASSERT_TRUE(onDisk);
    {
        ProbeCache cache(cacheFile());
        cache.load();
        EXPECT_EQ(cache.loadedFileState(), onDisk);
        EXPECT_TRUE(cache.lookup(media_));  // answered: still the file's entries
        EXPECT_FALSE(cache.lookup(folder_ / "none.wav"));
        EXPECT_EQ(cache.loadedFileState(), onDisk);
        cache.store(recording());
        EXPECT_FALSE(cache.loadedFileState());  // one entry more than the file's
    }
    // An entry dropped when it does not decode.
    write(cacheFile(), "{\"" + media_.string() + "\":{\"asset\":7}}");
    {
        ProbeCache cache(cacheFile());
        cache.load();
        EXPECT_TRUE(cache.loadedFileState());
        EXPECT_FALSE(cache.lookup(media_));
        EXPECT_FALSE(cache.loadedFileState());
    }
    // A damaged file, set aside.
    write(cacheFile(), "not a cache");
    ProbeCache damaged(cacheFile());
    damaged.load();
    EXPECT_FALSE(damaged.loadedFileState());
}

// The states the answers were checked against, for a result kept under them: only files
// answered from an entry, and only once asked to keep them.
TEST_F(ProbeCacheTest, KeepsTheStatesItsAnswersWereCheckedAgainst) {
    const fs::path other = folder_ / "B001.wav";
    write(other, "abc");
    {
        ProbeCache writer(cacheFile());
        writer.store(recording());
        MediaAsset second(Uuid::random(), other, AssetKind::audio);
        second.bextTimeReference = 1;
        writer.store(second);
    }
    ProbeCache cache(cacheFile());
    const std::vector<fs::path> both = {media_, other};
    EXPECT_TRUE(cache.lookup(media_));
    EXPECT_FALSE(cache.answeredStates(std::span(&media_, 1)));  // not kept before
    cache.keepAnsweredStates();
    const auto answers = cache.lookup(both, [] { return LtcSettings{}; });
    ASSERT_TRUE(answers[0] && answers[1]);
    const auto states = cache.answeredStates(both);
    ASSERT_TRUE(states);
    EXPECT_EQ(states->at(0), fileStateOf(media_));
    EXPECT_EQ(states->at(1), fileStateOf(other));
    // A file answered no more (changed) keeps none; one never looked up has none.
    write(other, "abcdef");
    EXPECT_FALSE(cache.lookup(other));
    EXPECT_FALSE(cache.answeredStates(both));
    EXPECT_TRUE(cache.answeredStates(std::span(&media_, 1)));
    const fs::path never = folder_ / "C001.wav";
    EXPECT_FALSE(cache.answeredStates(std::span(&never, 1)));
}

// The file's times, to the nanosecond, to be put back after a change (as `touch -r`, `cp -p`
// and `rsync -t` do).
struct Times {
    struct timespec accessed {};
    struct timespec modified {};
};
Times timesOf(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return {info.st_atim, info.st_mtim};
}
void putBack(const fs::path& file, const Times& times) {
    const struct timespec both[2] = {times.accessed, times.modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), both, 0), 0);
}

// Only the very file the entry was stored for, unchanged since, is a hit: a change whose size
// and dates are put back, a file swapped for another of the same size and a rewrite within the
// same second are each seen, and so is a touch that changed nothing but the date.
TEST_F(ProbeCacheTest, AnyChangeOfTheFileIsAMissWhateverItsSizeAndDates) {
    struct Case {
        const char* change;
        std::function<void(const fs::path&)> apply;
        bool hit;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, true},
        {"content rewritten, size and times put back",
         [](const fs::path& file) {
             const Times before = timesOf(file);
             write(file, "9876543210");
             putBack(file, before);
         },
         false},
        {"copied over with its times kept (cp -p)",
         [this](const fs::path& file) {
             const fs::path corrected = folder_ / "corrected.wav";
             write(corrected, "ABCDEFGHIJ");
             putBack(corrected, timesOf(file));
             fs::copy_file(corrected, file, fs::copy_options::overwrite_existing);
             putBack(file, timesOf(corrected));
         },
         false},
        {"swapped for another file of the same size and times",
         [this](const fs::path& file) {
             const fs::path other = folder_ / "other.wav";
             write(other, "abcdefghij");
             putBack(other, timesOf(file));
             fs::rename(other, file);
         },
         false},
        {"rewritten at once, within the same second",
         [](const fs::path& file) { write(file, "0123456789"); }, false},
        {"grown, times put back",
         [](const fs::path& file) {
             const Times before = timesOf(file);
             write(file, "0123456789AB");
             putBack(file, before);
         },
         false},
        {"date moved by half a second",
         [](const fs::path& file) { shiftModificationTime(file, std::chrono::milliseconds(500)); },
         false},
        {"date moved by a second",
         [](const fs::path& file) { shiftModificationTime(file, std::chrono::milliseconds(1000)); },
         false},
    };
    for (const Case& c : cases) {
        write(media_, "0123456789");
        ProbeCache cache(cacheFile());
        cache.store(recording());
        c.apply(media_);
        EXPECT_EQ(cache.lookup(media_).has_value(), c.hit) << c.change;
        cache.flush();
        // And the next run, reading the file, sees the same.
        EXPECT_EQ(ProbeCache(cacheFile()).lookup(media_).has_value(), c.hit) << c.change;
        cache.clear();
    }
}

// Dates in a file's metadata are read in the local time zone: after a change of zone every
// entry is probed again, and back in the old zone the old entries answer again.
TEST_F(ProbeCacheTest, AChangeOfTimeZoneIsAMiss) {
    const testing::ScopedEnvironment utc("TZ", "UTC0");
    {
        ProbeCache cache(cacheFile());
        cache.store(recording());
        ASSERT_TRUE(cache.lookup(media_));
    }
    for (const char* zone : {"JST-9", "CET-1CEST,M3.5.0,M10.5.0/3", "UTC+0", "XYZ0"}) {
        const testing::ScopedEnvironment other("TZ", zone);
        EXPECT_FALSE(ProbeCache(cacheFile()).lookup(media_)) << zone;
    }
    EXPECT_TRUE(ProbeCache(cacheFile()).lookup(media_));
}

// A cache file written before entries carried the file's identity, or with part of it missing,
// is not trusted: its entries are probed again.
TEST_F(ProbeCacheTest, EntriesWithoutTheFilesIdentityOrZoneAreMisses) {
    {
        ProbeCache cache(cacheFile());
        cache.store(recording());
    }
    const nlohmann::json written = readJsonFile(cacheFile());
    const nlohmann::json& entry = written.at(media_.string());
    for (const char* key : {"device", "inode", "modifiedSeconds", "modifiedNanoseconds",
                            "changedSeconds", "changedNanoseconds", "timeZone"})
        ASSERT_TRUE(entry.contains(key)) << key;
    const std::vector<std::vector<std::string>> removals = {
        {"device", "inode", "modifiedSeconds", "modifiedNanoseconds", "changedSeconds",
         "changedNanoseconds", "timeZone"},
        {"inode"},
        {"changedNanoseconds"},
        {"timeZone"}};
    for (const auto& keys : removals) {
        nlohmann::json older = written;
        for (const std::string& key : keys) older[media_.string()].erase(key);
        writeJsonFileAtomically(cacheFile(), older, JsonStyle::compact);
        EXPECT_FALSE(ProbeCache(cacheFile()).lookup(media_)) << keys.front();
    }
    nlohmann::json otherInode = written;
    otherInode[media_.string()]["inode"] = entry.at("inode").get<int64_t>() + 1;
    writeJsonFileAtomically(cacheFile(), otherInode, JsonStyle::compact);
    EXPECT_FALSE(ProbeCache(cacheFile()).lookup(media_));
    writeJsonFileAtomically(cacheFile(), written, JsonStyle::compact);
    EXPECT_TRUE(ProbeCache(cacheFile()).lookup(media_));
}

// Runs `body` on a thread of its own; a body that has not ended within the limit fails the test,
// and a writer is opened on `fifo` so that a read waiting for one ends.
void finishesWithin(std::chrono::seconds limit, const fs::path& fifo,
                    const std::function<void()>& body) {
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread runner([&] {
        body();
        done.set_value();
    });
    if (ended.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on " << fifo;
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    runner.join();
}

// Something other than a regular file where the cache file belongs (a FIFO, a link to one, a
// folder) is passed over with a reason, unread: nothing waits for a writer, and the cache works
// for the run. Its lock file may be a FIFO too.
TEST_F(ProbeCacheTest, AFifoOrALinkWhereTheFileBelongsIsPassedOverWithoutWaiting) {
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* place;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(cacheFile().c_str(), 0600), 0); }, "a FIFO"},
        {"link to a FIFO", [&] { fs::create_symlink(fifo, cacheFile()); }, "a symbolic link"},
        {"folder", [&] { fs::create_directory(cacheFile()); }, "a folder"},
        {"FIFO as the lock file",
         [&] {
             fs::path lock = cacheFile();
             lock += ".lock";
             ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        fs::remove_all(cacheFile().parent_path());
        fs::create_directories(cacheFile().parent_path());
        c.make();
        finishesWithin(std::chrono::seconds(20), fs::is_fifo(cacheFile()) ? cacheFile() : fifo, [&] {
            ProbeCache cache(cacheFile());
            EXPECT_FALSE(cache.lookup(media_)) << c.place;
            const std::optional<std::string> reason = cache.takePassedOverReason();
            if (c.reason != nullptr) {
                ASSERT_TRUE(reason) << c.place;
                EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
            } else {
                EXPECT_FALSE(reason) << *reason;
            }
            EXPECT_FALSE(cache.takePassedOverReason());
            cache.store(recording());
            EXPECT_TRUE(cache.lookup(media_)) << c.place;
            cache.flush();
        });
    }
}

// The file read is held in memory: truncated or rewritten in place by another process after it
// was read, the cache still answers from what it read, and nothing ends the process.
TEST_F(ProbeCacheTest, AFileTruncatedInPlaceAfterItWasReadChangesNothingRead) {
    std::vector<fs::path> files;
    {
        ProbeCache cache(cacheFile());
        for (int i = 0; i < 200; ++i) {
            files.push_back(folder_ / ("R" + std::to_string(i) + ".wav"));
            write(files.back(), std::to_string(i));
            MediaAsset asset(Uuid::random(), files.back(), AssetKind::audio);
            asset.durationSeconds = i;
            cache.store(asset);
        }
    }
    for (const char* replacement : {"", "{", "{\"x\":1}"}) {
        ProbeCache cache(cacheFile());
        cache.load();
        {
            std::ofstream inPlace(cacheFile(), std::ios::binary | std::ios::trunc);
            inPlace << replacement;
        }
        for (size_t i = 0; i < files.size(); ++i) {
            const auto hit = cache.lookup(files[i]);
            ASSERT_TRUE(hit) << i;
            EXPECT_EQ(hit->durationSeconds, static_cast<double>(i));
        }
        // Written back whole by this cache, for the next replacement.
        cache.store(MediaAsset(Uuid::random(), media_, AssetKind::audio));
        cache.flush();
    }
}

// A cache read again and again while another thread truncates and rewrites it in place never
// ends the process.
TEST_F(ProbeCacheTest, ReadsWhileAnotherTruncatesTheFileInPlaceEndWell) {
    {
        ProbeCache cache(cacheFile());
        for (int i = 0; i < 300; ++i) {
            const fs::path file = folder_ / ("R" + std::to_string(i) + ".wav");
            write(file, std::to_string(i));
            cache.store(MediaAsset(Uuid::random(), file, AssetKind::audio));
        }
    }
    std::ifstream in(cacheFile(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::atomic<bool> stop{false};
    std::thread truncating([&] {
        for (size_t round = 0; !stop; ++round) {
            const int fd = ::open(cacheFile().c_str(), O_WRONLY);
            if (fd < 0) continue;
            if (round % 2 == 0) {
                EXPECT_EQ(::ftruncate(fd, 0), 0);
            } else {
                EXPECT_EQ(::write(fd, whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
            }
            ::close(fd);
        }
    });
    const fs::path probe = folder_ / "R7.wav";
    for (int i = 0; i < 300; ++i) {
        ProbeCache cache(cacheFile());
        cache.load();
        std::this_thread::yield();
        (void)cache.lookup(probe);
        (void)cache.count();
        (void)cache.takeSetAsideFile();
    }
    stop = true;
    truncating.join();
}

TEST_F(ProbeCacheTest, DeletedFileIsAMissThoughItsEntryStays) {
    ProbeCache cache(cacheFile());
    cache.store(recording());
    fs::remove(media_);
    EXPECT_FALSE(cache.lookup(media_));
    EXPECT_EQ(cache.count(), 1u);
}

TEST_F(ProbeCacheTest, FileSurvivesARestartWithIdentifiersAndDates) {
    const MediaAsset stored = recording();
    {
        ProbeCache cache(cacheFile());
        cache.store(stored);
    }  // pending changes are written when the cache goes away
    ASSERT_TRUE(fs::exists(cacheFile()));
    const nlohmann::json onDisk = readJsonFile(cacheFile());
    const auto& entry = onDisk.at(media_.string());
    EXPECT_TRUE(entry.at("modificationDate").is_number());
    EXPECT_EQ(entry.at("asset").at("contentCreatedDate"), 567950400.0);

    ProbeCache reopened(cacheFile());
    const auto hit = reopened.lookup(media_);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id(), stored.id());
    EXPECT_EQ(hit->contentCreatedDate, stored.contentCreatedDate);
    EXPECT_GT(reopened.sizeBytes(), 0);
}


// An entry stored by an older probe (one written before entries carried the probe's version,
// or of a lower version) may hold what the probe now reads differently: it is a miss, and the
// asset stored for it in its place is a hit from then on.
TEST_F(ProbeCacheTest, EntriesOfAnOlderProbeAreMissesAndTheirReplacementsHits) {
    write(folder_ / "B.wav", "b");
    const MediaAsset older = recording();
    MediaAsset current(Uuid::random(), folder_ / "B.wav", AssetKind::audio);
    {
        ProbeCache cache(cacheFile());
        cache.store(older);
        cache.store(current);
    }
    nlohmann::json onDisk = readJsonFile(cacheFile());
    ASSERT_EQ(onDisk.at(media_.string()).at("probeVersion"), ProbeCache::probeVersion);
    for (const nlohmann::json& version : {nlohmann::json(), nlohmann::json(ProbeCache::probeVersion - 1)}) {
        if (version.is_null())
            onDisk[media_.string()].erase("probeVersion");
        else
            onDisk[media_.string()]["probeVersion"] = version;
        writeJsonFileAtomically(cacheFile(), onDisk, JsonStyle::compact);
        ProbeCache cache(cacheFile());
        EXPECT_FALSE(cache.lookup(media_)) << version;
        EXPECT_EQ(cache.lookup(folder_ / "B.wav")->id(), current.id());
    }
    const MediaAsset probedAgain = recording();
    {
        ProbeCache cache(cacheFile());
        cache.store(probedAgain);
    }
    EXPECT_EQ(ProbeCache(cacheFile()).lookup(media_)->id(), probedAgain.id());
}
TEST_F(ProbeCacheTest, WritesByItselfAfterTheDelay) {
    ProbeCache cache(cacheFile(), std::chrono::milliseconds(10));
    cache.store(recording());
    for (int i = 0; i < 500 && !fs::exists(cacheFile()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::exists(cacheFile()));
}

// Where the program keeps a pool of the scan's threads, the thread that writes the file by
// itself runs their start work first, as the probe's workers do, once however many writes it
// makes; without a pool it runs none.
TEST_F(ProbeCacheTest, WriterThreadRunsTheScanThreadStartOnceWhereThreadsArePooled) {
    static std::mutex mutex;
    static std::vector<std::thread::id> started;
    for (const bool pooled : {true, false}) {
        SCOPED_TRACE(pooled);
        fs::remove(cacheFile());
        ScanThreadPool pool;
        if (pooled) setScanThreadPool(&pool);
        {
            std::lock_guard lock(mutex);
            started.clear();
        }
        setScanThreadStart([] {
            std::lock_guard lock(mutex);
            started.push_back(std::this_thread::get_id());
        });
        {
            ProbeCache cache(cacheFile(), std::chrono::milliseconds(1));
            for (int write = 0; write < 2; ++write) {
                const auto before = fs::exists(cacheFile()) ? fs::last_write_time(cacheFile())
                                                            : fs::file_time_type::min();
                MediaAsset asset = recording();
                asset.durationSeconds = 2.0 + write;
                cache.store(asset);
                for (int i = 0; i < 500 && (!fs::exists(cacheFile()) ||
                                            fs::last_write_time(cacheFile()) == before);
                     ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                EXPECT_TRUE(fs::exists(cacheFile()));
            }
        }
        setScanThreadStart(nullptr);
        setScanThreadPool(nullptr);
        std::lock_guard lock(mutex);
        EXPECT_EQ(started.size(), pooled ? 1u : 0u);
        EXPECT_EQ(std::count(started.begin(), started.end(), std::this_thread::get_id()), 0);
        EXPECT_EQ(ProbeCache(cacheFile()).lookup(media_)->durationSeconds, 3.0);
    }
}

// A file that is not one JSON object, or that nests without bound, is damaged: it is set aside
// (reported once), the cache starts empty, and the next write holds only the new entry.
TEST_F(ProbeCacheTest, DamagedFileIsSetAsideAndReplaced) {
    const std::vector<std::string> damaged = {
        "{\"/x.wav\": {\"asset\": 12",                               // cut short
        "[1, 2]",                                                       // not an object
        "{\"/x.wav\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
        "{\"/x.wav\": {\"asset\": " + std::string(100000, '{'),         // deep and cut short
        "{\"/x.wav\": 1} trailing",
        "",  // empty: read rather than mapped
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.substr(0, 40));
        fs::create_directories(cacheFile().parent_path());
        write(cacheFile(), text);
        ProbeCache cache(cacheFile());
        EXPECT_EQ(cache.count(), 0u);
        fs::path aside = cacheFile();
        aside += ".damaged";
        EXPECT_EQ(cache.takeSetAsideFile(), aside);
        EXPECT_FALSE(cache.takeSetAsideFile());  // reported once
        std::ifstream in(aside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        cache.store(recording());
        cache.flush();
        const nlohmann::json onDisk = readJsonFile(cacheFile());
        EXPECT_EQ(onDisk.size(), 1u);
        EXPECT_TRUE(onDisk.contains(media_.string()));
        fs::remove(cacheFile());
    }
}

TEST_F(ProbeCacheTest, EntryThatJsonCannotHoldDoesNotBlockTheOthers) {
    write(folder_ / "B002.wav", "abc");
    ProbeCache cache(cacheFile());
    MediaAsset broken = recording();
    broken.durationSeconds = std::numeric_limits<double>::infinity();
    cache.store(broken);
    MediaAsset fine(Uuid::random(), folder_ / "B002.wav", AssetKind::audio);
    cache.store(fine);
    cache.flush();
    const auto reopened = ProbeCache(cacheFile()).lookup(folder_ / "B002.wav");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->id(), fine.id());
}

// An entry that does not decode is dropped on its own: the others are still hits with their
// identifiers, and the next write leaves the bad ones out.
TEST_F(ProbeCacheTest, EntryThatDoesNotDecodeIsDroppedAndTheOthersKept) {
    write(folder_ / "B.wav", "b");
    const MediaAsset good = recording();
    {
        ProbeCache cache(cacheFile());
        cache.store(good);
    }
    nlohmann::json onDisk = readJsonFile(cacheFile());
    const nlohmann::json asset = onDisk.at(media_.string()).at("asset");
    onDisk[(folder_ / "B.wav").string()] = {{"asset", asset}};  // a key missing
    onDisk["/wrong-type.wav"] = {{"asset", asset}, {"modificationDate", "soon"}, {"fileSize", 1}};
    onDisk["/not-an-object.wav"] = 12;
    onDisk["/nested.wav"] = {{"asset", {{"id", {1, {2, {3}}}}}}};
    writeJsonFileAtomically(cacheFile(), onDisk, JsonStyle::compact);
    {
        ProbeCache cache(cacheFile());
        // Several files at once answer as one by one, in their order.
        const std::vector<fs::path> several = {folder_ / "B.wav", "/not-an-object.wav", media_,
                                               folder_ / "missing.wav", "/nested.wav"};
        const auto answers = cache.lookup(several, [] { return LtcSettings{}; });
        ASSERT_EQ(answers.size(), several.size());
        for (size_t i = 0; i < several.size(); ++i)
            EXPECT_EQ(answers[i].has_value(), several[i] == media_) << several[i];
        EXPECT_EQ(answers[2]->id(), good.id());
        const auto hit = cache.lookup(media_);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->id(), good.id());
        EXPECT_FALSE(cache.lookup(folder_ / "B.wav"));
        EXPECT_FALSE(cache.takeSetAsideFile());
        write(folder_ / "C.wav", "c");
        cache.store(MediaAsset(Uuid::random(), folder_ / "C.wav", AssetKind::audio));
    }
    const nlohmann::json rewritten = readJsonFile(cacheFile());
    EXPECT_EQ(rewritten.size(), 2u);
    EXPECT_TRUE(rewritten.contains(media_.string()));
    EXPECT_TRUE(rewritten.contains((folder_ / "C.wav").string()));
    EXPECT_EQ(ProbeCache(cacheFile()).lookup(media_)->id(), good.id());
}

// Entries are written back as the text they were read as, whatever its layout.
TEST_F(ProbeCacheTest, UnchangedEntriesKeepTheirText) {
    write(folder_ / "B.wav", "b");
    const MediaAsset good = recording();
    {
        ProbeCache cache(cacheFile());
        cache.store(good);
    }
    const nlohmann::json onDisk = readJsonFile(cacheFile());
    const std::string key = nlohmann::json(media_.string()).dump();
    const std::string pretty = onDisk.at(media_.string()).dump(4);
    write(cacheFile(), "{\n " + key + " :\n" + pretty + "\n}\n");
    {
        ProbeCache cache(cacheFile());
        cache.store(MediaAsset(Uuid::random(), folder_ / "B.wav", AssetKind::audio));
    }
    std::ifstream in(cacheFile(), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find(pretty), std::string::npos);
    EXPECT_EQ(ProbeCache(cacheFile()).lookup(media_)->id(), good.id());
}

TEST_F(ProbeCacheTest, ClearEmptiesMapAndDeletesFile) {
    ProbeCache cache(cacheFile());
    cache.store(recording());
    cache.flush();
    ASSERT_TRUE(fs::exists(cacheFile()));
    cache.clear();
    EXPECT_FALSE(fs::exists(cacheFile()));
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.sizeBytes(), 0);
}

TEST_F(ProbeCacheTest, LinkedPathHasItsOwnEntry) {
    ProbeCache cache(cacheFile());
    cache.store(recording());
    fs::create_symlink(media_, folder_ / "link.wav");
    EXPECT_FALSE(cache.lookup(folder_ / "link.wav"));
}

// A recording without a time reference gets its timecode from LTC, so the LTC settings it was
// probed under are part of its entry; other recordings do not depend on them.
TEST_F(ProbeCacheTest, LtcSettingsDecideHitsOfRecordingsThatDependOnThem) {
    struct Case {
        std::optional<uint64_t> timeReference;
        LtcSettings stored, looked;
        bool hit;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {false, 0}, {false, 0}, true},
        {std::nullopt, {false, 0}, {false, 3}, true},  // off: the channel plays no part
        {std::nullopt, {false, 0}, {true, 0}, false},
        {std::nullopt, {true, 1}, {true, 1}, true},
        {std::nullopt, {true, 1}, {true, 2}, false},
        {std::nullopt, {true, 1}, {false, 1}, false},
        {48000, {false, 0}, {true, 2}, true},
    };
    for (const Case& c : cases) {
        ProbeCache cache(cacheFile());
        cache.store(recording(c.timeReference), c.stored);
        cache.flush();
        EXPECT_EQ(cache.lookup(media_, c.looked).has_value(), c.hit);
        // The settings survive a restart. They are asked for only when the recording depends
        // on them.
        int asked = 0;
        const auto looked = [&] {
            ++asked;
            return c.looked;
        };
        EXPECT_EQ(ProbeCache(cacheFile()).lookup(std::span(&media_, 1), looked).front().has_value(),
                  c.hit);
        EXPECT_EQ(asked, c.timeReference ? 0 : 1);
        cache.clear();
    }
}

// Names that are not UTF-8 keep an entry of their own, across a restart too: JSON cannot hold
// their bytes, so an entry keyed by the replaced text would collide with a real U+FFFD name.
TEST_F(ProbeCacheTest, EveryPathKeepsItsOwnEntryWhateverItsBytes) {
    const std::vector<std::string> names = {"take\xFF.wav", "take\xEF\xBF\xBD.wav", "take\xFE.wav",
                                            "Szene \xE4.wav", "plain.wav"};
    std::vector<MediaAsset> stored;
    {
        ProbeCache cache(cacheFile());
        for (const std::string& name : names) {
            write(folder_ / name, name);
            stored.emplace_back(Uuid::random(), folder_ / name, AssetKind::audio);
            cache.store(stored.back());
        }
    }
    ProbeCache reopened(cacheFile());
    EXPECT_EQ(reopened.count(), names.size());
    for (const MediaAsset& asset : stored) {
        const auto hit = reopened.lookup(asset.url());
        ASSERT_TRUE(hit) << asset.url();
        EXPECT_EQ(hit->id(), asset.id()) << asset.url();
        EXPECT_EQ(hit->url(), asset.url());
    }
}

// Files looked up many at once are each read by their name in their folder; the answers are the
// ones each file gets looked up alone by its whole path, on random days of files in several
// folders, some changed, grown, removed or made folders, and folders replaced by links to others
// or removed, after the cache was read from its file.
TEST_F(ProbeCacheTest, LookupsOfManyFilesAnswerAsLookupsOfEachFile) {
    std::mt19937 random(20261215);
    for (int day = 0; day < 4; ++day) {
        const fs::path root = folder_ / ("day" + std::to_string(day));
        std::vector<fs::path> files;
        {
            ProbeCache cache(cacheFile());
            cache.clear();
            for (int f = 0; f < 6; ++f) {
                fs::create_directories(root / ("F" + std::to_string(f)));
                for (int i = 0; i < 8; ++i) {
                    const fs::path file =
                        root / ("F" + std::to_string(f)) / ("T" + std::to_string(i) + ".wav");
                    write(file, std::string(10 + random() % 5, 'x'));
                    cache.store(MediaAsset(Uuid::random(), file, AssetKind::audio));
                    files.push_back(file);
                }
            }
            files.push_back(root / "F0" / "never stored.wav");
            write(files.back(), "x");
            files.push_back(root / "no folder" / "A.wav");
        }
        for (const fs::path& file : files) {
            if (!fs::is_regular_file(file)) continue;
            const auto change = random() % 8;
            if (change == 0) write(file, "grown by some bytes");
            if (change == 1) shiftModificationTime(file, std::chrono::seconds(3));
            if (change == 2 || change == 3) fs::remove(file);
            if (change == 3) fs::create_directory(file);
        }
        // One folder gone, one a link to another folder with the same names.
        fs::remove_all(root / "F4");
        fs::remove_all(root / "F5");
        fs::create_directory_symlink(root / "F1", root / "F5");
        std::shuffle(files.begin() + files.size() / 2, files.end(), random);

        ProbeCache cache(cacheFile());
        // Every stored path has its entry still, whatever became of its file; the two never
        // stored have none.
        EXPECT_EQ(cache.entriesAmong(files), files.size() - 2);
        std::vector<std::optional<MediaAsset>> alone;
        for (const fs::path& file : files) alone.push_back(cache.lookup(file));
        for (size_t batch : {size_t{1}, size_t{5}, size_t{16}, files.size()}) {
            for (size_t begin = 0; begin < files.size(); begin += batch) {
                const size_t end = std::min(files.size(), begin + batch);
                const auto many = cache.lookup(std::span(files).subspan(begin, end - begin),
                                               [] { return LtcSettings{}; });
                ASSERT_EQ(many.size(), end - begin);
                for (size_t i = begin; i < end; ++i) {
                    ASSERT_EQ(many[i - begin].has_value(), alone[i].has_value()) << files[i];
                    if (alone[i]) {
                        EXPECT_EQ(many[i - begin]->id(), alone[i]->id()) << files[i];
                    }
                }
            }
        }
        size_t hits = 0;
        for (const auto& asset : alone) hits += asset.has_value();
        EXPECT_GT(hits, 0u);
        EXPECT_LT(hits, files.size());
    }
}

// Caches of several processes on one file: each write lays its changes over what is on disk.
TEST_F(ProbeCacheTest, CachesSharingAFileKeepEachOthersEntries) {
    write(folder_ / "B.wav", "b");
    ProbeCache first(cacheFile());
    ProbeCache second(cacheFile());
    EXPECT_EQ(second.count(), 0u);  // both have read the (missing) file
    const MediaAsset a = recording();
    const MediaAsset b(Uuid::random(), folder_ / "B.wav", AssetKind::audio);
    first.store(a);
    second.store(b);
    first.flush();
    second.flush();
    ProbeCache reopened(cacheFile());
    EXPECT_EQ(reopened.count(), 2u);
    EXPECT_EQ(reopened.lookup(a.url())->id(), a.id());
    EXPECT_EQ(reopened.lookup(b.url())->id(), b.id());
}

TEST_F(ProbeCacheTest, FourWritersAtOnceLoseNothing) {
    constexpr int kWriters = 4, kFilesEach = 250;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            ProbeCache cache(cacheFile(), std::chrono::milliseconds(1));
            for (int i = 0; i < kFilesEach; ++i) {
                const fs::path file =
                    folder_ / ("W" + std::to_string(w) + "_" + std::to_string(i) + ".wav");
                write(file, "x");
                cache.store(MediaAsset(Uuid::random(), file, AssetKind::audio));
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(ProbeCache(cacheFile()).count(), static_cast<size_t>(kWriters * kFilesEach));
}

// A cache holds on to the file's text as it read it (its entries are decoded from that text when
// first looked up) while another process's write replaces the file, and its own next write lays
// its changes over the new file.
TEST_F(ProbeCacheTest, TextReadStaysAsReadWhileAnotherWriteReplacesTheFile) {
    write(folder_ / "B.wav", "b");
    write(folder_ / "C.wav", "c");
    const MediaAsset a = recording();
    const MediaAsset b(Uuid::random(), folder_ / "B.wav", AssetKind::audio);
    {
        ProbeCache first(cacheFile());
        first.store(a);
        first.store(b);
    }
    ProbeCache reader(cacheFile());
    reader.load();  // the text read, no entry decoded yet
    MediaAsset changed = recording();
    changed.durationSeconds = 9.0;
    const MediaAsset c(Uuid::random(), folder_ / "C.wav", AssetKind::audio);
    {
        ProbeCache other(cacheFile());
        other.store(changed);
        other.store(c);
        // The new text, written beside the file and renamed over it, is longer than the old.
        other.flush();
    }
    const auto readA = reader.lookup(a.url());
    ASSERT_TRUE(readA);
    EXPECT_EQ(readA->id(), a.id());
    EXPECT_EQ(readA->durationSeconds, 1.5);
    ASSERT_TRUE(reader.lookup(b.url()));
    EXPECT_EQ(reader.lookup(b.url())->id(), b.id());
    EXPECT_FALSE(reader.lookup(c.url()));  // not in the text it read
    write(folder_ / "D.wav", "d");
    const MediaAsset d(Uuid::random(), folder_ / "D.wav", AssetKind::audio);
    reader.store(d);
    reader.flush();
    ProbeCache reopened(cacheFile());
    EXPECT_EQ(reopened.count(), 4u);
    EXPECT_EQ(reopened.lookup(a.url())->id(), changed.id());
    EXPECT_EQ(reopened.lookup(c.url())->id(), c.id());
    EXPECT_EQ(reopened.lookup(d.url())->id(), d.id());
}

// A cache file removed from outside (caches cleared) is written again whole.
TEST_F(ProbeCacheTest, RemovedFileIsWrittenAgainWithTheWholeMap) {
    write(folder_ / "B.wav", "b");
    ProbeCache cache(cacheFile());
    cache.store(recording());
    cache.flush();
    fs::remove(cacheFile());
    cache.store(MediaAsset(Uuid::random(), folder_ / "B.wav", AssetKind::audio));
    cache.flush();
    EXPECT_EQ(ProbeCache(cacheFile()).count(), 2u);
}

TEST_F(ProbeCacheTest, OnlyBroadcastWaveWithoutTimeReferenceDependsOnLtc) {
    MediaAsset wav(Uuid::random(), "/a/take.WAV", AssetKind::audio);
    EXPECT_TRUE(ProbeCache::dependsOnLtcSettings(wav));
    wav.bextTimeReference = 1;
    EXPECT_FALSE(ProbeCache::dependsOnLtcSettings(wav));
    EXPECT_FALSE(
        ProbeCache::dependsOnLtcSettings(MediaAsset(Uuid::random(), "/a/t.aif", AssetKind::audio)));
    EXPECT_FALSE(
        ProbeCache::dependsOnLtcSettings(MediaAsset(Uuid::random(), "/a/c.mov", AssetKind::video)));
}

// ---- The split of the file's text ------------------------------------------------------------
// The compact split reads the form this cache writes many bytes at a time; the general split
// follows any JSON object byte by byte. Whatever the text, the compact split either declines or
// finds the very entries (the same bytes of the same text) the general one finds.

std::string describeSplit(const std::optional<std::vector<ProbeCacheRawEntry>>& entries,
                          std::string_view text) {
    if (!entries) return "none";
    std::ostringstream out;
    for (const ProbeCacheRawEntry& entry : *entries)
        out << '[' << (entry.key.data() - text.data()) << '+' << entry.key.size() << ' '
            << (entry.value.data() - text.data()) << '+' << entry.value.size() << ']';
    return out.str();
}

// The compact split agrees with the general one wherever it answers; returns whether it did.
bool compactAgrees(std::string_view text, bool& answered) {
    const auto general = splitProbeCacheTextGeneral(text);
    const auto compact = splitProbeCacheTextCompact(text);
    answered = compact.has_value();
    const bool agrees = !compact || describeSplit(compact, text) == describeSplit(general, text);
    EXPECT_TRUE(agrees) << "text: " << text << "\ncompact: " << describeSplit(compact, text)
                        << "\ngeneral: " << describeSplit(general, text);
    EXPECT_EQ(describeSplit(splitProbeCacheText(text), text), describeSplit(general, text));
    return agrees;
}

TEST(ProbeCacheTextTest, CompactSplitReadsTheWrittenFormAndDeclinesTheRest) {
    const std::string deep = R"({"k":)" + std::string(33, '{') + std::string(33, '}') + "}";
    const std::string deepest = R"({"k":)" + std::string(32, '{') + std::string(32, '}') + "}";
    struct Case {
        std::string text;
        bool compact;  // whether the compact split answers
        int entries;   // as the general split finds them; -1 for none
    };
    const Case cases[] = {
        {R"({"a":{"x":1},"b":{"y":[1,{"z":"}]{["}]}})"
         "\n",
         true, 2},
        {R"({"a":{}})", true, 1},
        {R"({"{[k]}":{"s":"a\"b"}})", false, 1},  // an escape
        {R"({"a\\":{}})", false, 1},              // an escaped backslash
        {R"({"a":{x\}})", false, 1},              // a backslash outside strings
        {R"({})", false, 0},                      // no entries
        {R"({ "a":{}})", false, 1},               // space between tokens
        {R"({"a": {}})", false, 1},
        {R"({"a":{} })", false, 1},
        {R"({"a":{}} x)", false, -1},  // text after the object
        {R"({"a":{}}{})", false, -1},
        {R"({"a":{}}  )"
         "\r\n\t",
         true, 1},                 // space after it
        {R"({"a":1})", false, 1},  // a value not an object
        {R"({"a":[1]})", false, 1},
        {R"({"a":"{"})", false, 1},
        {R"({"a":{]})", true, 1},                // a bracket closes a brace
        {R"({"a":{"b":{}},"c":{})", false, -1},  // never closed
        {R"({"a":{"b":"})", false, -1},          // a string never closed
        {R"({"a":{}}})", false, -1},             // closed twice
        {R"({"a":{}"b":{}})", false, -1},        // no comma
        {R"({"a":{},"b":{},})", false, -1},      // a comma before the end
        {R"({"a":{},,"b":{}})", false, -1},
        {R"({"a"{}})", false, -1},  // no colon
        {R"({"a":{},"b"x:{}})", false, -1},
        {R"({"a":{},"b","c":{}})", false, -1},
        {R"({"a":{},b:{}})", false, -1},  // a key not a string
        {R"({"a":{}]")", false, -1},
        {R"(["a",{}])", false, -1},  // not an object
        {deepest, true, 1},          // nesting as deep as allowed
        {deep, false, -1},           // and deeper
        {"", false, -1},
        {"{", false, -1},
        {R"({")", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool answered = false;
        compactAgrees(c.text, answered);
        EXPECT_EQ(answered, c.compact);
        const auto general = splitProbeCacheTextGeneral(c.text);
        EXPECT_EQ(general ? static_cast<int>(general->size()) : -1, c.entries);
    }
}

// Random texts in the written form, with entries long and short across the blocks the compact
// split reads, then the same texts with bytes changed, taken out or put in.
TEST(ProbeCacheTextTest, CompactSplitFindsWhatTheGeneralSplitFinds) {
    std::mt19937 random(20261217);
    const std::string alphabet = "ab/.{}[]\":,0 ";
    const auto pick = [&](std::string_view from) { return from[random() % from.size()]; };
    const auto string = [&] {
        std::string text = "\"";
        for (unsigned n = random() % 12; n > 0; --n) {
            text += pick("ab/.{}[]:, 0");
        }
        return text + '"';
    };
    std::function<std::string(int)> value = [&](int depth) -> std::string {
        switch (depth > 3 ? random() % 3 : random() % 5) {
            case 0:
                return string();
            case 1:
                return std::to_string(random() % 100000);
            case 2:
                return "true";
            case 3: {
                std::string text = "[";
                for (unsigned n = random() % 4; n > 0; --n)
                    text += (text.size() > 1 ? "," : "") + value(depth + 1);
                return text + "]";
            }
            default: {
                std::string text = "{";
                for (unsigned n = random() % 5; n > 0; --n)
                    text += (text.size() > 1 ? "," : "") + string() + ":" + value(depth + 1);
                return text + "}";
            }
        }
    };
    int answeredWhole = 0, answeredChanged = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = "{";
        for (unsigned n = 1 + random() % 6; n > 0; --n) {
            std::string entry = value(1);
            if (entry.front() != '{') entry = "{\"v\":" + entry + "}";
            text += (text.size() > 1 ? "," : "") + string() + ":" + entry;
        }
        text += random() % 2 ? "}\n" : "}";
        bool answered = false;
        ASSERT_TRUE(compactAgrees(text, answered)) << round;
        EXPECT_TRUE(answered) << text;
        answeredWhole += answered;
        for (int change = 0; change < 4; ++change) {
            std::string changed = text;
            const size_t at = random() % changed.size();
            switch (random() % 3) {
                case 0:
                    changed[at] = pick(alphabet);
                    break;
                case 1:
                    changed.erase(at, 1 + random() % 3);
                    break;
                default:
                    changed.insert(at, 1, pick(alphabet + "\\"));
            }
            ASSERT_TRUE(compactAgrees(changed, answered)) << round;
            answeredChanged += answered;
        }
    }
    EXPECT_EQ(answeredWhole, 3000);
    EXPECT_GT(answeredChanged, 1000);  // many changed texts still in the form: compared above
}

// The file a cache writes is in the form the compact split reads.
TEST_F(ProbeCacheTest, WrittenFileIsInTheCompactForm) {
    {
        ProbeCache cache(cacheFile());
        for (int i = 0; i < 40; ++i) {
            const fs::path file = folder_ / ("take " + std::to_string(i) + " {[x]}.wav");
            write(file, std::string(10 + i, 'x'));
            MediaAsset asset(Uuid::random(), file, AssetKind::audio);
            asset.durationSeconds = 1.5 + i;
            cache.store(asset, LtcSettings{i % 2 == 0, i % 3});
        }
    }
    const std::string text = testing::readText(cacheFile());
    bool answered = false;
    EXPECT_TRUE(compactAgrees(text, answered));
    EXPECT_TRUE(answered);
    const auto entries = splitProbeCacheTextCompact(text);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 40u);
    EXPECT_EQ(ProbeCache(cacheFile()).count(), 40u);
}

}  // namespace
}  // namespace korvel
