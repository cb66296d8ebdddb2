#include "core/services/probe/media_probe_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "core/platform/system_log.h"
#include "core/platform/timecode.h"
#include "core/platform/user_defaults.h"
#include "core/platform/uuid.h"
#include "core/services/probe/camera_frame_rate_metadata.h"
#include "core/services/probe/ltc_decoder.h"
#include "core/services/probe/quicktime_timecode_reader.h"
#include "core/services/scan/scan_threads.h"
#include "core/utilities/timecode_utils.h"
#include "platform/ffmpeg_library.h"
#include "services/probe/media_extension.h"

namespace fs = std::filesystem;

namespace korvel {
namespace {

constexpr double kFallbackSampleRate = 48000;

// Runs one step of a probe; a step that fails leaves its fields empty and the probe goes on.
template <typename Step>
void attempt(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

void applyContainer(const ContainerProperties& props, MediaAsset& asset) {
    asset.durationSeconds = props.durationSeconds;
    asset.width = props.width;
    asset.height = props.height;
    if (props.nominalFrameRate && *props.nominalFrameRate > 0) {
        asset.frameRate = props.nominalFrameRate;
        // The average of a clip of varying frame rate is no capture rate: taken for one, it
        // would make the clip look slowed or sped up against its timecode.
        if (!props.variableFrameRate) asset.sensorFrameRate = props.nominalFrameRate;
    }
    if (props.videoCodecFourCC) asset.videoCodecFourCC = fourCCToString(*props.videoCodecFourCC);
    asset.channelCount = props.channelCount;
    asset.sampleRate = props.sampleRate;
}

// The sample rate a time reference counts in; 48 kHz when the file names none usable.
double sampleRateForTimeReference(const MediaAsset& asset) {
    const double rate = asset.sampleRate.value_or(kFallbackSampleRate);
    return rate > 0 && std::isfinite(rate) ? rate : kFallbackSampleRate;
}

// Start timecode from the bext time reference, at the iXML timecode rate, else the rate of the
// file's picture, else 24 fps; the label travels with its rate and numbering.
void startFromTimeReference(uint64_t timeReference, std::optional<TimecodeRate> rate,
                            MediaAsset& asset) {
    if (!rate && asset.frameRate) rate = TimecodeUtils::frameRate(*asset.frameRate);
    if (!rate) rate = TimecodeRate::fps24;
    asset.startTimecode = StartTimecode{
        TimecodeUtils::bextToTC(timeReference, sampleRateForTimeReference(asset), *rate), *rate};
}

// Start timecode from linear timecode on one channel. The first whole frame may lie anywhere in
// the first two seconds: the file starts that long before the frame's timecode. That start is
// kept exactly (to the sample) for matching, and labelled with the frame in progress at it, at
// the iXML rate when the file names one, else the rate and drop bit measured from the signal.
void startFromLinearTimecode(const fs::path& url, const LtcSettings& ltc,
                             std::optional<TimecodeRate> ixmlRate, MediaAsset& asset) {
    const int channel = static_cast<int>(std::clamp<int64_t>(ltc.channelIndex, -1, 1 << 20));
    const auto first = LTCDecoder::decodeFirstFrame(url, channel);
    if (!first) return;
    const TimecodeRate rate =
        ixmlRate
            ? *ixmlRate
            : TimecodeUtils::frameRate(first->frameRate.value_or(TimecodeUtils::defaultFrameRate))
                  .withDropFrame(first->dropFrame);
    const auto frame = Timecode::parse(first->tc, rate);
    if (!frame) return;
    // Placed to the sample: the frame's position rounded to the nearest sample, so that a
    // file that starts on a frame boundary is labelled with that frame.
    double start =
        frame->realTimeSeconds() -
        Timecode::secondsOfSamples(static_cast<uint64_t>(std::max<int64_t>(first->atSample, 0)),
                                   first->sampleRate);
    // A frame just after midnight: the file started the day before.
    if (start < 0) start += rate.secondsPerDay();
    asset.startTimecode = StartTimecode::of(Timecode::fromSeconds(start, rate), start);
}

void readBroadcastWave(const fs::path& url, const WaveProbe& wave, const LtcSettings& ltc,
                       MediaAsset& asset) {
    const IXMLReadAll& chunks = wave.chunks;
    asset.ixmlData = chunks.ixml;
    // A file the container layer could not open may still have a readable format chunk.
    if (chunks.format && chunks.format->sampleRate > 0 && chunks.format->channelCount > 0) {
        if (!asset.sampleRate) asset.sampleRate = chunks.format->sampleRate;
        if (!asset.channelCount) asset.channelCount = chunks.format->channelCount;
        if (!asset.durationSeconds) {
            if (const auto frames = chunks.format->frameCount())
                asset.durationSeconds = static_cast<double>(*frames) / chunks.format->sampleRate;
        }
    }
    const BextFields& bext = wave.bext;
    asset.bextTimeReference = bext.timeRef;
    asset.bextOriginator = bext.originator;
    if (bext.originationDate) asset.contentCreatedDate = bext.originationDate;

    if (asset.startTimecode) return;
    if (bext.timeRef.value_or(0) != 0) {
        startFromTimeReference(*bext.timeRef, chunks.timecodeRate, asset);
    } else if (ltc.enabled) {
        startFromLinearTimecode(url, ltc, chunks.timecodeRate, asset);
    }
}

// Seconds of the sample frames in the whole blocks of `bytes`; none for a format whose blocks
// hold an unknown number of frames.
std::optional<double> secondsOfWholeFrames(uint64_t bytes, const WaveFormat& format) {
    const auto frames = format.framesIn(bytes);
    if (!frames || format.sampleRate == 0) return std::nullopt;
    // The arithmetic of the walk's own measure (a whole number of frames times one's length).
    return static_cast<double>(*frames) * (1.0 / static_cast<double>(format.sampleRate));
}

// Seconds to one decimal place; a length too short for it to the thousandth, rounded up, so that
// a few samples never read as 0.0 s.
std::string oneDecimalSeconds(double seconds) {
    char text[32];
    if (seconds > 0 && seconds < 0.05) {
        std::snprintf(text, sizeof text, "%.3g s", std::ceil(seconds * 1000) / 1000);
    } else {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    }
    return text;
}

// The scan's words for a recording a recorder did not finish, with the part that can be used.
std::string unfinishedRecordingProblem(const WaveDamage& damage,
                                       const std::optional<WaveFormat>& format) {
    const auto seconds = [&](uint64_t bytes) {
        return format ? secondsOfWholeFrames(bytes, *format) : std::nullopt;
    };
    switch (damage.kind) {
        case WaveDamage::Kind::endsInHeader:
            return "recording cut short: the file ends inside its header, before any sound; "
                   "nothing can be used";
        case WaveDamage::Kind::neverCompleted: {
            const std::string opening =
                "recording never finished: its header was never completed (as when a recorder "
                "loses power)";
            if (damage.heldBytes == 0) return opening + ", and it holds no sound";
            const auto held = seconds(damage.heldBytes);
            return opening + "; the " +
                   (held ? oneDecimalSeconds(*held) : std::to_string(damage.heldBytes) + " bytes") +
                   " of sound it holds are used";
        }
        case WaveDamage::Kind::cutAfterSound: {
            const auto held = seconds(damage.heldBytes);
            return "recording cut short after its sound: " +
                   (held ? "all " + oneDecimalSeconds(*held) + " of sound are there"
                         : std::string("its sound is whole")) +
                   ", but what the recorder wrote after it (such as iXML) is missing";
        }
        case WaveDamage::Kind::cutShort:
            break;
    }
    const auto held = seconds(damage.heldBytes);
    const auto claimed = seconds(damage.claimedBytes);
    if (held && claimed) {
        if (damage.heldBytes < format->blockAlign)
            return "recording cut short: it holds none of the " + oneDecimalSeconds(*claimed) +
                   " its header gives";
        return "recording cut short: it holds " + oneDecimalSeconds(*held) + " of the " +
               oneDecimalSeconds(*claimed) + " its header gives; the rest is missing";
    }
    return "recording cut short: it holds " + std::to_string(damage.heldBytes) + " of the " +
           std::to_string(damage.claimedBytes) + " bytes of sound its header gives; the rest " +
           "is missing";
}

// The scan's words for a camera file whose timecode track counts at no usable rate.
std::string unusableTimecodeRateProblem(const QuickTimeTimecode& track) {
    return "its timecode track's rate is unusable (timescale " + std::to_string(track.timescale) +
           ", frame duration " + std::to_string(track.frameDuration) +
           "), so the clip has no start timecode";
}

// A file of which nothing at all could be read.
bool nothingReadFrom(const MediaAsset& asset) {
    return !asset.durationSeconds && !asset.sampleRate && !asset.width;
}

// Why nothing could be read from a file: it is empty, or cannot be opened. None when it opens
// and holds something (it is most likely not media).
std::optional<std::string> nothingReadProblem(const fs::path& url) {
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return "cannot be opened: " + std::error_code(errno, std::generic_category()).message();
    struct stat info {};
    const bool empty = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
    ::close(fd);
    if (empty) return std::string("the file is empty (0 bytes)");
    return std::nullopt;
}

}  // namespace

std::string fourCCToString(uint32_t code) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>((code >> (8 * (3 - i))) & 0xFFu);
        if (byte > 0x7F) return {};
        text[static_cast<size_t>(i)] = static_cast<char>(byte);
    }
    return text;
}

