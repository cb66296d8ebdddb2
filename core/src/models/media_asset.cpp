#include "core/models/media_asset.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/platform/local_calendar.h"
#include "core/utilities/filename_utils.h"
#include "core/utilities/timecode_utils.h"
#include "models/record_json.h"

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

nlohmann::json MediaAsset::toJson(JsonDateForm dateForm) const {
    JsonObjectWriter writer(dateForm);
    forEachField(RecordJsonWriter{writer}, *this);
    return writer.take();
}

MediaAsset MediaAsset::fromJson(const nlohmann::json& value, JsonDateForm dateForm) {
    const JsonObjectReader reader(value, dateForm);
    MediaAsset asset(Uuid(), {}, AssetKind::video);
    forEachField(RecordJsonReader{reader}, asset);
    return asset;
}

}  // namespace korvel
