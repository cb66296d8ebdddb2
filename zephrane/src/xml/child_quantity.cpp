#include "zephrane/xml/child_quantity.h"

namespace zephrane {

std::string ChildQuantity::description() const {
    switch (kind_) {
        case Kind::between:
            return "between " + std::to_string(a_) + " and " + std::to_string(b_);
        case Kind::atLeast:
            return "at least " + std::to_string(a_);
        case Kind::atMost:
            return "at most " + std::to_string(a_);
        case Kind::exactly:
            return "exactly " + std::to_string(a_);
        case Kind::unlimited:
            break;
    }
    return "unlimited";
}

}  // namespace zephrane