MediaProbeService::MediaProbeService()
    : MediaProbeService(ProbeCache::shared(), UserDefaults::standard()) {}

MediaProbeService::MediaProbeService(ProbeCache& cache, const UserDefaults& defaults)
    : cache_(cache), defaults_(defaults) {}

MediaAsset MediaProbeService::probe(const fs::path& url, AssetKind kind) const {
    return probeCached(url, kind);
}

MediaAsset MediaProbeService::probeCached(const fs::path& url, AssetKind kind) const {
    if (auto cached = cache_.lookup(url, [this] { return currentLtc(); })) return std::move(*cached);
    return probeUncached(url, kind);
}

std::optional<std::string> MediaProbeService::unreadTimecodeNote(const MediaAsset& asset) const {
    if (asset.kind() != AssetKind::audio || asset.startTimecode ||
        asset.bextTimeReference.value_or(0) != 0 || !asset.durationSeconds ||
        !media_extension::isBroadcastWave(media_extension::lowered(asset.url())))
        return std::nullopt;
    if (currentLtc().enabled) return std::nullopt;  // read, and no frame found
    // The settings offer channels 1 to 32.
    const int64_t channels = std::clamp<int64_t>(asset.channelCount.value_or(1), 1, 32);
    for (int64_t channel = 0; channel < channels; ++channel) {
        if (!LTCDecoder::decodeFirstFrame(asset.url(), static_cast<int>(channel))) continue;
        const std::string number = std::to_string(channel + 1);
        return "no start timecode: channel " + number +
               " carries linear timecode (LTC), but reading it is off; turn on \"Read timecode "
               "from LTC audio channel\" with channel " + number + " to match the recording";
    }
    return std::nullopt;
}

