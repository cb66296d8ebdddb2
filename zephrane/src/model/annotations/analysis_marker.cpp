#include "zephrane/model/annotations/analysis_marker.h"

#include <string>
#include <unordered_set>

namespace zephrane {

void AnalysisMarker::validate(const Require& require) const {
    Element::validate(require);
    std::unordered_set<Item> seen;
    const std::vector<Item>& list = items.get();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!seen.insert(list[i]).second) {
            const std::string elementName =
                list[i].visit([](const auto& value) { return value.description(); });
            require.that(std::to_string(i), Require::Separator::subscript, "unique",
                         "a " + elementName + " with a value of '" + list[i].debugDescription() +
                             "' already exists.");
        }
    }
}

}  // namespace zephrane
