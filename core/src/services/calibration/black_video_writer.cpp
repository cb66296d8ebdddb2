// The black reference video of the calibration: H.264 (libx264 when present) in a QuickTime
// movie, 1920×1080, every frame black. Written under a temporary name and renamed into place,
// so an interrupted render never leaves a partial movie that later runs would reuse.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstring>
#include <memory>

#include "core/platform/uuid.h"
#include "core/services/calibration/smart_audio_calibration.h"
#include "platform/ffmpeg_library.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

struct OutputContext {
    AVFormatContext* format = nullptr;
    ~OutputContext() {
        if (format && !(format->oformat->flags & AVFMT_NOFILE)) lazy::av().avio_closep(&format->pb);
        lazy::av().avformat_free_context(format);
    }
};

void check(int status, const char* what) {
    if (status < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        lazy::av().av_strerror(status, text, sizeof text);
        throw std::runtime_error(std::string("black video: ") + what + ": " + text);
    }
}

void drainPackets(AVCodecContext* codec, AVFormatContext* format, AVStream* stream) {
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(
        lazy::av().av_packet_alloc(), [](AVPacket* p) { lazy::av().av_packet_free(&p); });
    for (;;) {
        const int status = lazy::av().avcodec_receive_packet(codec, packet.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
        check(status, "encoding");
        // Every frame lasts one tick of the codec's clock: without a duration the container
        // takes the last frame as empty and the stream comes out a frame short of its length.
        if (packet->duration <= 0) packet->duration = 1;
        lazy::av().av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        check(lazy::av().av_interleaved_write_frame(format, packet.get()), "writing");
    }
}

void encodeBlackMovie(const fs::path& file, int64_t frameCount, int fps) {
    if (!lazy::ffmpeg().load()) {
        throw CalibrationError(-2, "Video encoding is not available: " + lazy::ffmpeg().problem());
    }
    OutputContext output;
    check(lazy::av().avformat_alloc_output_context2(&output.format, nullptr, "mov", file.c_str()),
          "container");
    const AVCodec* encoder = lazy::av().avcodec_find_encoder_by_name("libx264");
    if (encoder == nullptr) encoder = lazy::av().avcodec_find_encoder(AV_CODEC_ID_H264);
    if (encoder == nullptr) throw CalibrationError(-2, "No H.264 encoder available");
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(
        lazy::av().avcodec_alloc_context3(encoder),
        [](AVCodecContext* c) { lazy::av().avcodec_free_context(&c); });
    codec->width = 1920;
    codec->height = 1080;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = {1, fps};
    codec->framerate = {fps, 1};
    codec->gop_size = fps * 2;
    codec->color_range = AVCOL_RANGE_MPEG;
    if (output.format->oformat->flags & AVFMT_GLOBALHEADER) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    lazy::av().av_opt_set(codec->priv_data, "preset", "veryfast", 0);
    check(lazy::av().avcodec_open2(codec.get(), encoder, nullptr), "opening the encoder");
    AVStream* stream = lazy::av().avformat_new_stream(output.format, nullptr);
    if (stream == nullptr) throw CalibrationError(-2, "Could not add the video stream");
    check(lazy::av().avcodec_parameters_from_context(stream->codecpar, codec.get()),
          "stream parameters");
    stream->time_base = codec->time_base;
    check(lazy::av().avio_open(&output.format->pb, file.c_str(), AVIO_FLAG_WRITE),
          "opening the file");
    check(lazy::av().avformat_write_header(output.format, nullptr), "writing the header");

    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(
        lazy::av().av_frame_alloc(), [](AVFrame* f) { lazy::av().av_frame_free(&f); });
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    check(lazy::av().av_frame_get_buffer(frame.get(), 0), "frame buffer");
    // Video-range black: luma 16, both chroma planes at their middle.
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? codec->height : codec->height / 2;
        std::memset(frame->data[plane], plane == 0 ? 16 : 128,
                    static_cast<size_t>(frame->linesize[plane]) * static_cast<size_t>(rows));
    }
    for (int64_t i = 0; i < frameCount; ++i) {
        check(lazy::av().av_frame_make_writable(frame.get()), "frame buffer");
        frame->pts = i;
        check(lazy::av().avcodec_send_frame(codec.get(), frame.get()), "encoding");
        drainPackets(codec.get(), output.format, stream);
    }
    check(lazy::av().avcodec_send_frame(codec.get(), nullptr), "finishing");
    drainPackets(codec.get(), output.format, stream);
    check(lazy::av().av_write_trailer(output.format), "writing the trailer");
}

}  // namespace

void SmartAudioCalibration::renderBlackVideo(const fs::path& destination, double durationSeconds,
                                             int fps) const {
    if (fps <= 0 || !(durationSeconds >= 0)) throw CalibrationError(-2, "Invalid video length");
    std::error_code ignored;
    fs::remove(destination, ignored);
    if (destination.has_parent_path()) fs::create_directories(destination.parent_path());
    const auto frameCount = static_cast<int64_t>(std::floor(durationSeconds * fps));
    const fs::path partial = destination.parent_path() /
                             ("." + destination.stem().string() + "-" + Uuid::random().toString() + ".mov");
    try {
        encodeBlackMovie(partial, frameCount, fps);
        fs::rename(partial, destination);
    } catch (...) {
        fs::remove(partial, ignored);
        throw;
    }
}

}  // namespace korvel
