#include "zephrane/model/clips/story_elements.h"

#include <string>

#include "zephrane/fcpxml_error.h"
#include "zephrane/xml/xml_context.h"

namespace zephrane {

void requireContentItem(std::string_view elementName, bool itemWritten,
                        const XMLContext& context) {
    if (itemWritten) return;
    throw FCPXMLError::invalidChild(
        std::string(elementName),
        "it has no content item to write for version " + std::string(rawValue(context.version)));
}

}  // namespace zephrane
