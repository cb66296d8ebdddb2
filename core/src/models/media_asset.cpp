#include "core/models/media_asset.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/platform/local_calendar.h"
#include "core/utilities/filename_utils.h"
#include "core/utilities/timecode_utils.h"

namespace korvel {
namespace {

bool isDateSeparator(char c) { return c == '_' || c == '-' || c == '.'; }

bool sixDigitsAt(std::string_view text, size_t pos) {
    if (pos + 6 > text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(pos),
                       text.begin() + static_cast<std::ptrdiff_t>(pos + 6),
                       [](char c) { return c >= '0' && c <= '9'; });
}

int pairAt(std::string_view digits, size_t pos) {
    return (digits[pos] - '0') * 10 + (digits[pos + 1] - '0');
}

Date startOfLocalDay(Date date) {
    const std::time_t time = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    localtime_r(&time, &parts);
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

std::string formatRate(double rate) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3g fps", rate);
    return buffer;
}

}  // namespace

MediaAsset::MediaAsset(Uuid id, std::filesystem::path url, AssetKind kind)
    : id_(id), url_(std::move(url)), kind_(kind), filename_(url_.filename().string()) {}

double MediaAsset::slowMotionFactor() const {
    return OffspeedDetector::slowMotionFactor(sensorFrameRate, projectFrameRate);
}

bool MediaAsset::isOffspeed() const {
    if (!sensorFrameRate || !projectFrameRate || *projectFrameRate <= 0) return false;
    return std::fabs(*sensorFrameRate / *projectFrameRate - 1.0) > 0.05;
}

bool MediaAsset::isSuspectedOffspeedUnconfirmed() const {
    return offspeedConfidence &&
           offspeedConfidence->kind == OffspeedConfidence::Case::suspectedUnconfirmed;
}

SourceRateDomain MediaAsset::sourceRateDomain() const {
    if (sourceRateDomainOverride) return *sourceRateDomainOverride;
    return deriveSourceRateDomain(frameRate, sensorFrameRate, projectFrameRate);
}

std::optional<double> MediaAsset::realDurationSeconds() const {
    if (!durationSeconds) return std::nullopt;
    if (sourceRateDomain() == SourceRateDomain::sensorRate) return durationSeconds;
    return *durationSeconds / slowMotionFactor();
}

bool MediaAsset::isAtmo() const {
    return FilenameUtils::isAtmo(filename_) || (ixmlData && ixmlData->isWildTrack());
}

std::string MediaAsset::normalizedName() const { return FilenameUtils::normalize(filename_); }

std::string MediaAsset::formatDescription() const {
    if (kind_ == AssetKind::audio) {
        const std::string channels = channelCount ? std::to_string(*channelCount) + "ch" : "?ch";
        std::string rate = "?kHz";
        if (sampleRate && std::isfinite(*sampleRate) && std::fabs(*sampleRate / 1000) < 9.2e18) {
            rate = std::to_string(static_cast<int64_t>(*sampleRate / 1000)) + "kHz";
        }
        return channels + " " + rate;
    }
    const std::string size =
        width && height ? std::to_string(*width) + "x" + std::to_string(*height) : std::string("?");
    return size + " " + (frameRate ? formatRate(*frameRate) : std::string("? fps"));
}

std::optional<Date> MediaAsset::shootDay() const {
    if (const auto fromName = shootDateFromFilename(filename_)) return startOfLocalDay(*fromName);
    if (contentCreatedDate) return startOfLocalDay(*contentCreatedDate);
    return std::nullopt;
}

std::optional<Date> MediaAsset::shootDateFromFilename(std::string_view filename) {
    // Six digits YYMMDD led by the start or a separator and followed by a separator or the
    // end; a trailing separator is consumed, so neighbouring tokens cannot share it.
    size_t from = 0;
    while (from < filename.size()) {
        size_t digits = std::string_view::npos;
        size_t matchEnd = 0;
        for (size_t p = from; p < filename.size(); ++p) {
            size_t start = std::string_view::npos;
            if (p == 0 && sixDigitsAt(filename, 0)) {
                start = 0;
            } else if (isDateSeparator(filename[p]) && sixDigitsAt(filename, p + 1)) {
                start = p + 1;
            }
            if (start == std::string_view::npos) continue;
            const size_t after = start + 6;
            if (after == filename.size() || isDateSeparator(filename[after])) {
                digits = start;
                matchEnd = after == filename.size() ? after : after + 1;
                break;
            }
        }
        if (digits == std::string_view::npos) return std::nullopt;
        const int yy = pairAt(filename, digits);
        const int month = pairAt(filename, digits + 2);
        const int day = pairAt(filename, digits + 4);
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
            if (auto date = localNoon(yy > 79 ? 1900 + yy : 2000 + yy, month, day)) return date;
        }
        from = matchEnd;
    }
    return std::nullopt;
}

namespace {

using Field = MediaAsset::Field;

// Writes one field of the list in its JSON form.
struct FieldWriter {
    JsonObjectWriter& out;

