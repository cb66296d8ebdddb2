#pragma once

// Block routing: decides, for every stretch of a clip's production recording, which single
// recorder track carries the dialogue best and at what gain.
//
// The entry is `computeBlocks`. It detects the material character (which sets the minimum
// block length), summarises every track, and then either routes the whole take to a default
// track with lav overrides and rescues (when one track carries the take's speech), or decides
// every 0.25 s window on its own and consolidates the decisions into blocks. Block boundaries
// are snapped onto nearby silence, each block gets a gain toward the loudness target, and the
// routing diagnostics report is written. Manual overrides are laid over the result afterwards
// with `applyOverrides`.
//
// All functions are pure apart from the diagnostics report and may run on any thread; the
// report's writes are serialised inside.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/models/block_override.h"
#include "core/services/smart_audio/smart_audio_block_model.h"
#include "core/services/smart_audio/smart_audio_model.h"

namespace korvel::SmartAudioBlockRouter {

// One track's measurement in one analysis window, as a frame hands it to the routing (a take
// holds its measures in a TakeMeasures table).
struct WindowMetrics {
    int32_t trackIndex = 0;  // counted from 1
    float rms = 0;           // linear
    float peakAbs = 0;       // linear
    bool hasSpeech = false;
    bool clipped = false;  // peaks held flat at the track's own peak: recorded too hot here

    friend bool operator==(const WindowMetrics&, const WindowMetrics&) = default;
};

// All tracks of one window; window i covers [i × windowSeconds, (i + 1) × windowSeconds).
struct PerWindowFrame {
    int64_t index = 0;
    std::vector<WindowMetrics> perChannel;  // ascending track order

    PerWindowFrame() = default;
    // Sorts the entries by track (stable): stages rely on ascending order.
    PerWindowFrame(int64_t index, std::vector<WindowMetrics> perChannel);

    // The first entry of a track, or null when the track is absent from this window.
    const WindowMetrics* entry(int64_t track) const;
};

// Where a long take's measures wait while the routing does not read them: an unlinked file in
// `folder`, written and read back in blocks of `blockWindows` windows (rounded up to a power of
// two), of which at most `residentBlocks` are held in memory at a time.
struct MeasuresSpill {
    std::filesystem::path folder;
    size_t blockWindows = 256;
    size_t residentBlocks = 4;
};

// Every track's measures in every window of a take, as the routing reads them: level, peak
// and flags, a track's windows side by side. A take keeps one entry per track and window (nine
// bytes) in blocks of consecutive windows. Given a spill, blocks beyond the few held in memory
// wait in a file, so a take's memory does not grow with its length; when the file cannot be
// made or written (no folder, a full disk), the blocks stay in memory and the take reads the
// same. Reads fill the blocks held in memory, so a take is read by one thread at a time.
class TakeMeasures {
  public:
    TakeMeasures();
    // Room for `windows` windows of `tracks` (ascending), numbered from `firstIndex` on; a
    // window's entries are absent until they are set.
    TakeMeasures(std::vector<int64_t> tracks, size_t windows, int64_t firstIndex = 0,
                 std::optional<MeasuresSpill> spill = std::nullopt);
    // The frames' entries, window for window; a track missing from a frame is absent from that
    // window, and only the first entry of a track in a frame counts (as `entry` finds it).
    // Implicit, so that frames can be handed to the routing as they are.
    TakeMeasures(const std::vector<PerWindowFrame>& frames);  // NOLINT(google-explicit-constructor)
    TakeMeasures(TakeMeasures&& other) noexcept;
    TakeMeasures& operator=(TakeMeasures&& other) noexcept;
    TakeMeasures(const TakeMeasures&) = delete;
    TakeMeasures& operator=(const TakeMeasures&) = delete;
    ~TakeMeasures();

