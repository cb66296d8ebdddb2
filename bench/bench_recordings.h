#pragma once
// Broadcast Wave recordings for the benchmarks that scan a shooting day: eight 24-bit channels
// at 48 kHz with a bext time reference and an iXML record, written as a header whose audio is a
// hole, so that thousands of them cost little disk.

#include <cstdint>
#include <cstring>
#include <string>

namespace korvel::bench {

inline constexpr int kRecordingChannels = 8;
inline constexpr int kRecordingRate = 48000;
inline constexpr int kRecordingBytesPerSample = 3;
inline constexpr int kDayStartSeconds = 8 * 3600;
inline constexpr int kTakesSecondsApart = 40;  // between one take and the next

// The bytes of `seconds` of a recording's audio.
inline constexpr uint32_t recordingDataBytes(int seconds) {
    return uint32_t(kRecordingRate) * uint32_t(seconds) * kRecordingChannels * kRecordingBytesPerSample;
}

inline void put16(std::string& out, uint16_t v) { out.append({char(v & 0xff), char(v >> 8)}); }
inline void put32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(char((v >> shift) & 0xff));
}

inline std::string riffChunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    put32(out, uint32_t(body.size()));
    out += body;
    if (body.size() % 2 != 0) out.push_back('\0');
    return out;
}

// The header of take `take` (scene 1 + take / 8, take 1 + take % 8, starting `take` × 40 s after
// 08:00:00), up to the data chunk's size; `timecodeRate` is the iXML rate, e.g. "25/1".
inline std::string recordingHeader(int take, uint32_t dataBytes, const char* timecodeRate) {
    constexpr int kChannels = kRecordingChannels, kRate = kRecordingRate,
                  kBytesPerSample = kRecordingBytesPerSample;
    std::string fmt;
    put16(fmt, 1);
    put16(fmt, kChannels);
    put32(fmt, kRate);
    put32(fmt, kRate * kChannels * kBytesPerSample);
    put16(fmt, kChannels * kBytesPerSample);
    put16(fmt, 8 * kBytesPerSample);
    std::string bext(602, '\0');
    std::memcpy(&bext[256], "BENCH RECORDER", 14);
    std::memcpy(&bext[320], "2026-03-15", 10);
    std::memcpy(&bext[330], "08:00:00", 8);
    const uint64_t timeReference = uint64_t(kDayStartSeconds + kTakesSecondsApart * take) * kRate;
    for (int i = 0; i < 8; ++i) bext[338 + i] = char((timeReference >> (8 * i)) & 0xff);
    std::string tracks;
    for (int c = 1; c <= kChannels; ++c)
        tracks += "<TRACK><CHANNEL_INDEX>" + std::to_string(c) + "</CHANNEL_INDEX><INTERLEAVE_INDEX>" +
                  std::to_string(c) + "</INTERLEAVE_INDEX><NAME>Track " + std::to_string(c) + "</NAME></TRACK>";
    const std::string ixml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><IXML_VERSION>1.61</IXML_VERSION>"
                             "<PROJECT>BENCH</PROJECT><SCENE>" +
                             std::to_string(1 + take / 8) + "A</SCENE><TAKE>" + std::to_string(1 + take % 8) +
                             "</TAKE><TAPE>DAY01</TAPE><SPEED><TIMECODE_RATE>" + timecodeRate +
                             "</TIMECODE_RATE><TIMECODE_FLAG>NDF</TIMECODE_FLAG></SPEED><TRACK_LIST><TRACK_COUNT>" +
                             std::to_string(kChannels) + "</TRACK_COUNT>" + tracks + "</TRACK_LIST></BWFXML>";
    const std::string body = "WAVE" + riffChunk("fmt ", fmt) + riffChunk("bext", bext) + riffChunk("iXML", ixml);
    std::string header = "RIFF";
    put32(header, uint32_t(body.size() + 8 + dataBytes));
    header += body;
    header += "data";
    put32(header, dataBytes);
    return header;
}

}  // namespace korvel::bench
