// A recorded document's tree as the reads see it: each element's content built from the
// parser's recording when it is first looked at, and each part given back (to the recording,
// or to the nodes' memory) once a read or a write is done with it.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/consumed_tree.h"
#include "xml/tree_recording.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

namespace detail {

namespace {
thread_local bool consumedTree = false;
thread_local int keptSubtrees = 0;
thread_local bool failedRead = false;
}  // namespace

namespace {
thread_local recorded::NodeArena* scopedArena = nullptr;
}  // namespace

NodeArenaScope::NodeArenaScope() : outer_(scopedArena) { scopedArena = new recorded::NodeArena; }
NodeArenaScope::~NodeArenaScope() {
    scopedArena->close();
    scopedArena = static_cast<recorded::NodeArena*>(outer_);
}

bool nodeArenaScoped() { return scopedArena != nullptr; }

XMLNodePtr makeScopedNode(XMLNode::Kind kind, std::optional<std::string> name, std::string text) {
    return XMLTreeBuilder::make(scopedArena, kind, std::move(name), std::move(text));
}

ConsumedTreeScope::ConsumedTreeScope() : outer_(std::exchange(consumedTree, true)) {
    failedRead = false;
}
ConsumedTreeScope::~ConsumedTreeScope() { consumedTree = outer_; }

KeptSubtreeScope::KeptSubtreeScope() { ++keptSubtrees; }
KeptSubtreeScope::~KeptSubtreeScope() { --keptSubtrees; }

bool mayGiveBackStored() { return consumedTree && keptSubtrees == 0; }
void noteFailedRead() { failedRead = true; }
bool readFailedInConsumedTree() { return failedRead; }

void giveBackElement(XMLNode& element) { XMLTreeBuilder::giveBack(element); }

namespace {

/// Appends the pretty text of `node` at `depth`, as XMLNode::xmlString(true) renders it in
/// place, giving back each part once it is written.
void writeConsumed(std::string& out, XMLNodePtr node, int depth) {
    if (XMLTreeBuilder::isCollapsed(*node)) {
        // Only layout breaks the lines of a collapsed text: each is indented for the depth.
        const std::string_view text = XMLTreeBuilder::collapsedText(*node);
        std::size_t start = 0;
        for (std::size_t lineBreak; (lineBreak = text.find('\n', start)) != std::string_view::npos;) {
            out.append(text.data() + start, lineBreak - start + 1);
            out.append(static_cast<std::size_t>(depth) * 4, ' ');
            start = lineBreak + 1;
        }
        out.append(text.data() + start, text.size() - start);
    } else if (node->isElement() && node->hasChildren() && !isMixedContentElement(node->name()) &&
               std::all_of(node->children().begin(), node->children().end(),
                           [](const XMLNodePtr& child) {
                               return child->kind() != XMLNode::Kind::text &&
                                      child->kind() != XMLNode::Kind::cdata;
                           })) {
        out += XMLTreeBuilder::startTag(*node);
        for (XMLNodePtr& child : XMLTreeBuilder::takeChildren(*node)) {
            out += '\n';
            out.append(static_cast<std::size_t>(depth + 1) * 4, ' ');
            writeConsumed(out, std::move(child), depth + 1);
        }
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 4, ' ');
        out += "</";
        out += node->name().value_or("");
        out += '>';
    } else {
        // Anything else is laid out the same at every depth (its content is not indented).
        node->appendXMLString(out, true);
    }
    node.reset();
}

}  // namespace

void writeConsumedDocument(XMLNodePtr document, std::string& out) {
    for (XMLNodePtr& child : XMLTreeBuilder::takeChildren(*document)) {
        writeConsumed(out, std::move(child), 0);
        if (out.empty() || out.back() != '\n') out += '\n';
    }
}

std::vector<XMLNodePtr> takeChildren(const XMLNode& parent) {
    return XMLTreeBuilder::takeChildren(const_cast<XMLNode&>(parent));
}

