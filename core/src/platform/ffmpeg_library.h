#pragma once
// FFmpeg (libavformat, libavcodec, libavutil, libswscale, libswresample): camera containers,
// picture decoding and encoding, resampling. Opened by the first feature that reads or writes
// video (see platform/optional_library.h).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/optional_library.h"

// clang-format off
#define KORVEL_FFMPEG_FUNCTIONS(X)                                                              \
    X(av_dict_get) X(av_display_rotation_get) X(av_version_info) X(av_find_best_stream)          \
    X(av_find_input_format) X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer)            \
    X(av_frame_make_writable) X(av_interleaved_write_frame) X(av_log_set_level) X(av_opt_set)    \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_rescale_ts) X(av_packet_unref)              \
    X(av_read_frame) X(av_seek_frame) X(av_stream_get_side_data) X(av_strerror)                  \
    X(av_write_trailer) X(avcodec_alloc_context3) X(avcodec_find_encoder)                        \
    X(avcodec_find_encoder_by_name) X(avcodec_flush_buffers) X(avcodec_free_context)             \
    X(avcodec_open2) X(avcodec_parameters_from_context) X(avcodec_parameters_to_context)         \
    X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame)                     \
    X(avcodec_send_packet) X(avformat_alloc_output_context2) X(avformat_close_input)             \
    X(avformat_find_stream_info) X(avformat_free_context) X(avformat_new_stream)                 \
    X(avformat_open_input) X(avformat_write_header) X(avio_closep) X(avio_open)                  \
    X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)         \
    X(sws_freeContext) X(sws_getCachedContext) X(sws_scale)
// clang-format on

namespace korvel::lazy {

struct FfmpegFunctions {
    KORVEL_LIBRARY_TABLE(KORVEL_FFMPEG_FUNCTIONS)
};

const OptionalLibrary<FfmpegFunctions>& ffmpeg();
// FFmpeg's functions, once `ffmpeg()` has loaded (each null before).
inline const FfmpegFunctions& av() { return ffmpeg().functions(); }

// Deleters of FFmpeg's objects for std::unique_ptr, through the table.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { av().avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { av().avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av().av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av().av_packet_free(&p); }
};
struct ScalerFreer {
    void operator()(SwsContext* s) const { av().sws_freeContext(s); }
};

}  // namespace korvel::lazy
