#include "core/services/scan/scan_result_writer.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/json_file.h"
#include "core/services/scan/scan_threads.h"
#include "models/record_json_text_writer.h"

namespace korvel {
namespace {

// A result formatted on the calling thread reaches the sink in pieces about this large; one
// formatted side by side, a chunk of records at a time.
constexpr size_t kPieceBytes = 256 * 1024;

// Records are formatted on several threads, a chunk of them at a time, and written in their
// order as each chunk is ready, while the next ones are formatted: formatting is most of a large
// scan's result, and each record's text depends on that record alone. Workers keep at most a
// window of chunks ahead of the writer, so a large result is never held whole. A small result is
// formatted on the calling thread.
//
// The window is sized to the result. Every byte of text in flight is memory the process touches
// for the first time, and on a virtual machine each fresh page costs tens of microseconds: a
// result of a thousand records, held whole in chunks of 64, faulted in some 450 pages more than
// in chunks of 16 with 24 ahead. Smaller chunks and a shorter window keep a small result to a
// few hundred kilobytes in flight; a large one keeps the large chunks, as every chunk handed
// over costs the writing thread a wake-up (and the command line runs a large scan on huge
// pages, where fresh memory costs little).
constexpr size_t kResultChunkRecords = 64;  // the most records of a chunk
constexpr size_t kResultFewestChunkRecords = 16;
constexpr size_t kResultChunksPerResult = 64;  // chunks a result is cut into, when it can be
constexpr size_t kResultChunksAhead = 96;      // the window at the largest chunks
// A thread for every 256 records: each thread started costs a few hundred microseconds of
// kernel time (its stack, its allocator's arena, and on a virtual machine the others' address
// translations flushed with each mapping it makes). A thousand records formatted on three
// threads instead of seven are out as soon, for a sixth less of the run's CPU time.
constexpr size_t kResultRecordsPerThread = 256;
constexpr size_t kResultMaxThreads = 8;
// From this many recordings on, each recording's text is kept for its wild track (see
// writeScanResult): the size from which results are cut into the largest chunks.
constexpr size_t kResultKeepsTextsFrom = kResultChunksPerResult * kResultChunkRecords;

size_t resultThreadCount(size_t records) {
    const size_t cores = std::max<size_t>(std::thread::hardware_concurrency(), 1);
    return std::clamp<size_t>(records / kResultRecordsPerThread, 1,
                              std::min(cores, kResultMaxThreads));
}

// How many records a chunk holds, and how many chunks the workers may hold ahead of the writer,
// for a result of `records` formatted on `threads` threads: the window shrinks with the chunks
// (16 records a chunk, 24 ahead at a thousand records), but always leaves every worker two.
struct ResultWindow {
    size_t chunkRecords;
    size_t chunksAhead;
};

ResultWindow resultWindow(size_t records, size_t threads) {
    const size_t chunkRecords = std::clamp(records / kResultChunksPerResult,
                                           kResultFewestChunkRecords, kResultChunkRecords);
    const size_t chunksAhead =
        std::max(kResultChunksAhead * chunkRecords / kResultChunkRecords, 2 * threads);
    return {chunkRecords, chunksAhead};
}

// The threads that format a result's lists side by side: the program's pool where it keeps one,
// else threads started for the first list that needs them and kept for the next. The recordings
// and their wild tracks are two lists of the same length, and each thread started costs the run
// its stack, its arena and a few hundred microseconds of kernel time. A job runs on as many of
// the threads as it asks for; the others wait for the next one.
class ResultWorkers {
  public:
    ResultWorkers() = default;
    ResultWorkers(const ResultWorkers&) = delete;
    ResultWorkers& operator=(const ResultWorkers&) = delete;

    // Runs `job` on `count` threads at once, starting those not there yet. Each call is followed
    // by finish() before the next, also when this one throws.
    void start(size_t count, std::function<void()> job) {
        job_.emplace(scanThreadPoolOr(own_).run(count, std::move(job)));
    }

    // Returns once every thread of the job has returned from it.
    void finish() {
        if (job_) job_->finish();
        job_.reset();
    }

  private:
    std::optional<ScanThreadPool> own_;  // first: its threads end after the job is finished
    std::optional<ScanThreadPool::Job> job_;
};

class ResultText {
  public:
    explicit ResultText(const std::function<void(std::string_view)>& sink) : sink_(sink) {}

