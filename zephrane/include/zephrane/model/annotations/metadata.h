#pragma once
// "metadata": key/value metadata of an asset, clip, sequence, multicam, title or transition.
//
// Each "md" item holds one typed value spread over its "value" and "type" attributes and
// an "array" child of "string" elements; MetadataItem::value() reads and writes the three
// together as one MetadataValue.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zephrane/model/values/content_element.h"
#include "zephrane/values/date_time.h"
#include "zephrane/values/timecode.h"
#include "zephrane/xml/element.h"

namespace zephrane {

/// The text of an item's "type". Any text is a type: the six known names compare exactly;
/// every other text is kept unchanged as an unsupported type.
struct MetadataType {
    enum class Kind { string, boolean, integer, floatingPoint, date, timecode, unsupported };
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MetadataType";

    std::string text;

    static MetadataType string() { return {"string"}; }
    static MetadataType boolean() { return {"boolean"}; }
    static MetadataType integer() { return {"integer"}; }
    static MetadataType floatingPoint() { return {"float"}; }
    static MetadataType date() { return {"date"}; }
    static MetadataType timecode() { return {"timecode"}; }

    Kind kind() const;
    const std::string& rawValue() const { return text; }

    static std::optional<MetadataType> fromAttributeValue(std::string_view value, const XMLContext&) {
        return MetadataType{std::string(value)};
    }
    std::optional<std::string> attributeValue(const XMLContext&) const { return text; }

    friend bool operator==(const MetadataType&, const MetadataType&) = default;
};

/// The typed value of a metadata item.
class MetadataValue {
  public:
    /// A type with its texts as read, when they are not a value of that type.
    struct Unsupported {
        std::string type;
        std::optional<std::string> value;
        std::optional<std::vector<std::string>> array;
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };
    using Variant = std::variant<std::optional<std::string>, bool, std::int64_t, float, DateTime,
                                 Timecode, std::vector<std::string>, Unsupported>;

    static MetadataValue string(std::optional<std::string> text) { return MetadataValue(std::move(text)); }
    static MetadataValue boolean(bool value) { return MetadataValue(value); }
    static MetadataValue integer(std::int64_t value) { return MetadataValue(value); }
    static MetadataValue floatingPoint(float value) { return MetadataValue(value); }
    static MetadataValue date(DateTime value) { return MetadataValue(value); }
    static MetadataValue timecode(Timecode value) { return MetadataValue(value); }
    static MetadataValue array(std::vector<std::string> texts) { return MetadataValue(std::move(texts)); }
    static MetadataValue unsupported(std::string type, std::optional<std::string> value,
                                     std::optional<std::vector<std::string>> array) {
        return MetadataValue(Unsupported{std::move(type), std::move(value), std::move(array)});
    }

    /// The value the three stored parts give: "string" prefers the value text to the list;
    /// other types parse the value text and keep every text unchanged as unsupported when
    /// it is missing or does not parse.
    static MetadataValue fromParts(const MetadataType& type, const std::optional<std::string>& value,
                                   const std::optional<std::vector<std::string>>& array);

    const Variant& variant() const { return value_; }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value_);
    }

    friend bool operator==(const MetadataValue&, const MetadataValue&) = default;

  private:
    explicit MetadataValue(Variant value) : value_(std::move(value)) {}
    Variant value_;
};

/// "string": one text of a list value.
struct MetadataString : ContentElement<MetadataString> {
    static constexpr std::string_view elementName = "string";
    static constexpr std::string_view typeLabel = "MetadataString";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MetadataString";

    std::string value;

    MetadataString() = default;
    MetadataString(std::string text) : value(std::move(text)) {}  // NOLINT: made from text

    /// An element without text reads as the empty text.
    static MetadataString fromElement(const XMLNode& element, const XMLContext& context);
    void prepare(XMLNode& element, const XMLContext& context) const;

    friend bool operator==(const MetadataString&, const MetadataString&) = default;
};

struct MetadataArray : Element<MetadataArray> {
    static constexpr std::string_view elementName = "array";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MetadataArray";

    Children<std::vector<MetadataString>> strings{this, "strings"};

    MetadataArray();
    explicit MetadataArray(const std::vector<std::string>& texts);

    std::vector<std::string> toStringArray() const;
};

/// "md": one key with its typed value.
class MetadataItem : public Element<MetadataItem> {
  public:
    static constexpr std::string_view elementName = "md";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MetadataItem";

    Attribute<std::string> key{this, "key"};

  private:
    Attribute<std::optional<std::string>> value_{this, "_value", xmlName("value")};
    /// "string" is never written.
    Attribute<MetadataType> type_{this, "_type", xmlName("type"),
                                  defaultValue(MetadataType::string())};
    Child<std::optional<MetadataArray>> array_{this, "_array"};

  public:
    Attribute<bool> editable{this, "editable", defaultValue(false)};
    RareAttribute<std::optional<std::string>> displayName{this, "displayName"};
    /// The "description" attribute (description() is the element name of every element type).
    RareAttribute<std::optional<std::string>> descriptionText{this, "description"};
    RareAttribute<std::optional<std::string>> source{this, "source"};

    MetadataItem();
    MetadataItem(std::string key, std::optional<MetadataValue> value, bool editable,
                 std::optional<std::string> displayName, std::optional<std::string> description,
                 std::optional<std::string> source);

    MetadataValue value() const;
    /// Replaces type, value text and list together; nothing removes all three.
    void setValue(const std::optional<MetadataValue>& value);
};

struct Metadata : Element<Metadata> {
    static constexpr std::string_view elementName = "metadata";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Metadata";

    Children<std::vector<MetadataItem>> items{this, "items"};

    Metadata();
    explicit Metadata(std::vector<MetadataItem> items) { this->items = std::move(items); }
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::MetadataType> {
    std::size_t operator()(const zephrane::MetadataType& type) const noexcept {
        return std::hash<std::string>{}(type.text);
    }
};
template <>
struct std::hash<zephrane::MetadataString> {
    std::size_t operator()(const zephrane::MetadataString& text) const noexcept {
        return std::hash<std::string>{}(text.value);
    }
};
