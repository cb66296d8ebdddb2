#pragma once
// Small element types declared on the framework for its own tests. They mirror real
// FCPXML elements (note, fadeIn/fadeOut, mute, param, a spine-like parent with a choice)
// so the DTD check can compare them with the format's declarations.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/base/pcdata.h"
#include "zephrane/xml/box_making.h"  // the types declared here make their boxes
#include "zephrane/xml/choice.h"
#include "zephrane/xml/element.h"

namespace zephrane::framework_testing {

enum class TestFadeType { linear, easeIn, easeOut, easeInOut };

}  // namespace zephrane::framework_testing

namespace zephrane {
template <>
struct RawValues<framework_testing::TestFadeType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FadeType";
    static constexpr std::array<std::pair<framework_testing::TestFadeType, std::string_view>, 4> table{{
        {framework_testing::TestFadeType::linear, "linear"},
        {framework_testing::TestFadeType::easeIn, "easeIn"},
        {framework_testing::TestFadeType::easeOut, "easeOut"},
        {framework_testing::TestFadeType::easeInOut, "easeInOut"},
    }};
};
}  // namespace zephrane

namespace zephrane::framework_testing {

/// A time-like value with its own text form: "<n>s", never versioned.
struct TestTime {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Time";
    std::int64_t seconds = 0;
    static std::optional<TestTime> fromAttributeValue(std::string_view text, const XMLContext&) {
        if (text.size() < 2 || text.back() != 's') return std::nullopt;
        std::optional<std::int64_t> n = parseInteger(text.substr(0, text.size() - 1));
        if (!n) return std::nullopt;
        return TestTime{*n};
    }
    std::optional<std::string> attributeValue(const XMLContext&) const {
        return std::to_string(seconds) + "s";
    }
    std::string description() const { return std::to_string(seconds) + "s"; }
    friend bool operator==(const TestTime&, const TestTime&) = default;
};

/// A value that exists only from 1.11 on (like the newer enumeration cases of the format).
struct TestModernValue {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ModernValue";
    std::string text;
    static std::optional<TestModernValue> fromAttributeValue(std::string_view t,
                                                             const XMLContext&) {
        return TestModernValue{std::string(t)};
    }
    std::optional<std::string> attributeValue(const XMLContext&) const { return text; }
    FCPXMLVersionRange available() const {
        return text == "modern" ? from(FCPXMLVersion::v1_11) : FCPXMLVersionRange::allVersions();
    }
    friend bool operator==(const TestModernValue&, const TestModernValue&) = default;
};

/// "note": text content, read and written by its own operations.
struct Note : Element<Note> {
    static constexpr std::string_view elementName = "note";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Note";
    std::string value;

    static Note fromElement(const XMLNode& element, const XMLContext&) {
        Note note;
        note.value = contentText(element).value_or("");
        return note;
    }
    void prepare(XMLNode& element, const XMLContext&) const { addPCDATA(element, value); }
    bool isEqualTo(const Note& other) const { return value == other.value; }
    std::size_t hashCode() const { return std::hash<std::string>{}(value); }
};

struct FadeIn : Element<FadeIn> {
    static constexpr std::string_view elementName = "fadeIn";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FadeIn";
    Attribute<TestFadeType> type{this, "type", defaultValue(TestFadeType::easeIn),
                                 AttributeOutput::always};
    Attribute<TestTime> duration{this, "duration"};
};

struct FadeOut : Element<FadeOut> {
    static constexpr std::string_view elementName = "fadeOut";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FadeOut";
    Attribute<TestFadeType> type{this, "type", defaultValue(TestFadeType::easeOut)};
    Attribute<TestTime> duration{this, "duration"};
};

struct Mute : Element<Mute> {
    static constexpr std::string_view elementName = "mute";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Mute";
    Attribute<std::optional<TestTime>> start{this, "start"};
    Attribute<std::optional<TestTime>> duration{this, "duration"};
    Child<std::optional<FadeIn>> fadeIn{this, "fadeIn"};
    Child<std::optional<FadeOut>> fadeOut{this, "fadeOut"};
};

struct KeyframeAnimation;

/// "param": nested params, an optional child, attributes with versions.
struct Param : Element<Param> {
    static constexpr std::string_view elementName = "param";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Param";
    Attribute<std::string> name{this, "name"};
    Attribute<std::optional<std::string>> key{this, "key"};
    Attribute<std::optional<std::string>> value{this, "value"};
    Attribute<std::optional<std::string>> auxValue{this, "auxValue", from(FCPXMLVersion::v1_11)};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Child<std::optional<FadeIn>> fadeIn{this, "fadeIn"};
    Child<std::optional<FadeOut>> fadeOut{this, "fadeOut"};
    Children<std::vector<Param>> params{this, "params"};
};

struct Keyframe : Element<Keyframe> {
    static constexpr std::string_view elementName = "keyframe";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Keyframe";
    Attribute<TestTime> time{this, "time"};
    Attribute<std::string> value{this, "value"};
    Attribute<std::optional<std::string>> auxValue{this, "auxValue", from(FCPXMLVersion::v1_11)};
};

struct KeyframeAnimation : Element<KeyframeAnimation> {
    static constexpr std::string_view elementName = "keyframeAnimation";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.KeyframeAnimation";
    Children<std::vector<Keyframe>> keyframes{this, "keyframes", ChildQuantity::atLeast(1),
                                              noInitialList};
};

/// An element that exists only from 1.8 on (like "caption").
struct Caption : Element<Caption> {
    static constexpr std::string_view elementName = "caption";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Caption";
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<TestModernValue>> flavour{this, "flavour"};
    FCPXMLVersionRange available() const { return from(FCPXMLVersion::v1_8); }
};

struct TestItem;  // a choice that holds gaps: defined after Gap

/// An embedded group of two fades.
struct FadeGroup : PropertyGroup {
    Child<std::optional<FadeIn>> fadeIn{this, "fadeIn"};
    Child<std::optional<FadeOut>> fadeOut{this, "fadeOut", from(FCPXMLVersion::v1_10)};
};

/// A referenced resource (like "format").
struct Format : Element<Format> {
    static constexpr std::string_view elementName = "format";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Format";
    Attribute<ID> id{this, "id"};
    Attribute<std::optional<std::string>> name{this, "name"};
    ID resourceID() const { return id.get(); }
};

/// "gap": a parent with a note, an embedded group, a choice list and a reference.
struct Gap : Element<Gap> {
    static constexpr std::string_view elementName = "gap";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Gap";
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<TestTime>> offset{this, "offset"};
    Attribute<TestTime> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true), initialValue(true)};
    Attribute<std::optional<IDREF<Format>>> format{this, "format"};
    Attribute<std::vector<std::int64_t>> srcCh{this, "srcCh",
                                               defaultValue(std::vector<std::int64_t>{})};
    Child<std::optional<Note>> note{this, "note"};
    Embedded<FadeGroup> fades{this, "fades"};
    Children<std::vector<TestItem>> anchored{this, "anchored"};
    Children<std::vector<Param>> params{this, "params", ChildQuantity::atMost(2),
                                        from(FCPXMLVersion::v1_10)};
};

/// A choice among gaps, captions and text.
struct TestItem : Choice<TestItem, Gap, Caption, Note> {
    using Choice::Choice;
    static constexpr std::string_view label = "[test item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TestItem";
};

}  // namespace zephrane::framework_testing
