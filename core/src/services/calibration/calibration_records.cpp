#include "core/services/calibration/calibration_records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace korvel {

namespace {

// An optional "+" or "-" and one or more ASCII digits within the 64-bit range.
std::optional<int64_t> decimalInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const std::string signedText = (negative ? "-" : "") + std::string(text);
    int64_t value = 0;
    const auto [end, error] =
        std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

std::optional<int64_t> prefixed(std::string_view component, std::string_view prefix) {
    if (!component.starts_with(prefix)) return std::nullopt;
    return decimalInteger(component.substr(prefix.size()));
}

const nlohmann::json& field(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        throw std::runtime_error(std::string("calibration: missing key \"") + key + "\"");
    }
    return object.at(key);
}

double number(const nlohmann::json& object, const char* key) {
    const auto& value = field(object, key);
    if (!value.is_number()) throw std::runtime_error(std::string("calibration: \"") + key + "\" is not a number");
    return value.get<double>();
}

int64_t integer(const nlohmann::json& object, const char* key) {
    const auto& value = field(object, key);
    if (!value.is_number_integer()) {
        throw std::runtime_error(std::string("calibration: \"") + key + "\" is not an integer");
    }
    return value.get<int64_t>();
}

}  // namespace

std::string CalibrationPerm::filenameTag() const {
    return "VI" + std::to_string(voiceIsoAmount) + "_L" + std::to_string(loudnessAmount) + "_U" +
           std::to_string(uniformity);
}

std::optional<CalibrationPerm> CalibrationPerm::parse(std::string_view name) {
    std::optional<int64_t> vi, loud, uni;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('_', start), name.size());
        const std::string_view component = name.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        if (auto value = prefixed(component, "VI")) {
            vi = value;
        } else if (auto value = prefixed(component, "L")) {
            loud = value;
        } else if (auto value = prefixed(component, "U")) {
            uni = value;
        }
    }
    if (!vi || !loud || !uni) return std::nullopt;
    return CalibrationPerm{*vi, *loud, *uni};
}

nlohmann::ordered_json CalibrationResult::toJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& m : measurements) {
        nlohmann::ordered_json perm;
        perm["voiceIsoAmount"] = m.perm.voiceIsoAmount;
        perm["loudnessAmount"] = m.perm.loudnessAmount;
        perm["uniformity"] = m.perm.uniformity;
        nlohmann::ordered_json entry;
        entry["perm"] = perm;
        entry["peakDeltaDB"] = m.peakDeltaDB;
        entry["rmsDeltaDB"] = m.rmsDeltaDB;
        entry["lufsDeltaDB"] = m.lufsDeltaDB;
        entry["bouncedFilename"] = m.bouncedFilename;
        list.push_back(std::move(entry));
    }
    nlohmann::ordered_json out;
    out["measuredAt"] = secondsSinceReferenceDate(measuredAt);
    out["sourcePeakDBFS"] = sourcePeakDBFS;
    out["sourceRMSDBFS"] = sourceRMSDBFS;
    out["sourceLUFS"] = sourceLUFS;
    out["measurements"] = std::move(list);
    return out;
}

CalibrationResult CalibrationResult::fromJson(const nlohmann::json& value) {
    CalibrationResult result;
    result.measuredAt = dateFromReferenceSeconds(number(value, "measuredAt"));
    result.sourcePeakDBFS = number(value, "sourcePeakDBFS");
    result.sourceRMSDBFS = number(value, "sourceRMSDBFS");
    result.sourceLUFS = number(value, "sourceLUFS");
    const auto& list = field(value, "measurements");
    if (!list.is_array()) throw std::runtime_error("calibration: \"measurements\" is not a list");
    for (const auto& entry : list) {
        const auto& perm = field(entry, "perm");
        CalibrationMeasurement m;
        m.perm = {integer(perm, "voiceIsoAmount"), integer(perm, "loudnessAmount"),
                  integer(perm, "uniformity")};
        m.peakDeltaDB = number(entry, "peakDeltaDB");
        m.rmsDeltaDB = number(entry, "rmsDeltaDB");
        m.lufsDeltaDB = number(entry, "lufsDeltaDB");
        const auto& name = field(entry, "bouncedFilename");
        if (!name.is_string()) throw std::runtime_error("calibration: \"bouncedFilename\" is not text");
        m.bouncedFilename = name.get<std::string>();
        result.measurements.push_back(std::move(m));
    }
    return result;
}

double levelDBFS(double linear) { return 20.0 * std::log10(std::max(linear, 0.000001)); }

}  // namespace korvel
