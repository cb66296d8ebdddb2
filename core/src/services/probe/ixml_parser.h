#pragma once

// Streaming (SAX) parse of an iXML chunk into the production record. External entities, DTD
// loading and network access are off; a document type or entity declaration refuses the chunk.

#include <cstddef>
#include <optional>
#include <span>

#include "core/services/probe/bwf_chunk_reader.h"

namespace korvel::probe_detail {

std::optional<IXMLChunk> parseIXML(std::span<const std::byte> bytes);

}  // namespace korvel::probe_detail
