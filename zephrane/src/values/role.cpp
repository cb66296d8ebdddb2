#include "zephrane/values/role.h"

#include <cctype>

#include "zephrane/values/pattern.h"

namespace zephrane {

std::string describeRoleName(std::string_view text, const Pattern& expression) {
    const auto match = expression.matchGroups(text);
    if (!match) {
        return std::string(text);
    }
    std::string name = (*match)["name"].value_or("");
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name + (*match)["tag"].value_or("");
}

std::string AudioRole::roleDescription(std::string_view text) {
    static const Pattern expression(R"(^(?<name>dialogue|effects|music)(?<tag>-\d+)?$)");
    return describeRoleName(text, expression);
}

std::string VideoRole::roleDescription(std::string_view text) {
    static const Pattern expression(R"(^(?<name>titles|video)(?<tag>-\d+)?$)");
    return describeRoleName(text, expression);
}

}  // namespace zephrane
