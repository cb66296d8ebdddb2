#include "zephrane/extensions/optional_require.h"

namespace zephrane::detail {

std::string requiredValueMessage(const char* file, unsigned line,
                                 const std::optional<std::string>& hint) {
    std::string message =
        "Required value was nil in " + std::string(file) + ", at line " + std::to_string(line);
    if (hint) message += ". Debugging hint: " + *hint;
    return message;
}

}  // namespace zephrane::detail