    size_t windowCount() const { return windows_; }
    const std::vector<int64_t>& tracks() const { return tracks_; }
    // The number of window `w`; window i covers [i × windowSeconds, (i + 1) × windowSeconds).
    int64_t index(size_t w) const {
        return indices_.empty() ? first_ + static_cast<int64_t>(w) : indices_[w];
    }
    // The row of a track's entries; none when the take does not have the track.
    std::optional<size_t> row(int64_t track) const;

    bool has(size_t row, size_t w) const { return (flags(row, w) & kPresent) != 0; }
    float rms(size_t row, size_t w) const { return block(w)[slot(row, w)]; }
    float peak(size_t row, size_t w) const { return block(w)[peakAt_ + slot(row, w)]; }
    bool hasSpeech(size_t row, size_t w) const { return (flags(row, w) & kSpeech) != 0; }
    bool clipped(size_t row, size_t w) const { return (flags(row, w) & kClipped) != 0; }
    // The entries of window `w` as a frame: its tracks in ascending order.
    void frameAt(size_t w, PerWindowFrame& frame) const;

    // Sets the entry of a track in window `w`.
    void set(size_t row, size_t w, float rms, float peak, bool hasSpeech, bool clipped);
    void setSpeech(size_t row, size_t w, bool hasSpeech);
    void setClipped(size_t row, size_t w, bool clipped);
    // Keeps the first `windows` windows: a recording that ended early.
    void truncate(size_t windows) { windows_ = std::min(windows_, windows); }

    // Whether blocks went to the file (some may have stayed in memory after a failed write).
    bool spilled() const;
    // Whether a block could not be read back from the file (a failing device): what the take
    // reads since then is not what was measured, and nothing may be decided from it.
    bool lost() const;

  private:
    static constexpr uint8_t kPresent = 1, kSpeech = 2, kClipped = 4;
    class Store;

    // A block holds every track's levels, then their peaks, then their flags (a byte each).
    size_t slot(size_t row, size_t w) const { return (row << shift_) + (w & mask_); }
    uint8_t flags(size_t row, size_t w) const {
        return reinterpret_cast<const uint8_t*>(block(w) + flagsAt_)[slot(row, w)];
    }
    // The block that holds window `w`, brought into memory when it is not there.
    float* block(size_t w) const {
        const size_t b = w >> shift_;
        return b == lastBlock_ ? last_ : load(b, false);
    }
    float* load(size_t b, bool writing) const;

    std::vector<int64_t> tracks_;
    size_t windows_ = 0;
    int64_t first_ = 0;
    std::vector<int64_t> indices_;  // the windows' numbers when they do not follow on
    size_t shift_ = 0, mask_ = 0;   // a block's windows: 1 << shift_
    size_t peakAt_ = 0, flagsAt_ = 0;
    mutable size_t lastBlock_ = static_cast<size_t>(-1);  // the block read last, and where it is
    mutable float* last_ = nullptr;
    std::unique_ptr<Store> store_;
};

// The decision of one window.
struct PerWindowOutcome {
    int64_t activeTrack = 0;  // 0 when no track exists at all
    std::optional<int64_t> secondaryTrack;
    BlockKind kind = BlockKind::silence;
    std::string reason;

