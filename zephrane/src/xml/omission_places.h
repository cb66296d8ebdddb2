#pragma once
// The element a write is in, for placing what it leaves out (zephrane/xml/omission_places.h).
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/xml/omission_places.h"

namespace zephrane {

class XMLNode;

namespace detail {

/// Marks the writing of one element's properties while a recording is active: what is left out
/// meanwhile lies in it. Its position among its siblings of the same name is counted here.
class WritePlace {
  public:
    explicit WritePlace(std::string_view elementName);
    ~WritePlace();
    WritePlace(const WritePlace&) = delete;
    WritePlace& operator=(const WritePlace&) = delete;

  private:
    bool entered_;
};

/// Counts the elements of `probe` (written only to be counted) as left-out children of the
/// element being written, each at its own position.
void noteLeftOutChildren(const XMLNode& probe);

/// Counts an element of a whole tree (written, then trimmed) as left out, at its place in it.
void noteLeftOutNode(const XMLNode& element);

/// Counts an attribute of an element of a whole tree as left out, at the element's place.
void noteLeftOutAttribute(const XMLNode& element, std::string_view attribute);

/// Counts `count` of `what` (an element, or "element@attribute") left out of `element`, whose
/// properties were written just now.
void noteOmissionInWritten(const XMLNode& element, const std::string& what, std::size_t count = 1);

/// Counts in the active recording what an inner one met, with its places (a write made under
/// a recording of its own, kept only when it is the write that counts).
void noteOmissions(const std::map<std::string, std::size_t>& counts,
                   const std::vector<LeftOutPlace>& places);

}  // namespace detail
}  // namespace zephrane