// Read afresh for every file that needs them: a cached recording with a time reference, or a
// camera clip, does not.
LtcSettings MediaProbeService::currentLtc() const {
    LtcSettings ltc;
    attempt([&] { ltc = LtcSettings::fromDefaults(defaults_); });
    return ltc;
}

MediaAsset MediaProbeService::probeUncached(const fs::path& url, AssetKind kind,
                                            std::optional<std::string>* problem) const {
    const LtcSettings ltc = currentLtc();
    ProbeNotes notes;
    MediaAsset asset = probeFile(url, kind, ixmlReader_, ltc, &notes);
    // A record missing what an absent library would have read is not kept: the next scan with
    // the library reads the file whole. Nor is the record of a damaged file, which a complete
    // copy may replace without changing its size or time, or of one that could not be opened.
    if (notes.readWhole && !notes.problem) attempt([&] { cache_.store(asset, ltc); });
    if (problem != nullptr) *problem = std::move(notes.problem);
    return asset;
}

std::vector<MediaAsset> MediaProbeService::probeAll(
    const std::vector<fs::path>& urls, AssetKind kind, const Progress& progress,
    std::vector<std::optional<std::string>>* problems) const {
    if (problems != nullptr) problems->assign(urls.size(), std::nullopt);
    if (urls.empty()) return {};
    const int64_t total = static_cast<int64_t>(urls.size());
    // Read the cache file once, before the workers, so that none of them waits on the parse.
    cache_.load();

    // A worker for every file to probe, and one for every few hundred the cache answers: an
    // answer takes microseconds, and each thread started costs some hundred of them (its stack,
    // its allocator's arena, and on a virtual machine the other threads' address translations
    // flushed with every mapping it makes).
    constexpr size_t kAnswersPerWorker = 256;
    const size_t answered = cache_.entriesAmong(urls);
    const size_t threadCount = std::clamp<size_t>(
        urls.size() - answered + (answered + kAnswersPerWorker - 1) / kAnswersPerWorker, 1,
        std::min<size_t>(urls.size(), maxConcurrentProbes));
    // A few files at a time when there are many; one at a time when there are few, so that
    // every worker has files to probe and progress moves file by file. Files are taken a batch
    // at a time, so that the cache is asked once for all of them.
    constexpr size_t kMostProbesPerBatch = 64;
    const size_t perBatch =
        std::clamp<size_t>(urls.size() / (threadCount * 8), 1, kMostProbesPerBatch);
    const size_t batchCount = (urls.size() + perBatch - 1) / perBatch;

    // Each worker makes the assets of the batches it takes; this thread moves each batch into
    // the list as soon as it and those before it are made, while the workers go on, so that
    // the list's memory is filled beside their work rather than before it.
    struct Batch {
        std::vector<std::optional<MediaAsset>> assets;
        bool ready = false;
    };
    std::vector<Batch> batches(batchCount);
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    const auto makeBatch = [&](size_t b) {
        const size_t begin = b * perBatch;
        const size_t end = std::min(urls.size(), begin + perBatch);
        const std::span<const fs::path> batch(urls.data() + begin, end - begin);
        std::vector<std::optional<MediaAsset>> made;
        attempt([&] { made = cache_.lookup(batch, [this] { return currentLtc(); }); });
        made.resize(batch.size());
        for (size_t i = begin; i < end; ++i) {
            if (made[i - begin]) continue;
            made[i - begin] =
                probeUncached(urls[i], kind, problems != nullptr ? &(*problems)[i] : nullptr);
        }
        {
            std::lock_guard lock(mutex);
            batches[b].assets = std::move(made);
            batches[b].ready = true;
        }
        finished.notify_one();
    };
    const auto worker = [&] {
        for (size_t b = next.fetch_add(1); b < batchCount; b = next.fetch_add(1)) makeBatch(b);
    };
    // This thread is one of the workers: it makes batches itself while the next one it moves
    // is not made yet. A thread fewer to start, where each costs a rescan a few hundred
    // microseconds on this thread, and none at all for a scan one worker does.
    // The program's pool where it keeps one, else threads of this call's own. Finished (every
    // worker returned) when they go out of scope, also if the progress callback throws.
    std::optional<ScanThreadPool> ownThreads;
    std::optional<ScanThreadPool::Job> workers;
    if (threadCount > 1) workers.emplace(scanThreadPoolOr(ownThreads).run(threadCount - 1, worker));

    std::vector<MediaAsset> assets;
    assets.reserve(urls.size());
    for (size_t b = 0; b < batchCount; ++b) {
        std::vector<std::optional<MediaAsset>> made;
        while (true) {
            {
                std::unique_lock lock(mutex);
                if (batches[b].ready || next.load() >= batchCount) {
                    finished.wait(lock, [&] { return batches[b].ready; });
                    made = std::move(batches[b].assets);
                    break;
                }
            }
            const size_t own = next.fetch_add(1);
            if (own < batchCount) makeBatch(own);
        }
        for (std::optional<MediaAsset>& asset : made) {
            assets.push_back(std::move(*asset));
            if (progress) progress(static_cast<int64_t>(assets.size()), total);
        }
    }
    if (workers) workers->finish();
    // The fresh results are written while the caller goes on, not when the process ends.
    cache_.saveSoon();
    return assets;
}

