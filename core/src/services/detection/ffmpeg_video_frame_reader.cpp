#include <cmath>
#include <limits>

#include "core/services/detection/video_frame_reader.h"
#include "platform/ffmpeg_decoding.h"
#include "platform/ffmpeg_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace korvel {
namespace {

using lazy::FormatCloser;
using lazy::CodecCloser;
using lazy::FrameFreer;
using lazy::PacketFreer;
using lazy::ScalerFreer;

// Pictures wider than this are scaled down before they are handed on; text on a slate stays
// legible and recognition stays quick.
constexpr int kMaximumWidth = 1920;
// A later request this close after the last decoded picture is reached by decoding on instead
// of seeking again.
constexpr double kDecodeOnSeconds = 2.0;
// Requests beyond this lie outside any clip (and outside the range of a timestamp).
constexpr double kLongestSeekSeconds = 1e9;
// Timestamps beyond this would overflow when offset by the stream's start.
constexpr double kLargestTimestamp = 4e18;

using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// Quarter turns clockwise that bring the stored picture upright.
int uprightQuarterTurns(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix =
        lazy::av().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    const double rotation =
        -lazy::av().av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(rotation)) return 0;
    const long turns = std::lround(rotation / 90.0) % 4;
    return static_cast<int>(turns < 0 ? turns + 4 : turns);
}

GrayImage rotateClockwise(const GrayImage& image, int quarterTurns) {
    if (quarterTurns == 0) return image;
    GrayImage out;
    const bool swap = quarterTurns % 2 == 1;
    out.width = swap ? image.height : image.width;
    out.height = swap ? image.width : image.height;
    out.pixels.resize(image.pixels.size());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int nx = x, ny = y;
            if (quarterTurns == 1) {
                nx = image.height - 1 - y;
                ny = x;
            }
            if (quarterTurns == 2) {
                nx = image.width - 1 - x;
                ny = image.height - 1 - y;
            }
            if (quarterTurns == 3) {
                nx = y;
                ny = image.width - 1 - x;
            }
            out.pixels[static_cast<size_t>(ny) * out.width + nx] =
                image.pixels[static_cast<size_t>(y) * image.width + x];
        }
    }
    return out;
}

class FfmpegVideoFrameReader final : public VideoFrameReader {
  public:
    FfmpegVideoFrameReader(std::unique_ptr<AVFormatContext, FormatCloser> format,
                           std::unique_ptr<AVCodecContext, CodecCloser> codec, int streamIndex)
        : format_(std::move(format)),
          codec_(std::move(codec)),
          stream_(format_->streams[streamIndex]),
          streamIndex_(streamIndex),
          turns_(uprightQuarterTurns(stream_)),
          packet_(lazy::av().av_packet_alloc()) {}

    double durationSeconds() const override {
        if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
            return static_cast<double>(stream_->duration) * av_q2d(stream_->time_base);
        }
        if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
            return static_cast<double>(format_->duration) / AV_TIME_BASE;
        }
        return std::numeric_limits<double>::quiet_NaN();
    }

    std::optional<GrayImage> frameAt(double seconds) override {
        if (!packet_ || !(std::abs(seconds) < kLongestSeekSeconds)) return std::nullopt;
        const bool decodeOn = current_ && timeOf(current_.get()) <= seconds &&
                              seconds - timeOf(current_.get()) < kDecodeOnSeconds;
        if (!decodeOn && !seekTo(seconds)) return std::nullopt;
        // Keep the last picture that starts at or before the requested time; when the clip
        // starts later, the first picture stands in.
        while (true) {
            FramePtr next = pending_ ? std::move(pending_) : decodeNext();
            if (!next) break;
            if (timeOf(next.get()) > seconds) {
                if (current_) {
                    pending_ = std::move(next);
                } else {
                    current_ = std::move(next);
                }
                break;
            }
            current_ = std::move(next);
        }
        if (!current_) return std::nullopt;
        return toGray(current_.get());
    }

  private:
    double timeOf(const AVFrame* frame) const {
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = frame->pts;
        if (ts == AV_NOPTS_VALUE) return 0.0;
        double ticks = static_cast<double>(ts);
        if (stream_->start_time != AV_NOPTS_VALUE)
            ticks -= static_cast<double>(stream_->start_time);
        return ticks * av_q2d(stream_->time_base);
    }

    bool seekTo(double seconds) {
        current_.reset();
        pending_.reset();
        draining_ = false;
        const double ticks = seconds / av_q2d(stream_->time_base);
        if (!(std::abs(ticks) < kLargestTimestamp)) return false;
        int64_t target = static_cast<int64_t>(ticks);
        if (stream_->start_time != AV_NOPTS_VALUE &&
            std::abs(stream_->start_time) < kLargestTimestamp) {
            target += stream_->start_time;
        }
        if (lazy::av().av_seek_frame(format_.get(), streamIndex_, target, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        lazy::av().avcodec_flush_buffers(codec_.get());
        return true;
    }

    FramePtr decodeNext() {
        FramePtr frame(lazy::av().av_frame_alloc());
        if (!frame) return nullptr;
        if (!ffmpeg_decoding::receiveFrame(format_.get(), codec_.get(), packet_.get(), streamIndex_, draining_,
                                           frame.get())) {
            return nullptr;
        }
        return frame;
    }

    std::optional<GrayImage> toGray(const AVFrame* frame) {
        if (frame->width <= 0 || frame->height <= 0) return std::nullopt;
        const int width = std::min(frame->width, kMaximumWidth);
        const int height = std::max(
            1, static_cast<int>(static_cast<int64_t>(frame->height) * width / frame->width));
        scaler_.reset(lazy::av().sws_getCachedContext(
            scaler_.release(), frame->width, frame->height,
            static_cast<AVPixelFormat>(frame->format), width, height, AV_PIX_FMT_GRAY8,
            SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return std::nullopt;
        GrayImage image;
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<size_t>(width) * height);
        uint8_t* planes[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {width, 0, 0, 0};
        if (lazy::av().sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height,
                                 planes, strides) <= 0) {
            return std::nullopt;
        }
        return rotateClockwise(image, turns_);
    }

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    AVStream* stream_;
    int streamIndex_;
    int turns_;
    std::unique_ptr<AVPacket, PacketFreer> packet_;
    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    FramePtr current_;
    FramePtr pending_;
    bool draining_ = false;
};

}  // namespace

std::unique_ptr<VideoFrameReader> openVideoFrameReader(const std::filesystem::path& file) {
    if (!lazy::ffmpeg().load()) return nullptr;
    AVFormatContext* rawFormat = nullptr;
    if (lazy::av().avformat_open_input(&rawFormat, file.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (lazy::av().avformat_find_stream_info(format.get(), nullptr) < 0) return nullptr;
    const AVCodec* decoder = nullptr;
    const int index =
        lazy::av().av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) return nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> codec(lazy::av().avcodec_alloc_context3(decoder));
    if (!codec ||
        lazy::av().avcodec_parameters_to_context(codec.get(), format->streams[index]->codecpar) <
            0 ||
        lazy::av().avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return nullptr;
    }
    return std::make_unique<FfmpegVideoFrameReader>(std::move(format), std::move(codec), index);
}

}  // namespace korvel
