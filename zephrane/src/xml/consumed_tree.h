#pragma once
// Trees that nobody else sees: a document parsed from text for one read, and a document
// written for one text. Each part of such a tree is given back as soon as it is done with
// (read into the model, or written into the text), so that the tree and what it becomes are
// not both held whole.
//
// While reading, an element is given back only where nothing can read it again. Once a read
// of an element fails, what comes of the tree can no longer be trusted (the failure may be
// recovered from, or reported, by reading again what was given back): the caller then reads
// a fresh tree in the plain way.
#include <string>
#include <vector>

#include "zephrane/xml/xml_node.h"

namespace zephrane::detail {

/// Parses a document for one read: the tree's content is built part by part as the read
/// looks at it, never whole (the text need not outlive the tree). The same tree as
/// parseXMLDocument() gives, and the same errors.
XMLNodePtr parseRecordedDocument(std::string_view text);

/// While one lives on this thread, reads give back what they have stored.
class ConsumedTreeScope {
  public:
    ConsumedTreeScope();
    ~ConsumedTreeScope();
    ConsumedTreeScope(const ConsumedTreeScope&) = delete;
    ConsumedTreeScope& operator=(const ConsumedTreeScope&) = delete;

  private:
    bool outer_;
};

/// Within a consumed tree, the reads below the one this guards give nothing back (an element
/// that another expectation may read again keeps everything below it).
class KeptSubtreeScope {
  public:
    KeptSubtreeScope();
    ~KeptSubtreeScope();
    KeptSubtreeScope(const KeptSubtreeScope&) = delete;
    KeptSubtreeScope& operator=(const KeptSubtreeScope&) = delete;
};

/// While one lives on this thread, the nodes made on it come from memory of their own (as a
/// recorded tree's do), which goes once the scope and its last node are gone: the small trees
/// a write builds element by element and drops, which taken among the model's allocations
/// left the allocator searching for room between them. Nodes made in the scope are dropped
/// on this thread while it lives.
class NodeArenaScope {
  public:
    NodeArenaScope();
    ~NodeArenaScope();
    NodeArenaScope(const NodeArenaScope&) = delete;
    NodeArenaScope& operator=(const NodeArenaScope&) = delete;

  private:
    void* outer_;
};

/// Whether a node arena scope lives on this thread; a node made in its arena.
bool nodeArenaScoped();
XMLNodePtr makeScopedNode(XMLNode::Kind kind, std::optional<std::string> name, std::string text);

/// Whether an element stored now may be given back.
bool mayGiveBackStored();
/// Notes that a read in the consumed tree failed; whether one did since the scope began.
void noteFailedRead();
bool readFailedInConsumedTree();
/// Gives back an element's attributes and children (it keeps its name and place).
void giveBackElement(XMLNode& element);
/// Appends the pretty text of the children of a document nobody else sees (each followed
/// by a line break), as it is rendered whole, giving back each part once it is written.
void writeConsumedDocument(XMLNodePtr document, std::string& out);
/// Moves the children out of an element of a consumed tree (they go as they are read).
std::vector<XMLNodePtr> takeChildren(const XMLNode& parent);
/// Takes the children given back out of an element of a consumed tree (`given` in
/// document order), so that nothing of them stays.
void dropChildren(const XMLNode& parent, const std::vector<const XMLNode*>& given);

}  // namespace zephrane::detail
