#include "core/models/offspeed.h"

#include <algorithm>
#include <cmath>

#include "core/platform/json_coding.h"

namespace korvel {
namespace {

bool isPositive(const std::optional<double>& rate) { return rate && *rate > 0; }

}  // namespace

std::string_view rawValue(SourceRateDomain domain) {
    return domain == SourceRateDomain::sensorRate ? "sensorRate" : "conformedExternally";
}

std::optional<SourceRateDomain> sourceRateDomainFromRawValue(std::string_view text) {
    for (SourceRateDomain domain : allSourceRateDomains) {
        if (rawValue(domain) == text) return domain;
    }
    return std::nullopt;
}

SourceRateDomain deriveSourceRateDomain(std::optional<double> fileRate,
                                        std::optional<double> sensor,
                                        std::optional<double> project) {
    if (!fileRate) return SourceRateDomain::sensorRate;
    const bool fileMatchesSensor =
        sensor && !OffspeedDetector::ratesDifferSignificantly(fileRate, sensor);
    if (!project) return SourceRateDomain::sensorRate;
    const bool fileMatchesProject = !OffspeedDetector::ratesDifferSignificantly(fileRate, project);
    return fileMatchesProject && !fileMatchesSensor ? SourceRateDomain::conformedExternally
                                                    : SourceRateDomain::sensorRate;
}

OffspeedConfidence OffspeedConfidence::confirmed(bool isOffspeed, double factor) {
    return {Case::confirmed, isOffspeed, factor};
}

OffspeedConfidence OffspeedConfidence::suspectedUnconfirmed(double factor) {
    return {Case::suspectedUnconfirmed, false, factor};
}

bool operator==(const OffspeedConfidence& a, const OffspeedConfidence& b) {
    if (a.kind != b.kind || a.factor != b.factor) return false;
    return a.kind != OffspeedConfidence::Case::confirmed || a.isOffspeed == b.isOffspeed;
}

nlohmann::json OffspeedConfidence::toJson() const {
    JsonObjectWriter inner;
    if (kind == Case::confirmed) inner.set("isOffspeed", isOffspeed);
    inner.number("factor", factor);
    return {{kind == Case::confirmed ? "confirmed" : "suspectedUnconfirmed", inner.take()}};
}

OffspeedConfidence OffspeedConfidence::fromJson(const nlohmann::json& value) {
    const JsonObjectReader reader(value);
    const bool confirmedKey = value.contains("confirmed");
    if (confirmedKey == value.contains("suspectedUnconfirmed")) {
        JsonObjectReader::fail(JsonDecodeError::Kind::typeMismatch, "",
                               "Invalid number of keys found, expected one.");
    }
    if (confirmedKey) {
        return reader.nested("confirmed", [](const nlohmann::json& inner) {
            const JsonObjectReader fields(inner);
            return confirmed(fields.boolean("isOffspeed"), fields.number("factor"));
        });
    }
    return reader.nested("suspectedUnconfirmed", [](const nlohmann::json& inner) {
        return suspectedUnconfirmed(JsonObjectReader(inner).number("factor"));
    });
}

namespace OffspeedDetector {

bool ratesDifferSignificantly(std::optional<double> a, std::optional<double> b) {
    if (!isPositive(a) || !isPositive(b)) return false;
    const double larger = std::max(*a, *b);
    const double smaller = std::min(*a, *b);
    return std::fabs(larger / smaller - 1.0) > rateMatchTolerance;
}

double slowMotionFactor(std::optional<double> sensor, std::optional<double> project) {
    return sensor && isPositive(project) ? *sensor / *project : 1.0;
}

std::optional<OffspeedConfidence> classify(std::optional<double> sensorFrameRate,
                                           std::optional<double> projectFrameRate,
                                           bool /*vendorConfirmed*/) {
    if (!isPositive(sensorFrameRate) || !isPositive(projectFrameRate) ||
        !ratesDifferSignificantly(sensorFrameRate, projectFrameRate)) {
        return std::nullopt;
    }
    return OffspeedConfidence::confirmed(true, *sensorFrameRate / *projectFrameRate);
}

}  // namespace OffspeedDetector
}  // namespace korvel
