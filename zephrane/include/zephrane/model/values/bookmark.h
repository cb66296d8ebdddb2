#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/model/values/content_element.h"

namespace zephrane {

// The "bookmark" element: the Base64 text of a file bookmark. On this platform a bookmark's
// data is the UTF-8 text of the file's location (a path, absolute or relative to a base).
struct Bookmark : ContentElement<Bookmark> {
    static constexpr std::string_view elementName = "bookmark";
    static constexpr std::string_view typeLabel = "Bookmark";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Bookmark";

    std::string encodedValue;

    Bookmark() = default;
    explicit Bookmark(std::string base64Text) : encodedValue(std::move(base64Text)) {}

    // The bookmark of a file location.
    static Bookmark forPath(const std::filesystem::path& location);

    // The location the bookmark names, relative to `base` when it is relative; nothing when
    // the text is not standard Base64. The bookmark is never stale here, so it is not
    // refreshed.
    std::optional<std::filesystem::path> resourceURL(
        const std::optional<std::filesystem::path>& base = std::nullopt);

    static Bookmark fromElement(const XMLNode& element, const XMLContext& context);
    void prepare(XMLNode& element, const XMLContext& context) const;

    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// Standard Base64 (no line breaks or white space accepted inside).
std::string base64Encoded(std::string_view bytes);
std::optional<std::string> base64Decoded(std::string_view text);

}  // namespace zephrane

template <>
struct std::hash<zephrane::Bookmark> {
    std::size_t operator()(const zephrane::Bookmark& bookmark) const noexcept {
        return std::hash<std::string>{}(bookmark.encodedValue);
    }
};
