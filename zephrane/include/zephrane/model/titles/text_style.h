#pragma once
// "text-style": the character formatting of one run of title or caption text, with the
// run's content (plain text and parameters). It stands inside "text" and, once, inside a
// "text-style-def", which gives a reusable style the id that "ref" names.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/base/pcdata.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/xml/choice.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct TextStyleDef;

enum class TextStyleAlignment { left, center, right, justified };

template <>
struct RawValues<TextStyleAlignment> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TextStyle.Alignment";
    static constexpr std::array<std::pair<TextStyleAlignment, std::string_view>, 4> table{{
        {TextStyleAlignment::left, "left"},
        {TextStyleAlignment::center, "center"},
        {TextStyleAlignment::right, "right"},
        {TextStyleAlignment::justified, "justified"},
    }};
};

struct TextStyle : Element<TextStyle> {
    static constexpr std::string_view elementName = "text-style";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TextStyle";

    using Alignment = TextStyleAlignment;

    /// One piece of a run's content: plain text (taken exactly as parsed) or a parameter.
    struct Item : Choice<Item, PCDATA, Param> {
        using Choice::Choice;
        static constexpr std::string_view label = "[text-style item]";
        static constexpr std::string_view qualifiedTypeName = "Zephrane.TextStyle.Item";
        Item(std::string text) : Choice(PCDATA(std::move(text))) {}  // NOLINT: text is an item
        Item(const char* text) : Choice(PCDATA(text)) {}             // NOLINT
    };

    // The text attributes are kept verbatim: colours, sizes and offsets are not interpreted.
    Attribute<std::optional<IDREF<TextStyleDef>>> ref{this, "ref"};
    Attribute<std::optional<std::string>> font{this, "font"};
    Attribute<std::optional<std::string>> fontSize{this, "fontSize"};
    Attribute<std::optional<std::string>> fontFace{this, "fontFace"};
    Attribute<std::optional<std::string>> fontColor{this, "fontColor"};
    Attribute<std::optional<std::string>> backgroundColor{this, "backgroundColor",
                                                          from(FCPXMLVersion::v1_8)};
    Attribute<std::optional<bool>> bold{this, "bold"};
    Attribute<std::optional<bool>> italic{this, "italic"};
    Attribute<std::optional<std::string>> strokeColor{this, "strokeColor"};
    Attribute<std::optional<std::string>> strokeWidth{this, "strokeWidth"};
    Attribute<std::optional<std::string>> baseline{this, "baseline"};
    Attribute<std::optional<std::string>> shadowColor{this, "shadowColor"};
    Attribute<std::optional<std::string>> shadowOffset{this, "shadowOffset"};
    Attribute<std::optional<std::string>> shadowBlurRadius{this, "shadowBlurRadius"};
    Attribute<std::optional<std::string>> kerning{this, "kerning"};
    Attribute<std::optional<Alignment>> alignment{this, "alignment"};
    Attribute<std::optional<std::string>> lineSpacing{this, "lineSpacing"};
    Attribute<std::optional<std::string>> tabStops{this, "tabStops"};
    Attribute<std::optional<std::string>> baselineOffset{this, "baselineOffset"};
    Attribute<std::optional<bool>> underline{this, "underline", from(FCPXMLVersion::v1_8)};
    Children<std::vector<Item>> items{this, "items"};

    TextStyle();
    /// A run of the given content with no formatting of its own.
    explicit TextStyle(std::vector<Item> content) { items = std::move(content); }

    /// Replaces the content (seen through every copy, which share the cells).
    TextStyle& setItems(std::vector<Item> content) {
        items = std::move(content);
        return *this;
    }
};

}  // namespace zephrane

#include "zephrane/model/titles/text_style_def.h"
