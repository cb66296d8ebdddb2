#include "zephrane/values/timecode.h"

#include <functional>

#include "zephrane/extensions/number_format.h"
#include "zephrane/extensions/value_hash.h"
#include "zephrane/values/pattern.h"

namespace zephrane {

namespace {

const Pattern& timecodePattern() {
    static const Pattern pattern(
        R"(\A(?<h>[0-9]{2}):(?<m>[0-9]{2}):(?<s>[0-9]{2})(?<df>[:;])(?<f>[0-9]+)\z)");
    return pattern;
}

// At least two digits, a leading zero below ten, a minus sign before the digits when negative.
std::string twoDigits(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative) {
        digits.erase(0, 1);
    }
    if (digits.size() < 2) {
        digits.insert(0, 2 - digits.size(), '0');
    }
    return negative ? "-" + digits : digits;
}

// Turns a count of frames since zero into the frame count of its drop-frame label, by adding
// back the labels skipped at the start of every minute that is not a multiple of ten.
mpz_class dropFrameLabelCount(const mpz_class& frames, long nominalRate) {
    const long dropped = nominalRate / 15;  // 2 at 29.97, 4 at 59.94
    const long perMinute = nominalRate * 60 - dropped;
    const long perTenMinutes = nominalRate * 600 - dropped * 9;
    mpz_class tens, rest;
    mpz_tdiv_qr_ui(tens.get_mpz_t(), rest.get_mpz_t(), frames.get_mpz_t(),
                   static_cast<unsigned long>(perTenMinutes));
    mpz_class skipped = tens * (dropped * 9);
    if (rest > dropped) {
        skipped += mpz_class((rest - dropped) / perMinute) * dropped;
    }
    return frames + skipped;
}

}  // namespace

std::optional<Timecode> Timecode::parse(std::string_view text) {
    const auto match = timecodePattern().matchGroups(text);
    if (!match) {
        return std::nullopt;
    }
    Timecode timecode;
    std::int64_t* fields[] = {&timecode.hours, &timecode.minutes, &timecode.seconds,
                              &timecode.frames};
    const char* groups[] = {"h", "m", "s", "f"};
    for (int i = 0; i < 4; ++i) {
        const auto value = parseInteger((*match)[groups[i]].value_or(""));
        if (!value) {
            return std::nullopt;
        }
        *fields[i] = *value;
    }
    timecode.dropFrame = (*match)["df"] == std::string(dfToken);
    return timecode;
}

std::optional<Timecode> Timecode::at(const Time& time, const Time& frameDuration, bool dropFrame) {
    if (frameDuration <= Time::zero()) {
        return std::nullopt;
    }
    const mpq_class& duration = frameDuration.value();
    mpz_class frames = quotientAndRemainder(abs(time.value()), duration).first;

    // The nominal rate is the exact rate rounded to the nearest whole number of frames.
    mpq_class exactRate = 1 / duration;
    mpz_class nominal;
    mpz_fdiv_q(nominal.get_mpz_t(),
               mpz_class(exactRate.get_num() * 2 + exactRate.get_den()).get_mpz_t(),
               mpz_class(exactRate.get_den() * 2).get_mpz_t());
    if (nominal < 1) {
        nominal = 1;
    }
    const bool droppingRate =
        nominal % 30 == 0 && nominal.fits_slong_p() && duration == mpq_class(1001, nominal * 1000);
    if (dropFrame && droppingRate) {
        frames = dropFrameLabelCount(frames, nominal.get_si());
    }

    mpz_class wholeSeconds, frameField;
    if (duration > 1) {
        // Frames longer than a second: a label per second would skip seconds, so the label is
        // the whole second the frame starts in, frame field zero.
        const mpq_class start = frames * duration;
        mpz_fdiv_q(wholeSeconds.get_mpz_t(), start.get_num_mpz_t(), start.get_den_mpz_t());
    } else {
        mpz_tdiv_qr(wholeSeconds.get_mpz_t(), frameField.get_mpz_t(), frames.get_mpz_t(),
                    nominal.get_mpz_t());
    }
    const mpz_class hours = wholeSeconds / 3600;
    const mpz_class minutes = (wholeSeconds % 3600) / 60;
    const mpz_class seconds = wholeSeconds % 60;

    const int sign = sgn(time.value()) < 0 ? -1 : 1;
    Timecode timecode;
    timecode.dropFrame = dropFrame;
    const mpz_class* sources[] = {&hours, &minutes, &seconds, &frameField};
    std::int64_t* fields[] = {&timecode.hours, &timecode.minutes, &timecode.seconds,
                              &timecode.frames};
    for (int i = 0; i < 4; ++i) {
        const auto value = toInt64(*sources[i]);
        if (!value) {
            return std::nullopt;
        }
        *fields[i] = sign * *value;
    }
    return timecode;
}

std::optional<Timecode> Timecode::fromAttributeValue(std::string_view text, const XMLContext&) {
    return parse(text);
}

std::optional<std::string> Timecode::attributeValue(const XMLContext&) const {
    return description();
}

std::string Timecode::description() const {
    return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds) +
           std::string(dropFrame ? dfToken : ndfToken) + twoDigits(frames);
}

}  // namespace zephrane

std::size_t std::hash<zephrane::Timecode>::operator()(const zephrane::Timecode& t) const noexcept {
    std::size_t seed = 0;
    for (const std::int64_t field :
         {t.hours, t.minutes, t.seconds, t.frames, static_cast<std::int64_t>(t.dropFrame)}) {
        seed = zephrane::combineHash(seed, std::hash<std::int64_t>{}(field));
    }
    return seed;
}
