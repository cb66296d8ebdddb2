#include "core/services/scan/scan_result_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/services/scan/scan_threads.h"
#include "support/scoped_temp_folder.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

std::string readAll(const fs::path& file) { return testing::readText(file); }

void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

ScanReplay sampleReplay() {
    ScanReplay replay;
    replay.record(ScanProgress::idle);
    replay.record({"Probing audio files", 1, 3});
    replay.record({"Probing audio files", 3, 3});
    replay.record({"Matching by timecode", 0, 0});
    replay.record(ScanProgress::idle);
    replay.warnings.push_back({"/day/sound/T01.WAV", "recording cut short: it holds 1.0 s"});
    replay.warnings.push_back({"/day/a\nb", std::string("bytes \0 and \xff", 13)});
    return replay;
}

class ScanResultStoreTest : public ::testing::Test {
  protected:
    // Stores `result` under `key` as the command line does, piece by piece.
    bool keep(const std::string& key, const std::string& result, const std::string& name = "n") {
        auto writer = store_.write(name, key, sampleReplay());
        for (size_t at = 0; at < result.size(); at += 1000)
            writer.append(std::string_view(result).substr(at, 1000));
        return writer.commit();
    }
    // What a found result copies into a file.
    std::string copied(const StoredScanResult& found) {
        const fs::path out = folder_ / "out";
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        found.copyResultTo(fd);
        ::close(fd);
        return readAll(out);
    }
    fs::path kept(const std::string& name = "n") const {
        return folder_ / "results" / (name + ".scan");
    }

    testing::ScopedTempFolder folder_;
    ScanResultStore store_{folder_ / "results"};
};

TEST_F(ScanResultStoreTest, AResultIsFoundUnderItsKeyOnlyWithItsStepsAndWarnings) {
    std::string result;
    std::mt19937 random(7);
    for (int i = 0; i < 300000; ++i) result += static_cast<char>(random());
    const std::string key = std::string("key\0with bytes", 14) + std::string(5000, 'k');
    ASSERT_TRUE(keep(key, result));

    const auto found = store_.find("n", key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->resultBytes(), result.size());
    EXPECT_EQ(copied(*found), result);
    const ScanReplay expected = sampleReplay();
    EXPECT_EQ(found->replay().progress, expected.progress);
    ASSERT_EQ(found->replay().warnings.size(), expected.warnings.size());
    for (size_t i = 0; i < expected.warnings.size(); ++i) {
        EXPECT_EQ(found->replay().warnings[i].path, expected.warnings[i].path);
        EXPECT_EQ(found->replay().warnings[i].message, expected.warnings[i].message);
    }
    // The steps kept are each phase's last, in order.
    ASSERT_EQ(expected.progress.size(), 4u);
    EXPECT_EQ(expected.progress[1], (ScanProgress{"Probing audio files", 3, 3}));

    // Any other key, or name, finds nothing.
    std::string changed = key;
    changed[20] ^= 1;
    for (const std::string& other :
         {changed, key.substr(0, key.size() - 1), key + "k", std::string()})
        EXPECT_FALSE(store_.find("n", other));
    EXPECT_FALSE(store_.find("m", key));
}

TEST_F(ScanResultStoreTest, AnEmptyResultAndOneCopiedIntoAPipeArriveWhole) {
    ASSERT_TRUE(keep("empty", ""));
    const auto empty = store_.find("n", "empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(copied(*empty), "");

    const std::string result(200000, 'r');
    ASSERT_TRUE(keep("k", result, "p"));
    const auto found = store_.find("p", "k");
    ASSERT_TRUE(found);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::string read;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            read.append(buffer, static_cast<size_t>(got));
    });
    found->copyResultTo(pipe[1]);
    ::close(pipe[1]);
    reader.join();
    ::close(pipe[0]);
    EXPECT_EQ(read, result);
}

