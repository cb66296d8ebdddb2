#include "core/services/probe/container_probe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/ffmpeg_library.h"
#include "services/probe/media_extension.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace korvel {
namespace {

using lazy::FormatCloser;

constexpr std::uint32_t packedFourCC(char a, char b, char c, char d) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The demuxer for an extension; unknown extensions are left to libavformat's own detection.
const AVInputFormat* demuxerFor(const std::filesystem::path& file) {
    const std::string ext = media_extension::lowered(file);
    const char* name = nullptr;
    if (ext == "mov" || ext == "mp4" || ext == "m4v")
        name = "mov";
    else if (ext == "wav" || ext == "bwf")
        name = "wav";
    else if (ext == "aif" || ext == "aiff")
        name = "aiff";
    else if (ext == "mxf")
        name = "mxf";
    return name ? lazy::av().av_find_input_format(name) : nullptr;
}

// libavformat keeps the tag as the file stores it, least significant byte first.
std::uint32_t appleOrder(std::uint32_t tag) {
    return ((tag & 0xFFu) << 24) | ((tag & 0xFF00u) << 8) | ((tag >> 8) & 0xFF00u) | (tag >> 24);
}

// Containers without sample entries (MXF) name only the codec: use the code that a QuickTime
// file would carry for it.
std::optional<std::uint32_t> fourCCForCodec(const AVCodecParameters& par) {
    switch (par.codec_id) {
        case AV_CODEC_ID_H264:
            return packedFourCC('a', 'v', 'c', '1');
        case AV_CODEC_ID_HEVC:
            return packedFourCC('h', 'v', 'c', '1');
        case AV_CODEC_ID_MPEG2VIDEO:
            return packedFourCC('m', '2', 'v', '1');
        case AV_CODEC_ID_DNXHD:
            return packedFourCC('A', 'V', 'd', 'n');
        case AV_CODEC_ID_MJPEG:
            return packedFourCC('j', 'p', 'e', 'g');
        case AV_CODEC_ID_JPEG2000:
            return packedFourCC('m', 'j', 'p', '2');
        case AV_CODEC_ID_PRORES:
            switch (par.profile) {
                case 0:
                    return packedFourCC('a', 'p', 'c', 'o');
                case 1:
                    return packedFourCC('a', 'p', 'c', 's');
                case 3:
                    return packedFourCC('a', 'p', 'c', 'h');
                case 4:
                    return packedFourCC('a', 'p', '4', 'h');
                case 5:
                    return packedFourCC('a', 'p', '4', 'x');
                default:
                    return packedFourCC('a', 'p', 'c', 'n');
            }
        default:
            return std::nullopt;
    }
}

std::optional<double> rateOf(AVRational r) {
    if (r.num <= 0 || r.den <= 0) return std::nullopt;
    return av_q2d(r);
}

using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;

bool isVideoTrack(const AVStream& st) {
    return st.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (st.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

// Whether the headers leave a track's essentials open, so that packets must be read to find
// them. A complete header (every wave file, most movies) is never read past.
bool needsStreamInfo(const AVFormatContext& ctx) {
    for (unsigned i = 0; i < ctx.nb_streams; ++i) {
        const AVStream& st = *ctx.streams[i];
        const AVCodecParameters& par = *st.codecpar;
        if (isVideoTrack(st) && (par.width <= 0 || !rateOf(st.avg_frame_rate))) return true;
        if (par.codec_type == AVMEDIA_TYPE_AUDIO &&
            (par.sample_rate <= 0 || par.ch_layout.nb_channels <= 0))
            return true;
    }
    return false;
}

// The container's duration, else the longest track's as the headers give it.
std::optional<double> durationOf(const AVFormatContext& ctx) {
    if (ctx.duration != AV_NOPTS_VALUE && ctx.duration >= 0)
        return static_cast<double>(ctx.duration) / AV_TIME_BASE;
    std::optional<double> longest;
    for (unsigned i = 0; i < ctx.nb_streams; ++i) {
        const AVStream& st = *ctx.streams[i];
        if (st.duration == AV_NOPTS_VALUE || st.duration < 0 || st.time_base.den <= 0) continue;
        const double seconds = static_cast<double>(st.duration) * av_q2d(st.time_base);
        if (!longest || seconds > *longest) longest = seconds;
    }
    return longest;
}

void readVideo(const AVStream& st, ContainerProperties& out) {
    const AVCodecParameters& par = *st.codecpar;
    if (par.width > 0 && par.height > 0) {
        out.width = par.width;
        out.height = par.height;
    }
    out.nominalFrameRate = rateOf(st.avg_frame_rate);
    const std::optional<double> base = rateOf(st.r_frame_rate);
    if (!out.nominalFrameRate) out.nominalFrameRate = base;
    // The base rate is the finest that states every frame's time: the average itself when the
    // frames come evenly (twice it for a picture stored as fields), else a multiple of it.
    if (base && out.nominalFrameRate) {
        const double ratio = *base / *out.nominalFrameRate;
        out.variableFrameRate = std::fabs(ratio - 1) > 0.05 && std::fabs(ratio - 2) > 0.02;
    }
    if (par.codec_tag != 0)
        out.videoCodecFourCC = appleOrder(par.codec_tag);
    else
        out.videoCodecFourCC = fourCCForCodec(par);
}

void readAudio(const AVStream& st, ContainerProperties& out) {
    const AVCodecParameters& par = *st.codecpar;
    if (par.ch_layout.nb_channels > 0) out.channelCount = par.ch_layout.nb_channels;
    if (par.sample_rate > 0) out.sampleRate = par.sample_rate;
}

void readMetadata(const AVDictionary* dict, ContainerProperties& out) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = lazy::av().av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        ContainerMetadataItem item;
        item.key = entry->key;
        item.commonKey = ContainerProbe::commonKeyFor(item.key);
        item.stringValue = entry->value;
        out.metadata.push_back(std::move(item));
    }
}

void silenceLibraryLog() {
    static std::once_flag once;
    // Damaged files are expected input; their diagnostics would drown the program's own output.
    std::call_once(once, [] { lazy::av().av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

std::optional<std::string> ContainerProbe::commonKeyFor(const std::string& key) {
    const std::string lower = lowercased(key);
    if (lower == "creation_time" || lower == "com.apple.quicktime.creationdate")
        return std::string("creationDate");
    return std::nullopt;
}

std::optional<ContainerProperties> ContainerProbe::read(const std::filesystem::path& file) {
    if (!lazy::ffmpeg().load()) return std::nullopt;
    silenceLibraryLog();
    AVFormatContext* raw = nullptr;
    if (lazy::av().avformat_open_input(&raw, file.c_str(), demuxerFor(file), nullptr) < 0)
        return std::nullopt;
    FormatContext ctx(raw);
    if (needsStreamInfo(*ctx)) lazy::av().avformat_find_stream_info(ctx.get(), nullptr);

    ContainerProperties out;
    out.durationSeconds = durationOf(*ctx);
    bool videoSeen = false;
    bool audioSeen = false;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream& st = *ctx->streams[i];
        if (!videoSeen && isVideoTrack(st)) {
            videoSeen = true;
            readVideo(st, out);
        } else if (!audioSeen && st.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioSeen = true;
            readAudio(st, out);
        }
    }
    readMetadata(ctx->metadata, out);
    return out;
}

}  // namespace korvel
