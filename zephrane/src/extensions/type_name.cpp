#include "zephrane/extensions/type_name.h"

namespace zephrane {

std::string unqualifiedTypeName(std::string_view qualified) {
    std::string result;
    std::size_t segmentStart = 0;  // start of the current name segment in `result`
    for (char c : qualified) {
        if (c == '.') {
            result.resize(segmentStart);
        } else if (c == '<' || c == ',' || c == ' ') {
            result += c;
            segmentStart = result.size();
        } else {
            if (c == '>') segmentStart = result.size() + 1;
            result += c;
        }
    }
    return result;
}

}  // namespace zephrane