    friend bool operator==(const PerWindowOutcome&, const PerWindowOutcome&) = default;
};

using WindowDecisions = std::vector<std::pair<int64_t, PerWindowOutcome>>;
using ChannelStatsMap = std::map<int64_t, ChannelRouteStats>;

struct BlockSource {
    int64_t track = 0;
    BlockKind kind = BlockKind::mix;
    std::string reason;
    double peakDB = 0;
};

struct RoutingResult {
    std::vector<BlockDecision> blocks;  // time order
    std::set<int64_t> activeTracks;     // see activeTracks()
    MaterialCharacter detected = MaterialCharacter::standardDialog;
};

// --- channel statistics and material character ---

// Noise floor, crest factor, level rank, speech coverage and level spread of every track that
// appears in some window.
ChannelStatsMap computeChannelStats(const TakeMeasures& take);
// A track that clips in a tenth or more of its speech windows was recorded too hot: a clean
// track carrying the same speech is preferred to it wherever there is one.
constexpr double kClippingTrackShare = 0.1;
// A track carries its own speaker where it is within this many dB of the level that speaker
// has on it over the take (its `speechLevelDB`); bleed from other speakers lies further below.
constexpr double kOwnSpeakerReachDB = 15.0;
bool isClipping(const ChannelRouteStats& stats);
// Judges the first minute: little speech → action, steady speech with few switches of the
// loudest track → interview, many switches → fast dialogue, else standard dialogue.
MaterialCharacter detectMaterialCharacter(const TakeMeasures& take, double windowSeconds);

// --- take default (whole-take routing) ---

// A candidate whose classification names it "iso" (as a whole word) with speech in a quarter of
// the take, else the track with the most speech (at least 40 %); tracks are scanned in
// ascending order so the same take always routes the same way. A track that clips through its
// speech is taken only when no clean track qualifies. None: route per window.
std::optional<int64_t> pickTakeDefault(const std::set<int64_t>& candidateTracks,
                                       const ChannelStatsMap& channelStats,
                                       const std::vector<ChannelClassification>& classifications);
// Blocks on the default track, with overrides and rescues by the lavs (and tracks of unknown
// role) and the other booms, merged and with short silences smoothed into their neighbours; they
// cover the clip without gaps. Block edges follow the speech: each block is one speaker's line
// or one pause, as the microphones that carry their own speaker tell it, so a line is decided
// whole and no block is half one line and half the next (the minimum block length is not read).
// A pause is never rescued by what a microphone hears there. A closer microphone takes a block
// from a boom or mix default when it is more than kLouderThanDialogueTrackDB louder, from any
// other default when it is more than kLouderThanOtherDefaultDB louder (see chooseSourceForBlock).
std::vector<BlockDecision> buildBlocksFromDefault(
    int64_t defaultTrack, const TakeMeasures& take, double windowSeconds,
    const std::vector<ChannelClassification>& classifications, const ChannelStatsMap& channelStats,
    double minBlockSeconds, const SmartAudioBlockSettings& settings);
// How much louder than the default a closer microphone must be on its own speaker to take a
// block: a boom or mix default is the mixer's own dialogue track; any other default (a plant
// microphone, another actor's lav) is no better copy of the line than a louder close one.
constexpr double kLouderThanDialogueTrackDB = 10.0;
constexpr double kLouderThanOtherDefaultDB = 2.0;
// A lav, or a boom other than the default (`boomTracks`: a second boom may be the only close
// microphone on its actor), overrides or rescues a block only where it carries speech in a
// quarter of the block's windows; one that clips (in the block, or one of `clippingTracks`)
// never overrides and rescues only when no clean one can. No bar is a fixed level: a
// microphone overrides where it carries its own speaker (within reach of the level that speaker
// has on it over the take, above its own room tone) and is either 6 dB nearer its speaker than
// the default is to its own or more than `louderByDB` louder than the default and not further
// from its speaker; the default is silent where it hardly speaks and stays out of reach of its
// own speech level. A gain change on the whole take therefore changes no choice. The block's
// kind is that of the microphone that takes it (`lav` or `boom`).
// Statistics missing from `channelStats` are computed from the take.
BlockSource chooseSourceForBlock(double blockStart, double blockEnd, int64_t defaultTrack,
                                 const std::vector<int64_t>& lavTracks, const TakeMeasures& take,
                                 double windowSeconds, const std::vector<int64_t>& boomTracks,
                                 const std::set<int64_t>& clippingTracks = {},
                                 const ChannelStatsMap& channelStats = {},
                                 double louderByDB = kLouderThanDialogueTrackDB);

// --- per-window path ---

// One decision per window. When `report` is given, the per-window section of the diagnostics
// report is appended to it.
WindowDecisions perWindowDecisions(const TakeMeasures& take,
                                   const std::vector<ChannelClassification>& classifications,
                                   const SmartAudioBlockSettings& settings,
                                   const std::set<int64_t>& candidateTracks,
                                   std::string* report = nullptr);
// Scores the tracks that speak in the window at least 15 dB above their own noise floor (a
// track without statistics: at −45 dBFS or more; a clipping window, or a track that clips through
// its speech, only where no clean track speaks). Without speech the window is silence on the
// first boom, else the first mix, else the loudest track, taking tracks that speak somewhere in
// the take first, so a steady track (hum, a timecode signal) keeps it only when nothing else can.
PerWindowOutcome decideOneWindow(
    const PerWindowFrame& frame, const std::vector<int64_t>& boomTracks,
    const std::vector<int64_t>& lavTracks, const std::vector<int64_t>& mixTracks,
    const std::map<int64_t, std::string>& speakerByTrack, const ChannelStatsMap& channelStats,
    std::optional<int64_t> previousActiveTrack, const SmartAudioBlockSettings& settings,
    const std::set<int64_t>& candidateTracks);
// Runs of windows with the same choice (track, second track, kind) become blocks carrying the
// run's first reason. Dialogue is never folded into silence: between two silences that stand,
// runs shorter than the minimum (short pauses too) join the long dialogue run before them, or
// after them at the start; a stretch without a long dialogue run stands as one block routed as
// most of its dialogue windows are. Neighbouring blocks with the same choice are joined.
std::vector<BlockDecision> consolidateRuns(const WindowDecisions& perWindow, double windowSeconds,
                                           double minBlockSeconds);
// perWindowDecisions followed by consolidateRuns, with each decision folded into its run as it
// is made: a long take holds its runs, not a decision per window.
std::vector<BlockDecision> routeWindowByWindow(
    const TakeMeasures& take, const std::vector<ChannelClassification>& classifications,
    const SmartAudioBlockSettings& settings, const std::set<int64_t>& candidateTracks,
    double windowSeconds, double minBlockSeconds, std::string* report = nullptr);
// Moves each boundary by at most `tolerance` onto the nearest silent window, never onto or past
// the outer edges of the two blocks it separates (so no block becomes empty or inverted).
std::vector<BlockDecision> snapBoundariesToSilence(std::vector<BlockDecision> runs,
                                                   const TakeMeasures& take, double windowSeconds,
                                                   double tolerance,
                                                   const std::optional<StemMetrics>& stemMetrics);

// --- pipeline ---

// Routes one clip. An empty candidate set means every track. The diagnostics report goes to
// `reportFile` (none: no report).
RoutingResult computeBlocks(const TakeMeasures& take, double windowSeconds,
                            const std::vector<ChannelClassification>& classifications,
                            const SmartAudioBlockSettings& settings,
                            const std::optional<StemMetrics>& stemMetrics,
                            const std::set<int64_t>& candidateTracks,
                            const std::optional<std::filesystem::path>& reportFile);

// --- active tracks ---
// A track that carries the routed speech in a share below this is not kept active for it.
constexpr double kActiveSpeechShare = 0.1;
// The tracks a clip keeps active. A track is active where it carries at least a tenth of the
// routed speech (the speech windows of the routed blocks, on their track); a routed track below
// that stays active when it holds a line, half a second of routed speech or more, that no
// active track carries near its own speaker's level (bleed is no copy of a line). Without
// routed speech, every track a block uses.
std::set<int64_t> activeTracks(const std::vector<BlockDecision>& blocks, const TakeMeasures& take,
                               double windowSeconds, const ChannelStatsMap& channelStats);

// --- overrides ---

// Cuts every override's range out of the blocks and adds one `lav` block per override
// ("manual override → T<n>"); the result is ordered by start. Overlapping overrides give
// overlapping blocks. Without overrides the blocks come back unchanged.
std::vector<BlockDecision> applyOverrides(const std::vector<BlockDecision>& blocks,
                                          const std::vector<BlockOverride>& overrides);
// One best-track segment per block that has a track.
std::vector<WindowedBestSegment> toLegacyWindowedSegments(const std::vector<BlockDecision>& blocks);

}  // namespace korvel::SmartAudioBlockRouter
