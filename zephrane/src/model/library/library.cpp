#include "zephrane/model/library/library.h"

#include "zephrane/model/containers/item_payloads.h"

namespace zephrane {

std::vector<Event> Library::events() const { return payloadsOf<Event>(items.get()); }

std::optional<Event> Library::event(std::string_view name) const {
    return firstNamed<Event>(items.get(), name);
}

}  // namespace zephrane