MediaAsset MediaProbeService::probeFile(const fs::path& url, AssetKind kind,
                                        const IXMLReader& ixmlReader, const LtcSettings& ltc,
                                        ProbeNotes* notes) {
    MediaAsset asset(Uuid::random(), url, kind);
    const std::string ext = media_extension::lowered(url);

    // A wave file is read by one walk over its chunks; the container layer reads only what
    // that walk leaves open (other codings, damaged or unusual layouts) and every other file.
    const bool broadcastWave = media_extension::isBroadcastWave(ext);
    WaveProbe wave;
    if (broadcastWave) attempt([&] { wave = ixmlReader.readWave(url); });
    std::optional<ContainerProperties> props = std::move(wave.container);
    if (!props) attempt([&] { props = ContainerProbe::read(url); });
    if (!props && !lazy::ffmpeg().load()) {
        if (notes != nullptr) notes->readWhole = false;
        SystemLog::write("probe", SystemLog::Level::error,
                         url.string() + " was read without " + lazy::ffmpeg().feature() +
                             ", which is not available: " + lazy::ffmpeg().problem());
    }
    if (props) {
        applyContainer(*props, asset);
        asset.contentCreatedDate = extractCreationDate(props->metadata);
    }

    bool timecodeTrackGaveProjectRate = false;
    if (media_extension::isQuickTime(ext)) {
        attempt([&] {
            const auto track = QuickTimeTimecodeReader::read(url);
            if (!track) return;
            // A label without a usable rate (a timescale or frame duration of 0, or a rate past
            // any camera's) cannot be placed: read at a guessed rate it would put the clip
            // minutes away. The clip is treated as one without timecode, and the scan says why.
            if (!track->projectFrameRate) {
                const std::string problem = unusableTimecodeRateProblem(*track);
                SystemLog::write("probe", SystemLog::Level::error, url.string() + ": " + problem);
                if (notes != nullptr) notes->problem = problem;
                return;
            }
            // The text counts frames at the track's rate and numbering (24 when it names none):
            // it travels with the text, since camera metadata may still replace the project rate.
            asset.startTimecode =
                StartTimecode{track->timecode, track->timecodeRate.value_or(TimecodeRate::fps24)};
            if (track->projectFrameRate) {
                asset.projectFrameRate = track->projectFrameRate;
                timecodeTrackGaveProjectRate = true;
            }
        });
    }

    bool metadataGaveProjectRate = false;
    if (props) {
        metadataGaveProjectRate =
            CameraFrameRateMetadata::extractOffspeedMetadata(props->metadata, asset);
    }
    if (kind == AssetKind::video) {
        asset.offspeedConfidence = CameraFrameRateMetadata::offspeedVerdict(
            asset, timecodeTrackGaveProjectRate, metadataGaveProjectRate);
    }

    if (broadcastWave) attempt([&] { readBroadcastWave(url, wave, ltc, asset); });
    if (wave.damage) {
        const WaveDamage& damage = *wave.damage;
        const auto& format = wave.chunks.format;
        const bool noWholeFrame = damage.kind == WaveDamage::Kind::endsInHeader ||
                                  damage.heldBytes == 0 ||
                                  (format && format->framesIn(damage.heldBytes) == 0u);
        if (noWholeFrame) {
            // No sound can be used (the file ends before its sound or inside its first frame),
            // whatever the container layer made of its header: it keeps the metadata read, and
            // like a file nothing could be read from it has no length, format or place in
            // time, so it is neither matched nor exported.
            asset.durationSeconds.reset();
            asset.sampleRate.reset();
            asset.channelCount.reset();
            asset.startTimecode.reset();
        } else if (!wave.container && wave.chunks.format) {
            // Of a coding the walk leaves to the container layer, which counts what the header
            // claims: measured here too by the whole frames held.
            if (const auto seconds =
                    secondsOfWholeFrames(wave.damage->heldBytes, *wave.chunks.format))
                asset.durationSeconds = *seconds;
        }
        if (notes != nullptr)
            notes->problem = unfinishedRecordingProblem(*wave.damage, wave.chunks.format);
    } else if (notes != nullptr && nothingReadFrom(asset)) {
        notes->problem = nothingReadProblem(url);
    }
    return asset;
}

std::optional<Date> MediaProbeService::extractCreationDate(
    const std::vector<ContainerMetadataItem>& items) {
    for (const ContainerMetadataItem& item : items) {
        if (item.commonKey != "creationDate") continue;
        if (item.stringValue) return parseCreationDateString(*item.stringValue);
    }
    return std::nullopt;
}

std::optional<Date> MediaProbeService::parseCreationDateString(std::string_view text) {
    if (auto zoned = parseIso8601(text)) return zoned;
    // "yyyy-MM-ddTHH:mm:ss" without a zone: a wall-clock time in the local time zone.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    int fields[6] = {};
    const size_t starts[6] = {0, 5, 8, 11, 14, 17};
    const size_t widths[6] = {4, 2, 2, 2, 2, 2};
    for (int f = 0; f < 6; ++f) {
        for (size_t i = starts[f]; i < starts[f] + widths[f]; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
    }
    if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 ||
        fields[4] > 59 || fields[5] > 59) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = fields[0] - 1900;
    local.tm_mon = fields[1] - 1;
    local.tm_mday = fields[2];
    local.tm_hour = fields[3];
    local.tm_min = fields[4];
    local.tm_sec = fields[5];
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1) && fields[0] != 1969) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace korvel