    // One member of the top-level object: an array of records, each appended by
    // `appendRecord(out, record, index)` as it stands in the array, kRecordIndent spaces in.
    // `appendRecord` is called from several threads at once, each record once.
    template <typename Records, typename AppendRecord>
    void array(std::string_view key, const Records& records, bool last,
               AppendRecord&& appendRecord) {
        out_ += "  \"";
        out_ += key;
        out_ += "\": ";
        if (records.empty()) {
            out_ += "[]";
        } else {
            out_ += "[\n";
            // The records from `begin` to `end` with the separators before them.
            const auto format = [&](std::string& into, size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) {
                    into += i == 0 ? "    " : ",\n    ";
                    appendRecord(into, records[i], i);
                }
            };
            const size_t threads = resultThreadCount(records.size());
            if (threads == 1) {
                // Passed on record by record, as each piece stays below its size.
                for (size_t i = 0; i < records.size(); ++i) {
                    const size_t before = out_.size();
                    format(out_, i, i + 1);
                    if (i == 0) {
                        // Room for the records at the first one's size, up to a piece: grown by
                        // doubling, the text would be copied over and over, into fresh memory.
                        const size_t each = out_.size() - before;
                        out_.reserve(std::min(out_.size() + each * (records.size() - 1) / 8 * 9,
                                              kPieceBytes + 2 * each));
                    }
                    if (out_.size() >= kPieceBytes) pass();
                }
            } else {
                formatSideBySide(records.size(), threads, format);
            }
            out_ += "\n  ]";
        }
        out_ += last ? "\n" : ",\n";
    }

    void raw(std::string_view text) { out_ += text; }

    void pass() {
        if (out_.empty()) return;
        sink_(out_);
        out_.clear();
    }

