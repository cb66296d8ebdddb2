#pragma once
// "library": the top container of a document's events and smart collections.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/library/library_item.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class LibraryColorProcessing { standard, wide, wideHDR };

template <>
struct RawValues<LibraryColorProcessing> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Library.ColorProcessing";
    static constexpr std::array<std::pair<LibraryColorProcessing, std::string_view>, 3> table{{
        {LibraryColorProcessing::standard, "standard"},
        {LibraryColorProcessing::wide, "wide"},
        {LibraryColorProcessing::wideHDR, "wide-hdr"},
    }};
};

/// "wide-hdr" is written as "wide" for 1.6, whose libraries have no HDR processing.
template <>
struct AttributeCodec<LibraryColorProcessing> {
    static std::optional<LibraryColorProcessing> fromAttributeValue(std::string_view text,
                                                                    const XMLContext& context);
    static std::optional<std::string> attributeValue(const LibraryColorProcessing& value,
                                                     const XMLContext& context);
};

struct Library : Element<Library> {
    using ColorProcessing = LibraryColorProcessing;
    static constexpr std::string_view elementName = "library";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Library";

    /// Free text, written and read back unchanged.
    Attribute<std::optional<std::string>> location{this, "location"};
    Attribute<std::optional<ColorProcessing>> colorProcessing{this, "colorProcessing"};
    Children<std::vector<LibraryItem>> items{this, "items"};

    Library();
    Library(std::optional<std::string> location, std::optional<ColorProcessing> colorProcessing,
            std::vector<LibraryItem> items) {
        this->location = std::move(location);
        this->colorProcessing = colorProcessing;
        this->items = std::move(items);
    }

    /// The library's own events, in item order.
    std::vector<Event> events() const;
    /// The first of the library's own events of exactly that name.
    std::optional<Event> event(std::string_view name) const;
};

}  // namespace zephrane