    void operator()(Field f, const Uuid& id) { out.uuid(f.key, id); }
    void operator()(Field f, const std::filesystem::path& url) { out.fileUrl(f.key, url); }
    void operator()(Field f, AssetKind kind) { out.set(f.key, rawValue(kind)); }
    void operator()(Field f, const std::string& text) { out.set(f.key, text); }
    void operator()(Field f, const std::optional<std::string>& text) { out.optional(f.key, text); }
    void operator()(Field f, const std::optional<int64_t>& value) { out.optional(f.key, value); }
    void operator()(Field f, const std::optional<uint64_t>& value) { out.optional(f.key, value); }
    void operator()(Field f, const std::optional<Date>& date) { out.optionalDate(f.key, date); }
    void operator()(Field f, const std::optional<double>& value) {
        if (f.form == Field::Form::rate) {
            out.optionalRate(f.key, value);
        } else {
            out.optionalNumber(f.key, value);
        }
    }
    void operator()(Field f, const std::optional<OffspeedConfidence>& value) {
        if (value) out.set(f.key, value->toJson());
    }
    void operator()(Field f, const std::optional<SourceRateDomain>& value) {
        if (value) out.set(f.key, rawValue(*value));
    }
    void operator()(Field f, const std::optional<IXMLData>& value) {
        if (value) out.set(f.key, value->toJson());
    }
    // Flat keys, so that records written before the rate had its numbering still read.
    void operator()(Field, const std::optional<StartTimecode>& start) {
        if (!start) return;
        out.set("startTimecodeString", start->text);
        if (start->rate) {
            out.optionalRate("timecodeRate", start->rate->framesPerSecond());
            out.set("timecodeDropFrame", start->rate->dropFrame);
        }
        out.optionalNumber("timecodeStartSeconds", start->exactSeconds);
    }
};

// Reads one field of the list from its JSON form.
struct FieldReader {
    const JsonObjectReader& in;

    void operator()(Field f, Uuid& id) { id = in.uuid(f.key); }
    void operator()(Field f, std::filesystem::path& url) { url = in.fileUrl(f.key); }
    void operator()(Field f, AssetKind& kind) {
        const std::string text = in.string(f.key);
        const std::optional<AssetKind> known = assetKindFromRawValue(text);
        if (!known) {
            JsonObjectReader::fail(JsonDecodeError::Kind::dataCorrupted, f.key,
                                   "\"" + text + "\" is neither video nor audio");
        }
        kind = *known;
    }
    void operator()(Field f, std::string& text) { text = in.string(f.key); }
    void operator()(Field f, std::optional<std::string>& text) { text = in.optionalString(f.key); }
    void operator()(Field f, std::optional<int64_t>& value) { value = in.optionalInteger(f.key); }
    void operator()(Field f, std::optional<uint64_t>& value) { value = in.optionalUnsigned(f.key); }
    void operator()(Field f, std::optional<Date>& date) { date = in.optionalDate(f.key); }
    void operator()(Field f, std::optional<double>& value) {
        value = f.form == Field::Form::rate ? in.optionalRate(f.key) : in.optionalNumber(f.key);
    }
    void operator()(Field f, std::optional<OffspeedConfidence>& value) {
        value = in.optionalNested(f.key, OffspeedConfidence::fromJson);
    }
    void operator()(Field f, std::optional<SourceRateDomain>& value) {
        value.reset();
        const auto text = in.optionalString(f.key);
        if (!text) return;
        value = sourceRateDomainFromRawValue(*text);
        if (!value) {
            JsonObjectReader::fail(JsonDecodeError::Kind::dataCorrupted, f.key,
                                   "\"" + *text + "\" is no source-rate domain");
        }
    }
    void operator()(Field f, std::optional<IXMLData>& value) {
        value = in.optionalNested(f.key, IXMLData::fromJson);
    }
    // A rate stored without its numbering (written before the flag existed) takes the numbering
    // the text was written in.
    void operator()(Field, std::optional<StartTimecode>& start) {
        start.reset();
        auto text = in.optionalString("startTimecodeString");
        if (!text) return;
        std::optional<TimecodeRate> rate;
        if (const auto fps = in.optionalRate("timecodeRate")) {
            const bool drop =
                in.optionalBoolean("timecodeDropFrame").value_or(Timecode::writtenDropFrame(*text));
            rate = TimecodeUtils::exactFrameRate(*fps, drop);
            if (!rate) {
                if (const auto nearest = TimecodeUtils::frameRateIfDefined(*fps))
                    rate = nearest->withDropFrame(drop);
            }
        }
        start = StartTimecode{std::move(*text), rate, in.optionalNumber("timecodeStartSeconds")};
    }
};

}  // namespace

nlohmann::json MediaAsset::toJson(JsonDateForm dateForm) const {
    JsonObjectWriter writer(dateForm);
    forEachField(FieldWriter{writer}, *this);
    return writer.take();
}

MediaAsset MediaAsset::fromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    const JsonObjectReader reader(value, dateForm);
    MediaAsset asset(Uuid(), {}, AssetKind::video);
    forEachField(FieldReader{reader}, asset);
    return asset;
}

}  // namespace korvel
