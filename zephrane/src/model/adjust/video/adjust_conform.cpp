#include "zephrane/model/adjust/video/adjust_conform.h"

namespace zephrane {

std::string_view conformTypeDescription(ConformType type) {
    switch (type) {
        case ConformType::fit:
            return "Fit";
        case ConformType::fill:
            return "Fill";
        case ConformType::none:
            return "None";
    }
    return "Fit";
}

}  // namespace zephrane
