// Feeds arbitrary bytes to the streaming LTC decoder as 16-bit samples, in blocks whose sizes the
// input chooses, at a sample rate the input chooses, and checks that every frame it reports is in
// range and in stream order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/services/probe/ltc_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    static constexpr double kRates[] = {8000, 44100, 48000, 96000, 192000};
    korvel::LTCDecoder decoder(kRates[data[0] % 5]);
    const std::size_t block = 1 + data[1] * 37u;
    std::vector<float> samples;
    for (std::size_t i = 2; i + 1 < size; i += 2) {
        const auto value = static_cast<std::int16_t>(data[i] | (data[i + 1] << 8));
        samples.push_back(static_cast<float>(value) / 32768.0f);
    }
    double lastStart = -1;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        const std::size_t count = std::min(block, samples.size() - at);
        decoder.write(std::span(samples.data() + at, count));
        while (const auto frame = decoder.read()) {
            if (frame->hours > 23 || frame->minutes > 59 || frame->seconds > 59 ||
                frame->frames > 59 || frame->startSample < lastStart ||
                frame->endSample <= frame->startSample ||
                frame->endSample > static_cast<double>(decoder.samplesWritten())) {
                std::abort();
            }
            lastStart = frame->startSample;
        }
    }
    return 0;
}