  private:
    // Workers take chunks in turn and format them; this thread passes the chunks on in order.
    // The first failure in the array's order is the one the records meet in turn: it stops the
    // workers and is thrown here once the chunks before it are out.
    template <typename Format>
    void formatSideBySide(size_t records, size_t threads, const Format& format) {
        const ResultWindow window = resultWindow(records, threads);
        const size_t chunkRecords = window.chunkRecords;
        const size_t chunksAhead = window.chunksAhead;
        const size_t chunks = (records + chunkRecords - 1) / chunkRecords;
        struct Chunk {
            std::string text;
            std::exception_ptr failure;
            bool ready = false;
        };
        std::vector<Chunk> done(chunks);
        std::mutex mutex;
        std::condition_variable readyChanged, passedChanged;
        size_t nextChunk = 0;  // the next chunk a worker takes
        size_t passed = 0;     // chunks this thread has passed on
        size_t waiting = 0;    // workers waiting for room ahead
        bool stop = false;
        // Takes the next chunk and formats it: `lock` is held on entry and again on return.
        const auto formatNext = [&](std::unique_lock<std::mutex>& lock) {
            const size_t c = nextChunk++;
            std::string text;
            if (!spare_.empty()) {
                text = std::move(spare_.back());
                spare_.pop_back();
            }
            lock.unlock();
            std::exception_ptr failure;
            try {
                const size_t begin = c * chunkRecords;
                format(text, begin, std::min(records, begin + chunkRecords));
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            done[c].text = std::move(text);
            done[c].failure = failure;
            done[c].ready = true;
            if (failure) stop = true;
            if (c == passed || failure) readyChanged.notify_one();
        };
        const auto work = [&] {
            std::unique_lock lock(mutex);
            while (true) {
                const auto mayGoOn = [&] {
                    return stop || nextChunk == chunks || nextChunk < passed + chunksAhead;
                };
                if (!mayGoOn()) {
                    ++waiting;
                    passedChanged.wait(lock, mayGoOn);
                    --waiting;
                }
                if (stop || nextChunk == chunks) return;
                formatNext(lock);
            }
        };
        // Stopped and done with this list before the chunks go, also when passing a piece on
        // throws.
        struct StopWorkers {
            std::mutex& mutex;
            bool& stop;
            std::condition_variable& passedChanged;
            ResultWorkers& workers;
            ~StopWorkers() {
                {
                    std::lock_guard lock(mutex);
                    stop = true;
                }
                passedChanged.notify_all();
                workers.finish();
            }
        } stopWorkers{mutex, stop, passedChanged, workers_};
        // This thread passes the text on, and formats a chunk whenever the next one to pass is
        // not ready: one core fewer for the workers.
        workers_.start(std::max<size_t>(threads - 1, 1), [&work] { work(); });
        std::string text;
        while (passed < chunks) {
            bool wake = false;
            {
                std::unique_lock lock(mutex);
                // The text passed on last keeps its room for a chunk to come.
                if (text.capacity() > 0) {
                    text.clear();
                    spare_.push_back(std::move(text));
                }
                // Waiting for the next chunk, this thread formats one itself where it may.
                while (!done[passed].ready) {
                    if (!stop && nextChunk < chunks && nextChunk < passed + chunksAhead) {
                        formatNext(lock);
                    } else {
                        readyChanged.wait(lock);
                    }
                }
                if (done[passed].failure) std::rethrow_exception(done[passed].failure);
                text = std::move(done[passed].text);
                ++passed;
                wake = waiting > 0;
            }
            if (wake) passedChanged.notify_one();  // one chunk more may be formatted
            // Each chunk is passed on as it stands, after what came before the array.
            if (out_.empty()) {
                out_.swap(text);
            } else {
                out_ += text;
            }
            pass();
        }
    }

    const std::function<void(std::string_view)>& sink_;
    std::string out_;
    // Texts of chunks passed on, emptied, for the workers to format into again: a large result
    // is not formatted into fresh memory chunk after chunk.
    std::vector<std::string> spare_;
    // Last, so that its threads are joined before the rest goes.
    ResultWorkers workers_;
};

constexpr unsigned int kRecordIndent = 4;

// A record formatted straight into the result.
void appendRecord(std::string& out, const nlohmann::json& value) {
    appendPrettyJson(out, value, kRecordIndent);
}

void appendRecord(std::string& out, const MediaAsset& asset) {
    appendMediaAssetJson(out, asset, kRecordIndent);
}

}  // namespace

void writeScanResult(const ScanOutcome& outcome,
                     const std::function<void(std::string_view)>& sink) {
    ResultText result(sink);
    const std::vector<SyncGroup> noGroups;
    const std::vector<WildTrack> noWildTracks;
    const auto& groups = outcome.matches ? outcome.matches->groups : noGroups;
    const auto& wildTracks = outcome.matches ? outcome.matches->wildTracks : noWildTracks;

    // The text of each recording that is a wild track, kept from its "audios" entry in a large
    // result: formatting it again would cost a sixth more instructions (160 million at ten
    // thousand records). A smaller result formats it again: holding every recording's text until
    // the wild tracks come cost a thousand records some 300 page faults more, against 15 million
    // instructions. The scan makes the wild tracks of the recordings in their order, so each
    // track's entry is found walking on from the last one found; a track found nowhere ahead (a
    // result put together otherwise) has its recording formatted again, and after a few of
    // those the walk stops.
    const std::vector<MediaAsset>& audios = outcome.result.audioAssets;
    const bool reusesTexts = audios.size() >= kResultKeepsTextsFrom;
    std::vector<std::string> keptText(reusesTexts ? audios.size() : 0);
    std::vector<char> keepsText(reusesTexts ? audios.size() : 0, 0);
    constexpr size_t noEntry = std::numeric_limits<size_t>::max();
    std::vector<size_t> trackEntry(wildTracks.size(), noEntry);
    if (reusesTexts) {
        constexpr size_t kMostMisses = 16;
        size_t next = 0, misses = 0;
        for (size_t t = 0; t < wildTracks.size() && misses < kMostMisses; ++t) {
            const Uuid& id = wildTracks[t].audio().id();
            size_t entry = next;
            while (entry < audios.size() && audios[entry].id() != id) ++entry;
            if (entry == audios.size()) {
                ++misses;
                continue;
            }
            trackEntry[t] = entry;
            keepsText[entry] = 1;
            next = entry + 1;
        }
    }

    result.raw("{\n");
    result.array("audios", audios, false,
                 [&](std::string& out, const MediaAsset& asset, size_t index) {
                     const size_t start = out.size();
                     appendRecord(out, asset);
                     // Formatted once: the wild track of this recording holds the same text.
                     if (reusesTexts && keepsText[index]) keptText[index] = out.substr(start);
                 });
    result.array("groups", groups, false, [](std::string& out, const SyncGroup& group, size_t) {
        appendRecord(out, group.toJson());
    });
    result.array(
        "videos", outcome.result.videoAssets, false,
        [](std::string& out, const MediaAsset& asset, size_t) { appendRecord(out, asset); });
    result.array("wildTracks", wildTracks, true,
                 [&](std::string& out, const WildTrack& track, size_t index) {
                     const size_t entry = trackEntry[index];
                     appendWildTrackJson(out, track, kRecordIndent,
                                         entry == noEntry ? std::string_view() : keptText[entry]);
                 });
    result.raw("}\n");
    result.pass();
}

}  // namespace korvel
