#pragma once
// References (IDREF attributes) in a written document whose id is not written with it.
//
// A write for an older version leaves out elements that version lacks; one of them may carry
// an id that a kept element refers to. The document type allows nothing to dangle, so such a
// reference goes too: an optional reference attribute is left out, and an element whose
// reference is required is left out itself (which may in turn take further ids with it).
// Only ids the document holds count as gone: a reference the document itself leaves
// unresolved is written as it stands.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zephrane/xml/note_set.h"

namespace zephrane {

class XMLNode;
namespace detail {
class ReferenceTally;
}

/// While active on this thread, notes the ids and references of the elements written, so
/// that a write that keeps only the text of its elements can tell whether any reference dangles.
class ReferenceScan {
  public:
    ReferenceScan();
    ~ReferenceScan();
    ReferenceScan(const ReferenceScan&) = delete;
    ReferenceScan& operator=(const ReferenceScan&) = delete;

    /// Notes the ids and references of the element and of its descendants still held as
    /// nodes (collapsed ones were noted when they collapsed).
    void note(const XMLNode& node);
    /// Whether a noted reference names an id that was not noted.
    bool dangling() const;
    const NoteSet& ids() const { return ids_; }
    const NoteSet& references() const { return references_; }

  private:
    friend void noteWrittenReferences(const XMLNode& element);
    NoteSet ids_;
    NoteSet references_;
    ReferenceScan* outer_;
};

/// Notes the element in the scan active on this thread (nothing without one); called before
/// an element is collapsed to its text.
void noteWrittenReferences(const XMLNode& element);

/// Whether the tree refers to an id it does not hold.
bool hasDanglingReferences(const XMLNode& root);

/// What is wrong with the ids of a tree, one line each, in document order: every id that more
/// than one element holds, and every reference attribute that names an id no element holds
/// (counted where the same attribute names the same missing id more than once).
std::vector<std::string> referenceProblems(const XMLNode& root);

/// While active on this thread, tallies the ids and references of the elements the parser
/// reads, so that what referenceProblems() says of a document is known once it is parsed,
/// without a tree of its own: a read of the model that parses the document once gives both.
/// Each parse starts the tally afresh (a read that parses again counts once).
class ParsedReferenceScan {
  public:
    ParsedReferenceScan();
    ~ParsedReferenceScan();
    ParsedReferenceScan(const ParsedReferenceScan&) = delete;
    ParsedReferenceScan& operator=(const ParsedReferenceScan&) = delete;

    /// What referenceProblems() says of the tree the last parse on this thread built.
    std::vector<std::string> problems() const;

    /// The scan active on this thread, or null; the parser starts it afresh for each document
    /// and notes each attribute of each element, in document order.
    static ParsedReferenceScan* active();
    void restart();
    void note(std::string_view element, std::string_view attribute, std::string_view value);

  private:
    std::unique_ptr<detail::ReferenceTally> tally_;
    ParsedReferenceScan* outer_;
};

/// Leaves out of the tree every reference to one of `documentIds` that it does not hold, as
/// the document type allows, counting what is left out in the active omission recording.
void dropDanglingReferences(XMLNode& root, const std::unordered_set<std::string>& documentIds);

}  // namespace zephrane
