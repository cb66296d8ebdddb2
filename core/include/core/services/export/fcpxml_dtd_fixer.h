#pragma once
// Puts the children of clip elements into the order the format's document type demands,
// on a finished XML tree. Children of one choice group (the storyline items, the markers, the
// video filters) share a rank and keep their relative order; names no table knows keep their
// order after the known ones. A tree already in order is left untouched.
#include <cstdint>

#include "zephrane/xml/xml_node.h"

namespace korvel::FCPXMLDTDFixer {

// Fixes the subtree of the document's root element; returns how many elements had their
// children reordered (0 for a document without a root).
int64_t fix(const zephrane::XMLNodePtr& document);
// Fixes one element and everything below it.
int64_t fixElement(const zephrane::XMLNodePtr& element);
// Fixes the order of one element's own children (not below them); whether it changed it. The
// export runs it on every element as the document is written.
bool fixChildren(zephrane::XMLNode& element);

}  // namespace korvel::FCPXMLDTDFixer
