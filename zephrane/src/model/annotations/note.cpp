#include "zephrane/model/annotations/note.h"

#include "zephrane/xml/element_children.h"

namespace zephrane {

Note Note::fromElement(const XMLNode& element, const XMLContext&) {
    return Note(contentText(element).value_or(std::string()));
}

void Note::prepare(XMLNode& element, const XMLContext&) const { addPCDATA(element, value); }

}  // namespace zephrane