TEST_F(ScanResultStoreTest, AnOutputThatTakesNothingIsAnErrorWithItsReason) {
    ASSERT_TRUE(keep("k", std::string(10000, 'r')));
    const auto found = store_.find("n", "k");
    ASSERT_TRUE(found);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    try {
        found->copyResultTo(full);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cannot write the result: No space left on device");
    }
    ::close(full);
}

// A FIFO, a link (to a FIFO or to a whole result) or a folder where a kept result belongs is
// passed over at once and named, never waited on.
TEST_F(ScanResultStoreTest, AFifoOrALinkWhereAResultBelongsIsPassedOverAtOnce) {
    const std::string key = "the key";
    ASSERT_TRUE(keep(key, "the result text", "whole"));
    const fs::path fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* place;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(kept().c_str(), 0600), 0); }, "a FIFO"},
        {"link to a FIFO", [&] { fs::create_symlink(fifo, kept()); }, "a symbolic link"},
        {"link to a whole result", [&] { fs::create_symlink(kept("whole"), kept()); },
         "a symbolic link"},
        {"folder", [&] { fs::create_directory(kept()); }, "a folder"},
    };
    for (const Case& c : cases) {
        fs::remove_all(kept());
        c.make();
        std::promise<bool> answer;
        std::future<bool> answered = answer.get_future();
        std::thread finding([&] { answer.set_value(store_.find("n", key).has_value()); });
        if (answered.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << c.place << ": blocked";
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            const int direct = ::open(kept().c_str(), O_WRONLY | O_NONBLOCK);
            if (direct >= 0) ::close(direct);
        }
        finding.join();
        EXPECT_FALSE(answered.get()) << c.place;
        const std::vector<ScanWarning> named = store_.takePassedOver();
        ASSERT_EQ(named.size(), 1u) << c.place;
        EXPECT_EQ(named[0].path, kept());
        EXPECT_NE(named[0].message.find(c.reason), std::string::npos) << named[0].message;
        EXPECT_TRUE(store_.takePassedOver().empty());
    }
}

// A kept result cut short in place after it was found fails its copy with a reason; nothing
// ends the process.
TEST_F(ScanResultStoreTest, AResultTruncatedAfterItWasFoundFailsItsCopyWithAReason) {
    const std::string key = "the key";
    ASSERT_TRUE(keep(key, std::string(200000, 'r')));
    const auto found = store_.find("n", key);
    ASSERT_TRUE(found);
    ASSERT_EQ(::truncate(kept().c_str(), 100), 0);
    EXPECT_THROW(copied(*found), std::runtime_error);
}

TEST_F(ScanResultStoreTest, DamagedCutShortOrForeignFilesAnswerNothing) {
    const std::string key = "the key";
    ASSERT_TRUE(keep(key, "the result text"));
    const std::string whole = readAll(kept());
    ASSERT_TRUE(store_.find("n", key));

    // Cut at every length, and every byte of the header, key and replay changed.
    for (size_t size = 0; size < whole.size(); ++size) {
        writeAll(kept(), whole.substr(0, size));
        EXPECT_FALSE(store_.find("n", key)) << "cut to " << size;
    }
    // The header (a line and four numbers) and the key: any byte changed finds nothing.
    const size_t replayAt = std::string("KorvelSync scan result\n").size() + 4 * 8 + key.size();
    for (size_t at = 0; at < replayAt; ++at) {
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        writeAll(kept(), damaged);
        EXPECT_FALSE(store_.find("n", key)) << "byte " << at;
    }
    writeAll(kept(), whole + "more");
    EXPECT_FALSE(store_.find("n", key));
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string garbage(random() % 400, '\0');
        for (char& c : garbage) c = static_cast<char>(random());
        writeAll(kept(), garbage);
        EXPECT_FALSE(store_.find("n", key));
    }
    fs::remove(kept());
    fs::create_directory(kept());
    EXPECT_FALSE(store_.find("n", key));
}

