#include "zephrane/model/clips/audition.h"

#include <algorithm>

namespace zephrane {

Audition::Audition(std::optional<std::int64_t> lane, std::optional<Time> offset,
                   std::optional<DateTime> modDate, AuditionItem active,
                   std::vector<AuditionItem> alternatives) {
    this->lane = lane;
    this->offset = std::move(offset);
    this->modDate = std::move(modDate);
    this->active = std::move(active);
    this->alternatives = std::move(alternatives);
}

FCPXMLVersionRange Audition::available() const {
    FCPXMLVersionRange versions =
        active.hasValue() ? active->available() : FCPXMLVersionRange::none();
    for (const AuditionItem& item : alternatives.get()) versions = versions.spanWith(item.available());
    return versions;
}

void Audition::beforePrepare(XMLNode&, const XMLContext& context) {
    // An alternative that is written stands first and reads back as the active item.
    const bool activeWritten = active.hasValue() && active.supports(context.version);
    const std::vector<AuditionItem>& others = alternatives.get();
    const bool alternativeWritten = std::any_of(
        others.begin(), others.end(),
        [&](const AuditionItem& item) { return item.available().contains(context.version); });
    requireContentItem(elementName, activeWritten || alternativeWritten, context);
}

}  // namespace zephrane
