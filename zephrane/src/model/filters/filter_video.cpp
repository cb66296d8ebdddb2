#include "zephrane/model/filters/filter_video.h"

#include <algorithm>

#include "xml/omission_places.h"
#include "zephrane/xml/omissions.h"

namespace zephrane {

std::optional<std::string> FilterVideo::dataValue(std::string_view key) const {
    for (const Data& item : data.get()) {
        if (item.key && *item.key == key) return item.value;
    }
    return std::nullopt;
}

void FilterVideo::setDataValue(std::string_view key, std::optional<std::string> value) {
    std::vector<Data>& items = data.mutableList();
    if (!value) {
        std::erase_if(items, [&](const Data& item) { return item.key && *item.key == key; });
        return;
    }
    for (Data& item : items) {
        if (item.key && *item.key == key) {
            item.value = std::move(*value);
            return;
        }
    }
    items.emplace_back(std::string(key), std::move(*value));
}

void FilterVideo::validate(const Require& require) const {
    Element::validate(require);
    const std::vector<Data>& items = data.get();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::optional<std::string>& key = items[i].key;
        if (key && (*key == effectDataKey || *key == effectConfigKey)) continue;
        require.that("data[" + std::to_string(i) + "]", Require::Separator::dot,
                     "a key of either 'effectData' or 'effectConfig'",
                     "the key was '" + key.value_or("nil") + "'");
    }
}

void FilterVideo::prepare(XMLNode& element, const XMLContext& context) const {
    if (context.version >= FCPXMLVersion::v1_9 || data.get().size() <= 1) {
        writeProperties(properties(), element, context);
        return;
    }
    FilterVideo written;
    written = *this;  // the same values in boxes of its own
    written.data = std::vector<Data>{data.get().front()};
    writeProperties(written.properties(), element, context);
    detail::noteOmissionInWritten(element, "data", data.get().size() - 1);
}

}  // namespace zephrane
