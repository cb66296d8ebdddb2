#pragma once
// The context of one read or write: the format version of the document.
#include "zephrane/model/base/fcpxml_version.h"

namespace zephrane {

class XMLNode;

/// Called on every element a write makes, once its attributes and children are in place and
/// before its parent takes it (and before it may be collapsed to its text): a caller's last
/// adjustments to the written tree, such as the order of an element's children.
using WrittenElementHook = void (*)(XMLNode& element);

/// The hook of the write under way on this thread (nothing when none). It is kept beside the
/// context rather than in it: every reader copies the context into its function objects, which
/// hold it without an allocation only while it stays this small.
WrittenElementHook writtenElementHook();

/// Sets the hook of this thread's writes while it lives (the former one comes back after).
class WrittenElementHookScope {
  public:
    explicit WrittenElementHookScope(WrittenElementHook hook);
    ~WrittenElementHookScope();
    WrittenElementHookScope(const WrittenElementHookScope&) = delete;
    WrittenElementHookScope& operator=(const WrittenElementHookScope&) = delete;

  private:
    WrittenElementHook outer_;
};

struct XMLContext {
    FCPXMLVersion version = maxFCPXMLVersion;
    /// The written tree is only rendered as text: an element written whole may keep just
    /// its text (XMLNode::collapseToText), so that a large document is never held as a
    /// whole tree while it is written.
    bool writingText = false;
    /// The element written goes straight into the text stream active on this thread, as the
    /// next child of the element open there (see text_stream.h), and its writer gives back no
    /// node. Only the direct children of a streamed element are written so.
    bool intoStream = false;

    constexpr XMLContext() = default;
    constexpr explicit XMLContext(FCPXMLVersion v) : version(v) {}
    friend constexpr bool operator==(const XMLContext&, const XMLContext&) = default;
};

}  // namespace zephrane
