#pragma once
// "text": the visible text of a title or caption, mixed plain text and "text-style" runs.
// Its five presentation attributes (for caption text blocks) exist from 1.8 on.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/pcdata.h"
#include "zephrane/model/titles/text_style.h"
#include "zephrane/values/point_2d.h"
#include "zephrane/xml/choice.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class TextDisplayStyle { popOn, paintOn, rollUp };

template <>
struct RawValues<TextDisplayStyle> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TextDisplayStyle";
    static constexpr std::array<std::pair<TextDisplayStyle, std::string_view>, 3> table{{
        {TextDisplayStyle::popOn, "pop-on"},
        {TextDisplayStyle::paintOn, "paint-on"},
        {TextDisplayStyle::rollUp, "roll-up"},
    }};
};

enum class TextPlacement { left, right, top, bottom };

template <>
struct RawValues<TextPlacement> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TextPlacement";
    static constexpr std::array<std::pair<TextPlacement, std::string_view>, 4> table{{
        {TextPlacement::left, "left"},
        {TextPlacement::right, "right"},
        {TextPlacement::top, "top"},
        {TextPlacement::bottom, "bottom"},
    }};
};

enum class TextAlignment { left, center, right };

template <>
struct RawValues<TextAlignment> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TextAlignment";
    static constexpr std::array<std::pair<TextAlignment, std::string_view>, 3> table{{
        {TextAlignment::left, "left"},
        {TextAlignment::center, "center"},
        {TextAlignment::right, "right"},
    }};
};

struct Text : Element<Text> {
    static constexpr std::string_view elementName = "text";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Text";

    /// One piece of the content: plain text (taken exactly as parsed) or a styled run.
    struct Item : Choice<Item, PCDATA, TextStyle> {
        using Choice::Choice;
        static constexpr std::string_view label = "[text item]";
        static constexpr std::string_view qualifiedTypeName = "Zephrane.Text.Item";
        Item(std::string text) : Choice(PCDATA(std::move(text))) {}  // NOLINT: text is an item
        Item(const char* text) : Choice(PCDATA(text)) {}             // NOLINT
    };

    // The document types spell the first two attributes with hyphens.
    Attribute<std::optional<TextDisplayStyle>> displayStyle{
        this, "displayStyle", xmlName("display-style"), from(FCPXMLVersion::v1_8)};
    Attribute<std::optional<std::string>> rollUpHeight{
        this, "rollUpHeight", xmlName("roll-up-height"), from(FCPXMLVersion::v1_8)};
    Attribute<std::optional<Point2D>> position{this, "position", from(FCPXMLVersion::v1_8)};
    /// Reads bottom when nothing is stored; written whenever a value is stored.
    Attribute<TextPlacement> placement{this, "placement", defaultValue(TextPlacement::bottom),
                                       AttributeOutput::always, from(FCPXMLVersion::v1_8)};
    Attribute<std::optional<TextAlignment>> alignment{this, "alignment",
                                                      from(FCPXMLVersion::v1_8)};
    Children<std::vector<Item>> items{this, "items"};

    Text();
    Text(std::optional<TextDisplayStyle> displayStyle, std::optional<std::string> rollUpHeight,
         std::optional<Point2D> position, std::optional<TextPlacement> placement,
         std::optional<TextAlignment> alignment, std::vector<Item> items) {
        this->displayStyle = displayStyle;
        this->rollUpHeight = std::move(rollUpHeight);
        this->position = std::move(position);
        if (placement) this->placement = *placement;
        this->alignment = alignment;
        this->items = std::move(items);
    }
    /// A text of one plain string and no attributes.
    Text(std::string text) { items = std::vector<Item>{Item(std::move(text))}; }  // NOLINT
    Text(const char* text) : Text(std::string(text)) {}                            // NOLINT
};

}  // namespace zephrane
