#include "core/playback/camera_sound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/audio/audio_file.h"
#include "platform/ffmpeg_decoding.h"
#include "platform/ffmpeg_library.h"

namespace korvel::playback {
namespace {

using lazy::FormatCloser;
using lazy::CodecCloser;

struct FrameFree {
    void operator()(AVFrame* frame) const { lazy::av().av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { lazy::av().av_packet_free(&packet); }
};
struct ResamplerFree {
    void operator()(SwrContext* resampler) const { lazy::av().swr_free(&resampler); }
};

// The kept file's name: the camera file's path, size and change time, so that a changed or
// replaced file is decoded anew.
std::optional<std::filesystem::path> keptName(const std::filesystem::path& media, const std::filesystem::path& folder) {
    std::error_code error;
    const auto size = std::filesystem::file_size(media, error);
    if (error) return std::nullopt;
    const auto changed = std::filesystem::last_write_time(media, error);
    if (error) return std::nullopt;
    const std::string key = std::filesystem::absolute(media, error).string() + '\n' + std::to_string(size) + '\n' +
                            std::to_string(changed.time_since_epoch().count());
    char name[40];
    std::snprintf(name, sizeof name, "%016zx.wav", std::hash<std::string>{}(key));
    return folder / name;
}

// Decodes the first sound stream of `media` into `target`; false when there is none, it fails
// or `stop` is set on the way.
bool decodeInto(const std::filesystem::path& media, const std::filesystem::path& target,
                const std::atomic<bool>* stop) {
    const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
    if (!korvel::lazy::ffmpeg().load()) return false;
    AVFormatContext* raw = nullptr;
    if (lazy::av().avformat_open_input(&raw, media.c_str(), nullptr, nullptr) < 0) return false;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (lazy::av().avformat_find_stream_info(format.get(), nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    const int stream =
        lazy::av().av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return false;
    std::unique_ptr<AVCodecContext, CodecCloser> codec(lazy::av().avcodec_alloc_context3(decoder));
    if (!codec ||
        lazy::av().avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) <
            0 ||
        lazy::av().avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return false;
    const int channels = codec->ch_layout.nb_channels;
    const int rate = codec->sample_rate;
    if (channels < 1 || rate <= 0) return false;
    SwrContext* rawResampler = nullptr;
    if (lazy::av().swr_alloc_set_opts2(&rawResampler, &codec->ch_layout, AV_SAMPLE_FMT_FLT, rate,
                                       &codec->ch_layout, codec->sample_fmt, rate, 0, nullptr) < 0)
        return false;
    std::unique_ptr<SwrContext, ResamplerFree> resampler(rawResampler);
    if (lazy::av().swr_init(resampler.get()) < 0) return false;
    auto writer = AudioFileWriter::create(target, rate, channels);
    if (!writer) return false;

    std::unique_ptr<AVFrame, FrameFree> frame(lazy::av().av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(lazy::av().av_packet_alloc());
    if (!frame || !packet) return false;
    std::vector<float> samples;
    bool draining = false;
    while (ffmpeg_decoding::receiveFrame(format.get(), codec.get(), packet.get(), stream, draining, frame.get())) {
        if (stopped()) return false;
        const int room = lazy::av().swr_get_out_samples(resampler.get(), frame->nb_samples);
        if (room <= 0) continue;
        samples.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels));
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
        const int converted = lazy::av().swr_convert(
            resampler.get(), &out, room, const_cast<const uint8_t**>(frame->extended_data),
            frame->nb_samples);
        if (converted < 0) return false;
        if (!writer->write({samples.data(), static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels)}))
            return false;
    }
    // What the resampler still holds.
    const int rest = lazy::av().swr_get_out_samples(resampler.get(), 0);
    if (rest > 0) {
        samples.resize(static_cast<std::size_t>(rest) * static_cast<std::size_t>(channels));
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data());
        const int converted = lazy::av().swr_convert(resampler.get(), &out, rest, nullptr, 0);
        if (converted > 0 &&
            !writer->write({samples.data(), static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels)}))
            return false;
    }
    return !stopped() && writer->framesWritten() > 0 && writer->commit();
}

bool isWholeSound(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) && audioFileInfo(file);
}

}  // namespace

std::optional<std::filesystem::path> keptCameraSound(const std::filesystem::path& media,
                                                     const std::filesystem::path& folder) {
    const auto target = keptName(media, folder);
    if (!target || !isWholeSound(*target)) return std::nullopt;
    return target;
}

std::optional<std::filesystem::path> cameraSoundFile(const std::filesystem::path& media,
                                                     const std::filesystem::path& folder,
                                                     const std::atomic<bool>* stop) {
    const auto target = keptName(media, folder);
    if (!target) return std::nullopt;
    if (isWholeSound(*target)) return target;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::nullopt;
    if (!decodeInto(media, *target, stop)) return std::nullopt;
    return target;
}

}  // namespace korvel::playback
