#include "dtd_values.h"

#include <algorithm>
#include <map>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>
#include <string_view>

namespace zephrane::testing::dtd_values {

namespace {

std::string timeValue(Random& random) {
    static constexpr std::array<std::int64_t, 6> denominators{1, 24, 25, 30000, 48000, 2500};
    const std::int64_t d = pick(random, denominators);
    std::int64_t n = static_cast<std::int64_t>(below(random, 4)) == 0
                         ? 0
                         : static_cast<std::int64_t>(below(random, 200000)) * (d == 30000 ? 1001 : 1);
    if (n == 0) return "0s";
    const std::int64_t g = std::gcd(n, d);
    n /= g;
    const std::int64_t reduced = d / g;
    if (reduced == 1) return std::to_string(n) + "s";
    return std::to_string(n) + "/" + std::to_string(reduced) + "s";
}

std::string decimalValue(Random& random) {
    static constexpr std::array<std::string_view, 9> values{"0",   "1",    "-1",  "0.5",  "2.25",
                                                            "100", "-12.5", "0.125", "45"};
    return std::string(pick(random, values));
}

std::string integerValue(Random& random) {
    static constexpr std::array<std::string_view, 6> values{"0", "1", "2", "-1", "3", "12"};
    return std::string(pick(random, values));
}

std::string countValue(Random& random) { return std::to_string(1 + below(random, 8)); }

std::string pointValue(Random& random) { return decimalValue(random) + " " + decimalValue(random); }

std::string wordValue(Random& random) {
    static constexpr std::array<std::string_view, 8> words{
        "Take", "A-cam", "Scene 12", "r\xC3\xA9sum\xC3\xA9", "one & two", "<b>", "x\"y", "Z'"};
    return std::string(pick(random, words));
}

std::string roleValue(Random& random, bool audio) {
    static constexpr std::array<std::string_view, 4> audioRoles{"dialogue", "dialogue.dialogue-1",
                                                                "music", "effects.atmosphere"};
    static constexpr std::array<std::string_view, 3> videoRoles{"video", "titles",
                                                                "video.video-2"};
    return std::string(audio ? pick(random, audioRoles) : pick(random, videoRoles));
}

}  // namespace

Shape shapeOf(const std::string& element, const std::string& attribute, FCPXMLVersion version) {
    if (attribute == "colorSpaceOverride" && version == FCPXMLVersion::v1_6)
        return Shape::renderColorSpace;  // the 1.6 texts are the render colour-space names
    // Formats before 1.9 list no fisheye projections (in the DTD's comment).
    if (element == "format" && attribute == "projection" && version < FCPXMLVersion::v1_9)
        return Shape::flatProjection;
    static const std::map<std::string, Shape> byName{
        {"offset", Shape::time},
        {"start", Shape::time},
        {"duration", Shape::time},
        {"audioStart", Shape::time},
        {"audioDuration", Shape::time},
        {"tcStart", Shape::time},
        {"time", Shape::time},
        {"inTime", Shape::time},
        {"outTime", Shape::time},
        {"posterOffset", Shape::time},
        {"frameDuration", Shape::time},
        {"lane", Shape::integer},
        {"srcID", Shape::count},
        {"audioChannels", Shape::count},
        {"audioSources", Shape::count},
        {"videoSources", Shape::count},
        {"width", Shape::count},
        {"height", Shape::count},
        {"paspH", Shape::count},
        {"paspV", Shape::count},
        {"audioRate", Shape::hertz},
        {"modDate", Shape::date},
        {"hasAudio", Shape::flag},
        {"hasVideo", Shape::flag},
        {"completed", Shape::flag},
        {"role", Shape::audioRole},
        {"audioRole", Shape::audioRole},
        {"videoRole", Shape::videoRole},
        {"srcCh", Shape::sourceChannels},
        {"outCh", Shape::outputChannels},
        {"src", Shape::url},
        {"url", Shape::url},
        {"colorSpace", Shape::videoColorSpace},
        {"renderColorSpace", Shape::renderColorSpace},
        {"projection", Shape::projection},
        {"projectionOverride", Shape::projection},
        {"stereoscopic", Shape::stereoscopic},
        {"stereoscopicOverride", Shape::stereoscopic},
        {"heroEye", Shape::heroEye},
        {"heroEyeOverride", Shape::heroEye},
        {"fieldOrder", Shape::fieldOrder},
        {"colorSpaceOverride", Shape::colorOverride},
        {"customLUTOverride", Shape::lutOverride},
        {"position", Shape::point},
        {"anchor", Shape::point},
        {"topLeft", Shape::point},
        {"topRight", Shape::point},
        {"botLeft", Shape::point},
        {"botRight", Shape::point},
        {"shadowOffset", Shape::point},
        {"fontColor", Shape::color},
        {"backgroundColor", Shape::color},
        {"strokeColor", Shape::color},
        {"shadowColor", Shape::color},
        {"fontSize", Shape::decimal},
        {"kerning", Shape::decimal},
        {"baseline", Shape::decimal},
        {"baselineOffset", Shape::decimal},
        {"lineSpacing", Shape::decimal},
        {"strokeWidth", Shape::decimal},
        {"shadowBlurRadius", Shape::decimal},
        {"amount", Shape::decimal},
        {"uniformity", Shape::decimal},
        {"convergence", Shape::decimal},
        {"pan", Shape::decimal},
        {"tilt", Shape::decimal},
        {"roll", Shape::decimal},
        {"fieldOfView", Shape::decimal},
        {"aperture", Shape::decimal},
        {"peakNitsOfPQSource", Shape::decimal},
        {"peakNitsOfSDRToPQSource", Shape::decimal},
        {"depth", Shape::decimal},
        {"distance", Shape::decimal},
        {"interaxial", Shape::decimal},
        {"latitude", Shape::decimal},
        {"longitude", Shape::decimal},
        {"xOrientation", Shape::decimal},
        {"yOrientation", Shape::decimal},
        {"zOrientation", Shape::decimal},
        {"xPosition", Shape::decimal},
        {"yPosition", Shape::decimal},
        {"zPosition", Shape::decimal},
        {"left", Shape::decimal},
        {"right", Shape::decimal},
        {"top", Shape::decimal},
        {"bottom", Shape::decimal},
        {"rotation", Shape::decimal},
        {"LFE_balance", Shape::decimal},
        {"ambient_direct_mix", Shape::decimal},
        {"attenuate_collapse_mix", Shape::decimal},
        {"center_balance", Shape::decimal},
        {"front_back_mix", Shape::decimal},
        {"left_right_mix", Shape::decimal},
        {"original_decoded_mix", Shape::decimal},
        {"stereo_spread", Shape::decimal},
        {"surround_width", Shape::decimal},
    };
    if (element == "adjust-volume" && attribute == "amount") return Shape::decibels;
    if (element == "adjust-transform" && attribute == "scale") return Shape::point;
    if (element == "adjust-360-transform" && attribute == "scale") return Shape::point;
    if (element == "timept" && attribute == "value") return Shape::time;
    if (element == "match-time" && attribute == "value") return Shape::date;
    if (element == "video" && attribute == "role") return Shape::videoRole;
    if ((element == "title" || element == "live-drawing") && attribute == "role")
        return Shape::videoRole;
    if (element == "caption" && attribute == "role") return Shape::text;
    if (element == "format" && attribute == "name") return Shape::formatName;
    if (element == "adjust-panner" && attribute == "mode") return Shape::pannerMode;
    if (element == "adjust-blend" && attribute == "mode") return Shape::blendMode;
    if (element == "text" && attribute == "roll-up-height") return Shape::count;
    auto found = byName.find(attribute);
    return found == byName.end() ? Shape::text : found->second;
}

std::string valueOf(Shape shape, Random& random) {
    switch (shape) {
        case Shape::text: return wordValue(random);
        case Shape::time: return timeValue(random);
        case Shape::decimal: return decimalValue(random);
        case Shape::integer: return integerValue(random);
        case Shape::count: return countValue(random);
        case Shape::point: return pointValue(random);
        case Shape::decibels: {
            static constexpr std::array<std::string_view, 4> values{"0dB", "-6dB", "3.5dB",
                                                                    "-96dB"};
            return std::string(pick(random, values));
        }
        case Shape::hertz: {
            static constexpr std::array<std::string_view, 3> values{"48000", "44100", "96000"};
            return std::string(pick(random, values));
        }
        case Shape::date: {
            static constexpr std::array<std::string_view, 3> values{
                "2024-01-02 03:04:05 +0100", "2019-12-31 23:59:59 -0800",
                "2026-06-15 12:00:00 +0000"};
            return std::string(pick(random, values));
        }
        case Shape::flag: return chance(random, 0.5) ? "1" : "0";
        case Shape::audioRole: return roleValue(random, true);
        case Shape::videoRole: return roleValue(random, false);
        case Shape::sourceChannels: {
            static constexpr std::array<std::string_view, 3> values{"1", "1, 2", "3, 4, 5"};
            return std::string(pick(random, values));
        }
        case Shape::outputChannels: {
            static constexpr std::array<std::string_view, 3> values{"L", "L, R", "C, LFE, Ls"};
            return std::string(pick(random, values));
        }
        case Shape::url: {
            static constexpr std::array<std::string_view, 3> values{
                "file:///media/A001.mov", "file:///media/Sound%20Roll/T01.wav",
                "file:///media/x.png"};
            return std::string(pick(random, values));
        }
        case Shape::videoColorSpace: {
            static constexpr std::array<std::string_view, 3> values{
                "1-1-1 (Rec. 709)", "9-18-9 (Rec. 2020 HLG)", "1-1-1"};
            return std::string(pick(random, values));
        }
        case Shape::renderColorSpace: {
            static constexpr std::array<std::string_view, 3> values{"Rec. 709", "Rec. 2020",
                                                                    "Rec. 601 (PAL)"};
            return std::string(pick(random, values));
        }
        case Shape::formatName: {
            static constexpr std::array<std::string_view, 3> values{
                "FFVideoFormat1080p2997", "FFVideoFormat720p25", "FFVideoFormatRateUndefined"};
            return std::string(pick(random, values));
        }
        case Shape::projection: {
            static constexpr std::array<std::string_view, 4> values{"none", "equirectangular",
                                                                    "fisheye", "cubic"};
            return std::string(pick(random, values));
        }
        case Shape::stereoscopic: {
            static constexpr std::array<std::string_view, 3> values{"mono", "side by side",
                                                                    "over under"};
            return std::string(pick(random, values));
        }
        case Shape::heroEye: return chance(random, 0.5) ? "left" : "right";
        case Shape::fieldOrder: {
            static constexpr std::array<std::string_view, 3> values{"progressive", "upper first",
                                                                    "lower first"};
            return std::string(pick(random, values));
        }
        case Shape::colorOverride: {
            static constexpr std::array<std::string_view, 2> values{"1-1-1 (Rec. 709)",
                                                                    "9-16-9 (Rec. 2020 PQ)"};
            return std::string(pick(random, values));
        }
        case Shape::lutOverride: {
            static constexpr std::array<std::string_view, 2> values{
                "3 (ARRI_LogC_DefaultToneMap)", "LUT:f9814a42 (Custom-LUT)"};
            return std::string(pick(random, values));
        }
        case Shape::color: return "1 0.5 0 1";
        case Shape::flatProjection: {
            static constexpr std::array<std::string_view, 3> values{"none", "equirectangular",
                                                                    "cubic"};
            return std::string(pick(random, values));
        }
        case Shape::pannerMode: return chance(random, 0.5) ? "3 (Dialogue)" : "0 (Default)";
        case Shape::blendMode: return chance(random, 0.5) ? "4 (Multiply)" : "0 (Normal)";
    }
    return wordValue(random);
}

/// Text content: words, white space of every kind, characters that need escaping.
std::string textValue(Random& random, bool mayBeBlank) {
    static constexpr std::array<std::string_view, 9> pieces{
        "Hello", " ", "World", "  ", "\n", "\t", "&amp; <", "caf\xC3\xA9", "1.5"};
    std::string text;
    const std::size_t count = 1 + below(random, 4);
    for (std::size_t i = 0; i < count; ++i) text += pieces[below(random, pieces.size())];
    if (!mayBeBlank && text.find_first_not_of(" \n\t") == std::string::npos) text += "x";
    // "&amp; <" stands for the characters & and <.
    for (std::size_t at; (at = text.find("&amp; <")) != std::string::npos;)
        text.replace(at, 7, "& <");
    return text;
}

std::string escaped(const std::string& text, bool attribute) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += attribute ? "&quot;" : "\""; break;
            case '\n': out += attribute ? "&#10;" : "\n"; break;
            case '\t': out += attribute ? "&#9;" : "\t"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace zephrane::testing::dtd_values
