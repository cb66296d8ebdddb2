#pragma once
// The smart-collection rules on what a clip is: "match-media" (kind of media), "match-clip"
// (kind of clip) and "match-property" (one named property compared with a text).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/element.h"

namespace zephrane {

/// "is" and "isNot", the comparison of the media and clip rules (one enumeration each).
template <class E>
constexpr std::array<std::pair<E, std::string_view>, 2> isComparisonTable() {
    return {{{E::is, "is"}, {E::isNot, "isNot"}}};
}

enum class MatchMediaRule { is, isNot };

template <>
struct RawValues<MatchMediaRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchMedia.Rule";
    static constexpr auto table = isComparisonTable<MatchMediaRule>();
};

enum class MatchMediaType { videoWithAudio, videoOnly, audioOnly, stills };

template <>
struct RawValues<MatchMediaType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchMedia.MediaType";
    static constexpr std::array<std::pair<MatchMediaType, std::string_view>, 4> table{{
        {MatchMediaType::videoWithAudio, "videoWithAudio"},
        {MatchMediaType::videoOnly, "videoOnly"},
        {MatchMediaType::audioOnly, "audioOnly"},
        {MatchMediaType::stills, "stills"},
    }};
};

struct MatchMedia : Element<MatchMedia> {
    static constexpr std::string_view elementName = "match-media";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchMedia";

    using Rule = MatchMediaRule;
    using MediaType = MatchMediaType;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::is), initialValue(Rule::is),
                         AttributeOutput::always};
    Attribute<MediaType> type{this, "type"};

    MatchMedia();
    MatchMedia(bool enabled, Rule rule, MediaType type) {
        this->enabled = enabled;
        this->rule = rule;
        this->type = type;
    }
};

enum class MatchClipRule { is, isNot };

template <>
struct RawValues<MatchClipRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchClip.Rule";
    static constexpr auto table = isComparisonTable<MatchClipRule>();
};

enum class MatchClipType { audition, synchronized, compound, multicam, layeredGraphic, project };

template <>
struct RawValues<MatchClipType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchClip.Type";
    static constexpr std::array<std::pair<MatchClipType, std::string_view>, 6> table{{
        {MatchClipType::audition, "audition"},
        {MatchClipType::synchronized, "synchronized"},
        {MatchClipType::compound, "compound"},
        {MatchClipType::multicam, "multicam"},
        {MatchClipType::layeredGraphic, "layeredGraphic"},
        {MatchClipType::project, "project"},
    }};
};

struct MatchClip : Element<MatchClip> {
    static constexpr std::string_view elementName = "match-clip";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchClip";

    using Rule = MatchClipRule;
    using Type = MatchClipType;

    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::is), initialValue(Rule::is),
                         AttributeOutput::always};
    Attribute<Type> type{this, "type"};

    MatchClip();
    MatchClip(bool enabled, Rule rule, Type type) {
        this->enabled = enabled;
        this->rule = rule;
        this->type = type;
    }
};

enum class MatchPropertyKey {
    reel,
    scene,
    take,
    audioOutputChannels,
    frameSize,
    videoFrameRate,
    audioSampleRate,
    cameraName,
    cameraAngle,
    projection,
    stereoscopic,
    cinematic
};

template <>
struct RawValues<MatchPropertyKey> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchProperty.Key";
    static constexpr std::array<std::pair<MatchPropertyKey, std::string_view>, 12> table{{
        {MatchPropertyKey::reel, "reel"},
        {MatchPropertyKey::scene, "scene"},
        {MatchPropertyKey::take, "take"},
        {MatchPropertyKey::audioOutputChannels, "audioOutputChannels"},
        {MatchPropertyKey::frameSize, "frameSize"},
        {MatchPropertyKey::videoFrameRate, "videoFrameRate"},
        {MatchPropertyKey::audioSampleRate, "audioSampleRate"},
        {MatchPropertyKey::cameraName, "cameraName"},
        {MatchPropertyKey::cameraAngle, "cameraAngle"},
        {MatchPropertyKey::projection, "projection"},
        {MatchPropertyKey::stereoscopic, "stereoscopic"},
        {MatchPropertyKey::cinematic, "cinematic"},
    }};
};

template <>
struct EnumAvailability<MatchPropertyKey> {
    static FCPXMLVersionRange available(MatchPropertyKey key) {
        switch (key) {
            case MatchPropertyKey::projection:
            case MatchPropertyKey::stereoscopic: return from(FCPXMLVersion::v1_9);
            case MatchPropertyKey::cinematic: return from(FCPXMLVersion::v1_10);
            default: return allVersions();
        }
    }
};

enum class MatchPropertyRule {
    includes,
    doesNotInclude,
    is,
    isNot,
    isSet,
    isNotSet,
    startsWith,
    endsWith
};

template <>
struct RawValues<MatchPropertyRule> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchProperty.Rule";
    static constexpr std::array<std::pair<MatchPropertyRule, std::string_view>, 8> table{{
        {MatchPropertyRule::includes, "includes"},
        {MatchPropertyRule::doesNotInclude, "doesNotInclude"},
        {MatchPropertyRule::is, "is"},
        {MatchPropertyRule::isNot, "isNot"},
        {MatchPropertyRule::isSet, "isSet"},
        {MatchPropertyRule::isNotSet, "isNotSet"},
        {MatchPropertyRule::startsWith, "startsWith"},
        {MatchPropertyRule::endsWith, "endsWith"},
    }};
};

template <>
struct EnumAvailability<MatchPropertyRule> {
    static FCPXMLVersionRange available(MatchPropertyRule rule) {
        switch (rule) {
            case MatchPropertyRule::isSet:
            case MatchPropertyRule::isNotSet: return from(FCPXMLVersion::v1_9);
            case MatchPropertyRule::startsWith:
            case MatchPropertyRule::endsWith: return from(FCPXMLVersion::v1_12);
            default: return allVersions();
        }
    }
};

struct MatchProperty : Element<MatchProperty> {
    static constexpr std::string_view elementName = "match-property";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MatchProperty";

    using Key = MatchPropertyKey;
    using Rule = MatchPropertyRule;

    Attribute<bool> enabled{this, "enabled", defaultValue(true), initialValue(true)};
    Attribute<Key> key{this, "key"};
    Attribute<Rule> rule{this, "rule", defaultValue(Rule::includes), AttributeOutput::always};
    /// Absent exactly when the rule is isSet or isNotSet (checked by validate()).
    Attribute<std::optional<std::string>> value{this, "value"};

    MatchProperty();
    MatchProperty(bool enabled, Key key, Rule rule, std::optional<std::string> value) {
        this->enabled = enabled;
        this->key = key;
        this->rule = rule;
        this->value = std::move(value);
    }

    /// The versions of both the key and the comparison: a rule is never written with
    /// either left out.
    FCPXMLVersionRange available() const;

    /// The generic walk, then at most one violation at "<path>.value": a value given with
    /// isSet/isNotSet, missing with another rule, or not a projection or stereoscopic text
    /// for those keys.
    void validate(const Require& require) const;
};

}  // namespace zephrane