TEST_F(ScanResultStoreTest, AWriterNotCommittedLeavesNothingAndTheMostRecentAreKept) {
    {
        auto writer = store_.write("gone", "k", ScanReplay{});
        writer.append("half a result");
    }
    EXPECT_FALSE(store_.find("gone", "k"));
    EXPECT_TRUE(fs::is_empty(folder_ / "results"));

    for (size_t i = 0; i < ScanResultStore::kKept + 3; ++i) {
        ASSERT_TRUE(keep("k", "result " + std::to_string(i), "set" + std::to_string(i)));
        // Times apart, so that the order of writing is the order of their times.
        fs::last_write_time(
            kept("set" + std::to_string(i)),
            fs::file_time_type::clock::now() - std::chrono::minutes(60 - static_cast<int>(i)));
    }
    ASSERT_TRUE(keep("k", "the last", "last"));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "results")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, ScanResultStore::kKept);
    EXPECT_TRUE(store_.find("last", "k"));
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(store_.find("set" + std::to_string(i), "k"));
    EXPECT_TRUE(store_.find("set" + std::to_string(ScanResultStore::kKept + 2), "k"));
}

TEST(ScanResultKeyTest, PartsAreKeptApartAndNamesFollowTheFolders) {
    ScanResultKey a, b;
    a.addText("ab");
    a.addText("c");
    b.addText("a");
    b.addText("bc");
    EXPECT_NE(a.bytes(), b.bytes());
    ScanResultKey paths, texts;
    const std::vector<fs::path> list = {"/a", "/b"};
    paths.addPaths(list);
    texts.addPaths(std::vector<fs::path>{"/a/b"});
    EXPECT_NE(paths.bytes(), texts.bytes());
    EXPECT_EQ(ScanResultStore::nameFor("x").size(), 16u);
    EXPECT_EQ(ScanResultStore::nameFor("x"), ScanResultStore::nameFor("x"));
    EXPECT_NE(ScanResultStore::nameFor("x"), ScanResultStore::nameFor("y"));
}

// The states read on a pool's threads are those read one by one on this thread, and they change
// with every change of a file a rescan must not miss.
TEST(FileStatesTest, StatesOnThePoolAreThePlainOnesAndFollowEveryChange) {
    testing::ScopedTempFolder folder;
    std::vector<fs::path> files;
    for (int f = 0; f < 5; ++f) fs::create_directory(folder / ("f" + std::to_string(f)));
    for (int i = 0; i < 700; ++i) {
        files.push_back(folder / ("f" + std::to_string(i % 5)) / ("file" + std::to_string(i)));
        if (i != 333) writeAll(files.back(), std::to_string(i));  // one file missing
    }
    const std::string plain = FileStatesReading(files).take();  // no pool: one by one
    ScanThreadPool pool;
    setScanThreadPool(&pool);
    const std::string pooled = FileStatesReading(files).take();
    {
        // Ended before it is taken: nothing is left running.
        FileStatesReading abandoned(files);
    }
    setScanThreadPool(nullptr);
    EXPECT_EQ(pooled, plain);
    EXPECT_EQ(plain.size(), 699u * 7 * 8 + 8);

    const fs::path& file = files[10];
    const auto changedBy = [&](const auto& change) {
        const std::string before = FileStatesReading(std::span(&file, 1)).take();
        change();
        return FileStatesReading(std::span(&file, 1)).take() != before;
    };
    EXPECT_FALSE(changedBy([] {}));
    EXPECT_TRUE(changedBy([&] { writeAll(file, "other"); }));  // size and times
    EXPECT_TRUE(changedBy([&] {
        const auto time = fs::last_write_time(file);
        writeAll(file, "same!");  // the same size, its old modification time put back
        fs::last_write_time(file, time);
    }));
    EXPECT_TRUE(changedBy([&] {
        writeAll(folder / "copy", readAll(file));
        fs::rename(folder / "copy", file);  // replaced by another file
    }));
    EXPECT_TRUE(changedBy([&] { fs::remove(file); }));
}

}  // namespace
}  // namespace korvel
