// korvel-sample-media: writes one production-sound recording as a field recorder would: a
// Broadcast Wave file whose bext time reference places it on the timecode clock and whose iXML
// names the scene, take, tape, timecode rate and tracks. The sound is a quiet tone with a clap;
// `--quiet-from SECONDS` leaves only faint steady room noise from that time on, as a recordist
// lets the room run after a take.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/audio/bwf_writer.h"
#include "core/utilities/timecode_utils.h"

using namespace korvel;

namespace {

constexpr const char* kUsage =
    "Usage: korvel-sample-media FILE --start TIMECODE --rate IXML_RATE --seconds N\n"
    "                           [--scene S] [--take T] [--tape T] [--channels N]\n"
    "                           [--originator TEXT] [--date YYYY-MM-DD] [--wild]\n"
    "                           [--quiet-from SECONDS] [--sample-rate HZ]\n"
    "                           [--names NAME,NAME,...]\n"
    "--channels takes 1 to 64 tracks; --names names them in order (the others keep\n"
    "Mix, Boom, Lav 1, ...).\n";

std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ixmlDocument(const std::map<std::string, std::string>& o, int channels, bool wild) {
    static const char* kTrackNames[] = {"Mix",   "Boom",  "Lav 1", "Lav 2",
                                        "Lav 3", "Lav 4", "Lav 5", "Lav 6"};
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" "
           "encoding=\"UTF-8\"?>\n<BWFXML>\n<IXML_VERSION>1.61</IXML_VERSION>\n"
        << "<PROJECT>KorvelSync Sample</PROJECT>\n"
        << "<SCENE>" << escapeXml(o.at("scene")) << "</SCENE>\n"
        << "<TAKE>" << escapeXml(o.at("take")) << "</TAKE>\n"
        << "<TAPE>" << escapeXml(o.at("tape")) << "</TAPE>\n"
        << "<CIRCLED>FALSE</CIRCLED>\n"
        << "<WILD_TRACK>" << (wild ? "TRUE" : "FALSE") << "</WILD_TRACK>\n"
        << "<SPEED>\n<TIMECODE_RATE>" << escapeXml(o.at("rate"))
        << "</TIMECODE_RATE>\n<TIMECODE_FLAG>NDF</TIMECODE_FLAG>\n</SPEED>\n"
        << "<TRACK_LIST>\n<TRACK_COUNT>" << channels << "</TRACK_COUNT>\n";
    std::vector<std::string> names;
    if (o.count("names")) {
        std::istringstream list(o.at("names"));
        for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    }
    for (int c = 0; c < channels; ++c) {
        const std::string name =
            static_cast<size_t>(c) < names.size() ? names[static_cast<size_t>(c)] : kTrackNames[c % 8];
        xml << "<TRACK><CHANNEL_INDEX>" << c + 1 << "</CHANNEL_INDEX><INTERLEAVE_INDEX>" << c + 1
            << "</INTERLEAVE_INDEX><NAME>" << escapeXml(name) << "</NAME></TRACK>\n";
    }
    xml << "</TRACK_LIST>\n</BWFXML>\n";
    return xml.str();
}

int run(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::cout << kUsage;
        return argc < 2 ? 2 : 0;
    }
    std::map<std::string, std::string> o = {
        {"scene", "1"},        {"take", "1"},          {"tape", "SAMPLE"},
        {"channels", "2"},     {"rate", "24000/1001"}, {"originator", "KorvelSync Sample"},
        {"date", "2024-03-15"}};
    bool wild = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--wild") {
            wild = true;
        } else if (arg.rfind("--", 0) == 0 && i + 1 < argc) {
            o[arg.substr(2)] = argv[++i];
        } else {
            std::cerr << "korvel-sample-media: unexpected argument '" << arg << "'\n" << kUsage;
            return 2;
        }
    }
    if (!o.count("start") || !o.count("seconds")) {
        std::cerr << "korvel-sample-media: --start and --seconds are required\n" << kUsage;
        return 2;
    }
    const auto rate = TimecodeUtils::timecodeFrameRate(o.at("rate"));
    if (!rate) {
        std::cerr << "korvel-sample-media: unreadable rate '" << o.at("rate") << "'\n";
        return 2;
    }
    const int channels = std::clamp(std::atoi(o.at("channels").c_str()), 1, 64);
    const double seconds = std::atof(o.at("seconds").c_str());
    const double quietFrom = o.count("quiet-from") ? std::atof(o.at("quiet-from").c_str()) : seconds;
    const double sampleRate =
        o.count("sample-rate") ? std::clamp(std::atof(o.at("sample-rate").c_str()), 8000.0, 384000.0) : 48000;

    BwfFormat format;
    format.sampleRate = static_cast<std::uint32_t>(sampleRate);
    format.channelCount = static_cast<std::uint16_t>(channels);
    format.bitsPerSample = 24;
    const double start = TimecodeUtils::tcToSeconds(o.at("start"), *rate);
    format.bext =
        BwfBext{.description = "sTAKE=" + o.at("take"),
                .originator = o.at("originator"),
                .originatorReference = {},
                .originationDate = o.at("date"),
                .originationTime = "10:00:00",
                .timeReference = static_cast<std::uint64_t>(std::llround(start * sampleRate))};
    format.ixml = ixmlDocument(o, channels, wild);

    // A quiet tone per channel, room noise, and a clap one second in.
    const auto frames = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    std::mt19937 noise(42);
    std::uniform_real_distribution<float> hiss(-0.003f, 0.003f);
    // About −71 dBFS: under the room-tone scan's −60 dBFS ceiling.
    constexpr float roomNoise = 0.0005f / 0.003f;
    const double pi = std::acos(-1.0);
    for (size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / sampleRate;
        const double clap = (t >= 1.0 && t < 1.02) ? 0.8 * std::exp(-(t - 1.0) * 200.0) : 0.0;
        for (int c = 0; c < channels; ++c) {
            if (t >= quietFrom) {
                samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                    roomNoise * hiss(noise);
                continue;
            }
            const double tone = wild ? 0.0 : 0.05 * std::sin(2 * pi * (220.0 * (c + 1)) * t);
            samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(tone + (wild ? 0.0 : clap * (c % 2 ? -1 : 1))) + hiss(noise);
        }
    }
    BwfWriter::writeFile(argv[1], format, samples);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "korvel-sample-media: " << error.what() << '\n';
        return 1;
    }
}
