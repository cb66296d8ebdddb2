#pragma once
// Reading a document from a text the reader may let go of early.
#include <functional>
#include <string>

#include "zephrane/document/fcpxml.h"

namespace zephrane::detail {

/// The document in the text `text` gives, read as FCPXML::fromXMLString() reads it: through a
/// tree whose parts are given back once they are in the model. The text is let go as soon as
/// it is parsed (the tree holds what it needs), so that it is not held beside the model; it is
/// asked for again only when the document must be read once more from a whole tree, after a
/// read of the given-back tree failed.
FCPXML readFCPXMLText(const std::function<std::string()>& text);

}  // namespace zephrane::detail