void dropChildren(const XMLNode& parent, const std::vector<const XMLNode*>& given) {
    if (!given.empty()) XMLTreeBuilder::dropChildren(const_cast<XMLNode&>(parent), given);
}

}  // namespace detail

using detail::recorded::RecordLength;
using detail::recorded::readLength;
using detail::recorded::readSized;

void XMLNode::buildPending() const {
    const std::shared_ptr<const detail::XMLRecording> record = pending_;
    // The recording stays while the attributes are still read from it.
    if (recordedAttributesSize_ == 0) pending_.reset();
    XMLNode& node = const_cast<XMLNode&>(*this);
    const std::uint32_t builtOffset = std::exchange(pendingOffset_, 0);
    const std::uint32_t builtSize = std::exchange(pendingSize_, 0);
    const char* const base = record->data();
    const char* at = base + builtOffset;
    const char* const end = at + builtSize;
    const auto made = [&record](Kind kind, std::optional<std::string> name, std::string text) {
        return XMLTreeBuilder::make(*record, kind, std::move(name), std::move(text));
    };
    while (at < end) {
        switch (*at++) {
            case 'E': {
                XMLNodePtr element = made(Kind::element, std::string(readSized(at)), {});
                const std::string_view attributes = readSized(at);
                const RecordLength content = readLength(at);
                if (content > 0) {
                    XMLTreeBuilder::setPending(*element, record,
                                               static_cast<RecordLength>(at - base), content);
                }
                if (!attributes.empty()) {
                    // Read in place until they change (see recordedAttributesOffset_).
                    const auto offset = static_cast<RecordLength>(attributes.data() - base);
                    const auto size = static_cast<RecordLength>(attributes.size());
                    record->hold(offset, size);
                    if (!element->pending_) element->pending_ = record;
                    element->recordedAttributesOffset_ = offset;
                    element->recordedAttributesSize_ = size;
                }
                at += content;
                XMLTreeBuilder::appendChild(node, std::move(element));
                break;
            }
            case 'T': {
                const std::string_view content = readSized(at);
                XMLTreeBuilder::appendText(*record, node, content.data(), content.size());
                break;
            }
            case 'C':
                XMLTreeBuilder::appendChild(node, made(Kind::cdata, {}, std::string(readSized(at))));
                break;
            case 'M':
                XMLTreeBuilder::appendChild(node,
                                            made(Kind::comment, {}, std::string(readSized(at))));
                break;
            case 'P': {
                std::string target(readSized(at));
                XMLTreeBuilder::appendChild(node, made(Kind::processingInstruction,
                                                       std::move(target),
                                                       std::string(readSized(at))));
                break;
            }
            default:
                break;
        }
    }
    // What was this node's content is now its children's (or nobody's).
    record->release(builtOffset, builtSize);
    if (kind_ == Kind::element) XMLTreeBuilder::finishElement(node);
}

std::string_view XMLNode::recordedAttributes() const {
    return {pending_->data() + recordedAttributesOffset_, recordedAttributesSize_};
}

void XMLNode::dropRecordedAttributes() {
    if (recordedAttributesSize_ == 0) return;
    pending_->release(recordedAttributesOffset_, recordedAttributesSize_);
    recordedAttributesOffset_ = 0;
    recordedAttributesSize_ = 0;
    if (pendingSize_ == 0) pending_.reset();
}

void XMLNode::dropPendingContent() const {
    if (pendingSize_ == 0) return;
    pending_->release(pendingOffset_, pendingSize_);
    pendingOffset_ = 0;
    pendingSize_ = 0;
    if (recordedAttributesSize_ == 0) pending_.reset();
}

void XMLNode::releaseRecording() noexcept {
    if (pendingSize_ != 0) pending_->release(pendingOffset_, pendingSize_);
    if (recordedAttributesSize_ != 0)
        pending_->release(recordedAttributesOffset_, recordedAttributesSize_);
}
}  // namespace zephrane
