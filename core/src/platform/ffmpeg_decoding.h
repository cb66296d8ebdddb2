#pragma once
// The decode loop the picture readers share: packets of one stream go to the decoder until it
// gives a frame, and the end of the file drains it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/ffmpeg_library.h"

namespace korvel::ffmpeg_decoding {

// Fills `frame` with the next decoded picture of `stream`; false at the end or on an error.
// `draining` is set once the file is read to its end and stays set.
inline bool receiveFrame(AVFormatContext* format, AVCodecContext* codec, AVPacket* packet, int stream,
                         bool& draining, AVFrame* frame) {
    while (true) {
        const int received = lazy::av().avcodec_receive_frame(codec, frame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN) || draining) return false;
        // Send the next packet of the stream.
        while (true) {
            if (lazy::av().av_read_frame(format, packet) < 0) {
                draining = true;
                if (lazy::av().avcodec_send_packet(codec, nullptr) < 0) return false;
                break;
            }
            const bool ours = packet->stream_index == stream;
            const int sent = ours ? lazy::av().avcodec_send_packet(codec, packet) : 0;
            lazy::av().av_packet_unref(packet);
            // A damaged packet is skipped; the decoder picks up again at the next one.
            if (ours && (sent >= 0 || sent == AVERROR_INVALIDDATA)) break;
        }
    }
}

}  // namespace korvel::ffmpeg_decoding
