#pragma once
// The pictures of a clip for playback: decoded with FFmpeg, converted to 32-bit BGRA (what a
// painter draws without another conversion), stamped with their presentation time.
//
// `ClipVideoDecoder` decodes in order from an exact seek; `ClipVideoStream` runs one on a decode
// thread of its own and keeps the pictures just ahead of the playhead, so the main thread only
// picks the picture for the time it shows.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace korvel::playback {

// Leaves new elements uninitialised: the converter writes every byte of a picture, and zeroing
// the 8 MB of a 1080p picture first would cost a sixth of the decode time.
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() noexcept = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

struct VideoFrame {
    double seconds = 0;   // presentation time from the start of the clip
    double duration = 0;  // until the next picture
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    std::vector<uint8_t, UninitialisedAllocator<uint8_t>> bgra;
};

struct VideoStreamInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0;  // 0 when the container does not tell
    double durationSeconds = 0;
};

class ClipVideoDecoder {
  public:
    // Makes every picture converted for painting take at least this long, as on a machine whose
    // cores are all busy (tests only; 0 turns it off). Applies to every decoder of the process.
    static void slowConversionsForTesting(double seconds);

    // None when the file has no decodable video stream. `threads` 0 lets FFmpeg choose.
    static std::unique_ptr<ClipVideoDecoder> open(const std::filesystem::path& file,
                                                  int threads = 0);
    virtual ~ClipVideoDecoder() = default;

    virtual VideoStreamInfo info() const = 0;
    // Positions the decoder so that next() returns the picture shown at `seconds` (the first
    // picture for times before it). False when the file cannot seek there.
    virtual bool seek(double seconds) = 0;
    // The next picture in presentation order; none at the end or on a decode failure.
    virtual std::shared_ptr<const VideoFrame> next() = 0;
    // Decodes the next picture without converting it (what a skipped picture costs).
    virtual bool skip() = 0;
    // Decodes one picture more ahead of the next one without converting it, while fewer than
    // `pictures` wait; false when enough wait or none is left.
    virtual bool decodeAhead(int pictures) = 0;
    // Moves on without seeking so that next() returns the picture shown at `seconds`, decoding
    // the pictures before it without converting them; a time before the next picture changes
    // nothing. False when no picture is left.
    virtual bool advanceTo(double seconds) = 0;
};

// What became of the pictures of a clip played at a rate (not paused): each picture whose
// time came while playing counts once, as shown, missed or unpainted.
struct PictureCounts {
    int64_t made = 0;       // converted for painting while playing
    int64_t shown = 0;      // handed to the painter while its time lasted
    int64_t missed = 0;     // asked for in its time, but not there (made too late or passed over)
    int64_t unpainted = 0;  // never asked for: the painter came after its time had passed
    // Of those made, the ones done after their time because making them took longer than the
    // stream had measured a picture to cost (the machine slowed down), or before it had
    // measured any.
    int64_t slow = 0;
    int64_t notShown() const { return missed + unpainted; }
    int64_t total() const { return shown + missed + unpainted; }
    PictureCounts& operator+=(const PictureCounts& other) {
        made += other.made;
        shown += other.shown;
        missed += other.missed;
        unpainted += other.unpainted;
        slow += other.slow;
        return *this;
    }
};

// A decode thread per clip. The owner says which time it shows now (`showTime`, called per tick
// on any thread) and picks up the picture for it (`frameAt`); the thread decodes ahead of that
// time in the playing direction and seeks exactly when the time jumps. While playing it keeps
// up with the clock: when pictures take longer to make than they are shown, it makes the picture
// for the time at which it will be ready and passes over those that would come too late, so
// that what it makes is shown.
class ClipVideoStream {
  public:
    // `framesAhead` pictures are kept ready: a third of a second at 25 fps rides out a busy
    // machine's pauses.
    static constexpr int defaultFramesAhead = 8;
    explicit ClipVideoStream(std::unique_ptr<ClipVideoDecoder> decoder,
                             int framesAhead = defaultFramesAhead);
    ~ClipVideoStream();
    ClipVideoStream(const ClipVideoStream&) = delete;
    ClipVideoStream& operator=(const ClipVideoStream&) = delete;

    VideoStreamInfo info() const { return info_; }

    // The time the picture is wanted for, and the rate it moves at (0 when standing).
    void showTime(double seconds, double rate);
    // The picture presented at `seconds`: the latest one that starts at or before it, or none
    // while the decode thread has not reached it yet.
    std::shared_ptr<const VideoFrame> frameAt(double seconds);
    // Whether the picture for `seconds` is there, without counting it as asked for.
    bool hasFrameAt(double seconds);
    // Waits until the picture for `seconds` is decoded (tests, a paused seek); false on timeout.
    bool waitForFrame(double seconds, double timeoutSeconds = 5);
    // The time jumps or the rate changes (a seek, play, pause): the pictures between the last
    // one asked for and the next are not counted as unpainted.
    void breakSpan();

    // Pictures whose time passed before they were decoded (playback fell behind); a picture
    // that came after all counts here and as shown.
    int64_t lateFrames() const { return late_.load(); }
    // The pictures of the time played so far; the one showing now counts as shown or missed.
    PictureCounts counts() const;
    // Seconds of the decode thread's time that making one picture costs now (a moving average).
    double pictureCost() const;

  private:
    void run();
    bool holds(double seconds) const;  // under mutex_
    // How far ahead of the clock the next picture is aimed at `rate` (0: the picture for now).
    double leadSeconds(double rate) const;  // under mutex_
    void noteCost(double seconds);          // under mutex_
    void settle();                          // under mutex_

    std::unique_ptr<ClipVideoDecoder> decoder_;
    VideoStreamInfo info_;
    const size_t framesAhead_;
    // Pictures the decoder keeps decoded, not yet converted, beyond those.
    const size_t framesDecodedAhead_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable decoded_;
    std::deque<std::shared_ptr<const VideoFrame>> frames_;  // ascending presentation times
    double wanted_ = 0;
    double rate_ = 0;
    bool endReached_ = false;
    bool stopping_ = false;
    uint64_t request_ = 0;
    std::atomic<int64_t> late_{0};
    double lastCounted_ = -1;  // the picture index last handed out or counted late
    double cost_ = 0;          // a moving average of the decode thread's seconds per picture
    // A picture came after its time was over: until the pictures are ready ahead again, each is
    // aimed at the time it will be ready.
    bool fallingBehind_ = false;
    // While the pictures are aimed ahead of the clock: the time they were aimed from (a time
    // before it is a jump back), else negative.
    double aimedFrom_ = -1;
    // The picture being asked for while playing (-1: none since the span began), and whether
    // it was handed out.
    int64_t asked_ = -1;
    bool askedShown_ = false;
    PictureCounts counts_;  // the pictures settled
    std::thread thread_;
};

}  // namespace korvel::playback
