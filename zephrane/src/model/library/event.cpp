#include "zephrane/model/library/event.h"

#include "zephrane/model/containers/item_payloads.h"

namespace zephrane {

std::vector<Project> Event::projects() const { return payloadsOf<Project>(items.get()); }

std::optional<Project> Event::project(std::string_view name) const {
    return firstNamed<Project>(items.get(), name);
}

}  // namespace zephrane
