#include "zephrane/model/values/content_element.h"

#include "zephrane/xml/element.h"

namespace zephrane::detail {

void throwContentElementMismatch(const XMLNode& node, const std::string& typeName) {
    throwElementMismatch(node, typeName);
}

}  // namespace zephrane::detail
