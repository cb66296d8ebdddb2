#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The JSON records of the Lockit Network service. Keys are the field names as written here;
// a required field must be present and not null, an optional one that is missing or null is
// absent, and a value of the wrong type fails the whole response (one bad day fails the list).
// Unknown keys are ignored. Encoding writes required fields always and optional ones when
// present.
namespace korvel {

// A response that does not decode; what() names the field ("[2].date.day: …").
class LockitDecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LockitUser {
    std::string uuid;
    std::optional<std::string> email;
    std::optional<std::string> login;

    static LockitUser fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
    friend bool operator==(const LockitUser&, const LockitUser&) = default;
};

struct LockitProject {
    std::string uuid;
    std::string name;
    std::optional<bool> isSeries;
    std::optional<bool> isPremium;
    std::optional<std::string> productionCompany;

    const std::string& id() const { return uuid; }
    static LockitProject fromJson(const nlohmann::json& value);
    static std::vector<LockitProject> listFromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
    friend bool operator==(const LockitProject&, const LockitProject&) = default;
};

// A calendar date as three numbers (not a date text).
struct LockitDate {
    int64_t year = 0;
    int64_t month = 0;
    int64_t day = 0;
    friend bool operator==(const LockitDate&, const LockitDate&) = default;
};

struct LockitShootingDay {
    std::string uuid;
    std::optional<int64_t> day;
    std::optional<std::string> prefix;
    std::optional<std::string> suffix;
    std::optional<LockitDate> date;

    const std::string& id() const { return uuid; }
    // prefix + day (or "?") + suffix, nothing between: "SD7A", "12", "?".
    std::string label() const;
    static LockitShootingDay fromJson(const nlohmann::json& value);
    static std::vector<LockitShootingDay> listFromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
    friend bool operator==(const LockitShootingDay&, const LockitShootingDay&) = default;
};

// The service's record of one camera clip; every part is optional.
struct LockitClip {
    struct Set {
        std::optional<std::string> name;
        friend bool operator==(const Set&, const Set&) = default;
    };
    struct Scene {
        std::optional<int64_t> number;
        std::optional<std::string> additional, content, comment, dayNight, insideOutside;
        std::optional<std::vector<Set>> sets;
        friend bool operator==(const Scene&, const Scene&) = default;
    };
    struct Slate {
        std::optional<int64_t> number;
        std::optional<std::string> additional, comment;
        friend bool operator==(const Slate&, const Slate&) = default;
    };
    struct Take {
        std::optional<int64_t> number;
        std::optional<std::string> comment;
        std::optional<bool> isPickup;
        friend bool operator==(const Take&, const Take&) = default;
    };
    struct Episode {
        std::optional<int64_t> number;
        std::optional<std::string> name;
        friend bool operator==(const Episode&, const Episode&) = default;
    };
    struct Camera {
        std::optional<std::string> name, label, model;
        friend bool operator==(const Camera&, const Camera&) = default;
    };
    // Ready-made display texts (scene and take are texts here, not objects).
    struct Preformatted {
        std::optional<std::string> episode, scene, shot, take, takeComment;
        std::optional<std::vector<std::string>> tags;
        friend bool operator==(const Preformatted&, const Preformatted&) = default;
    };

    std::optional<std::string> uuid, clipName, camRoll, fileName;
    std::optional<Scene> scene;
    std::optional<Slate> slate;
    std::optional<Take> take;
    std::optional<Episode> episode;
    std::optional<Camera> camera;
    std::optional<Preformatted> preformatted;

    static LockitClip fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
    friend bool operator==(const LockitClip&, const LockitClip&) = default;
};

// The answer to a match request: for each file name sent, the clip found or none (null).
struct ClipMatchResponse {
    std::optional<std::map<std::string, std::optional<LockitClip>>> matches;
    std::optional<std::vector<LockitClip>> unmatched;

    static ClipMatchResponse fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
    friend bool operator==(const ClipMatchResponse&, const ClipMatchResponse&) = default;
};

// The token endpoint's answer (OAuth 2.0 names, snake case).
struct TokenResponse {
    std::string access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::string> token_type;
    std::optional<int64_t> expires_in;  // seconds

    static TokenResponse fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
    friend bool operator==(const TokenResponse&, const TokenResponse&) = default;
};

}  // namespace korvel
