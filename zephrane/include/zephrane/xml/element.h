#pragma once
// Element types: one declaration per element, generic reading, writing, validation,
// equality and hashing.
//
// An element type derives from Element<Self>, names its element and itself, and declares
// each property once, in the order of the format, with everything the engine needs:
//
//     struct FadeIn : Element<FadeIn> {
//         static constexpr std::string_view elementName = "fadeIn";
//         static constexpr std::string_view qualifiedTypeName = "Zephrane.FadeIn";
//
//         Attribute<FadeType> type{this, "type", defaultValue(FadeType::easeIn),
//                                  AttributeOutput::always};
//         Attribute<Time> duration{this, "duration"};
//     };
//
//     struct Mute : Element<Mute> {
//         static constexpr std::string_view elementName = "mute";
//         static constexpr std::string_view qualifiedTypeName = "Zephrane.Mute";
//
//         Attribute<std::optional<Time>> start{this, "start"};
//         Child<std::optional<FadeIn>> fadeIn{this, "fadeIn"};
//         Children<std::vector<Param>> params{this, "params", ChildQuantity::atLeast(1),
//                                             from(FCPXMLVersion::v1_10)};
//         Embedded<AdjustAudio> adjust{this, "adjust"};
//     };
//
// Members: Attribute (attribute.h), Child (child.h), Children (children.h), Embedded
// (embedded.h); options after the property name: xmlName, defaultValue, initialValue,
// AttributeOutput, a version range, a ChildQuantity, noInitialList (property_box.h).
//
// Optional members of the element type:
//   FCPXMLVersionRange available() const;                        // the element exists only there
//   void afterInit(const XMLNode& element, const XMLContext&);    // after reading
//   void beforePrepare(XMLNode& element, const XMLContext&);      // before writing (on a copy
//                                                                 // that shares the boxes)
// Element types that read and write their element themselves define
//   static Self fromElement(const XMLNode& element, const XMLContext&);
//   void prepare(XMLNode& element, const XMLContext&) const;
//
// Element types with plain members of their own (not property boxes) also define
//   bool isEqualTo(const Self&) const;  std::size_t hashCode() const;
//
// Element<Self> supplies: description(), matches(node), fromNode(node, context),
// toXMLNode(context), fromElement, prepare, validate(require), debugDescription(),
// deepCopy(), ==, and std::hash.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/validate/validate.h"
#include "zephrane/xml/attribute.h"
#include "zephrane/xml/child.h"
#include "zephrane/xml/children.h"
#include "zephrane/xml/element_children.h"
#include "zephrane/xml/embedded.h"
#include "zephrane/xml/node_convertible.h"
#include "zephrane/xml/property_box.h"
#include "zephrane/xml/references.h"

namespace zephrane {

/// Reads the properties from the element: attributes at once, one expectation per child
/// property, groups at their place, then the comment expectation.
void readProperties(const PropertyList& properties, const XMLNode& element,
                    Expect<XMLNodePtr>& expect, const XMLContext& context);
/// Fills a value's properties from an element (the child walk with readProperties).
void applyProperties(const PropertyList& properties, const XMLNode& element,
                     const XMLContext& context);
/// Writes the properties available in the context's version, in declaration order.
void writeProperties(const PropertyList& properties, XMLNode& element, const XMLContext& context);
/// The same, where the element gives the properties in `mapped` another form for versions
/// that lack them (they are not counted as left out; see omissions.h).
void writeProperties(const PropertyList& properties, XMLNode& element, const XMLContext& context,
                     const std::vector<const PropertyBox*>& mapped);
/// The generic check: every validatable property at "<path>._<name>".
void validateProperties(const PropertyList& properties, const Require& require);
/// Appends the expectation that passes over plain comments.
void skipComments(Expect<XMLNodePtr>& expect);

namespace detail {
[[noreturn]] void throwElementMismatch(const XMLNode& node, const std::string& typeName);
/// Notes the element whose reading failed (the innermost one of a failure), see
/// readFailurePath().
void noteReadFailure(const XMLNode& element);
}  // namespace detail

namespace detail {
/// Writes an element that its properties write whole straight into the text stream active on
/// this thread (text_stream.h): its start tag, each child as it is written, its end tag. False
/// (nothing written) for an element of mixed content, which is built instead.
bool streamElement(std::string_view name, const PropertyList& properties,
                   const XMLContext& context);
/// Writes a complete element (its ids and references noted) into the active text stream as
/// the next child of the element open there.
void streamNode(const XMLNode& node);
}  // namespace detail

namespace detail {
/// The schema a value of Self is made for: the one being recorded when this value is the
/// first, else the recorded one.
template <class Self>
PropertySchema* elementSchema() {
    if (PropertySchema* recording = takeNextSchema()) return recording;
    return &schemaOf<Self>();
}
}  // namespace detail

/// The location path ("/fcpxml[1]/resources[1]/asset[3]") of the innermost element whose
/// reading failed on this thread since the last clearReadFailurePath(); nothing when none did.
std::optional<std::string> readFailurePath();
void clearReadFailurePath();
/// Puts back a path readFailurePath() gave (a read run again must note its own failure).
void restoreReadFailurePath(std::optional<std::string> path);

template <class Self>
class Element : public PropertyOwner {
  public:
    static std::string description() { return std::string(Self::elementName); }

    /// An element node whose name is exactly the element name.
    static bool matches(const XMLNode& node) {
        return node.isElement() && node.name() == Self::elementName;
    }

    /// Reads the element; invalidElement ("it does not match this type: <Type>") for any
    /// node that matches() refuses.
    static Self fromNode(const XMLNode& node, const XMLContext& context) {
        if (!matches(node)) detail::throwElementMismatch(node, typeName<Self>());
        try {
            return Self::fromElement(node, context);
        } catch (...) {
            detail::noteReadFailure(node);
            throw;
        }
    }

    /// The default instance filled from the element's attributes and children, then the
    /// after-reading hook.
    static Self fromElement(const XMLNode& element, const XMLContext& context) {
        Self value;
        applyProperties(value.properties(), element, context);
        if constexpr (requires { value.afterInit(element, context); })
            value.afterInit(element, context);
        return value;
    }

    /// A new element, or nothing when the value does not exist in the context's version
    /// (nothing too when the element goes straight into a text stream: see XMLContext).
    XMLNodePtr toXMLNode(const XMLContext& context) const {
        const Self& self = static_cast<const Self&>(*this);
        if constexpr (Versionable<Self>) {
            if (!self.available().contains(context.version)) return nullptr;
        }
        if constexpr (writtenByProperties()) {
            if (context.intoStream &&
                detail::streamElement(Self::elementName, properties(), context))
                return nullptr;
        }
        XMLContext own = context;
        own.intoStream = false;  // its children are its own
        XMLNodePtr element = XMLNode::makeElement(std::string(Self::elementName));
        self.prepare(*element, own);
        if (const WrittenElementHook finish = writtenElementHook()) finish(*element);
        if (context.writingText) {
            // Its ids and references are noted while they can still be read.
            noteWrittenReferences(*element);
            if (context.intoStream) {
                detail::streamNode(*element);
                return nullptr;
            }
            if (element->collapseToText()) return element;
        }
        element->shrinkToFit();
        return element;
    }

    /// The before-writing hook, then every property.
    void prepare(XMLNode& element, const XMLContext& context) const {
        if constexpr (requires(Self s) { s.beforePrepare(element, context); }) {
            Self shared = static_cast<const Self&>(*this);  // shares the boxes
            shared.beforePrepare(element, context);
        }
        writeProperties(properties(), element, context);
    }

    void validate(const Require& require) const { validateProperties(properties(), require); }

    std::string debugDescription() const {
        return zephrane::debugDescription(static_cast<const Self&>(*this));
    }

    /// A value with property boxes of its own, holding deep copies of every value (plain
    /// members are copied).
    Self deepCopy() const {
        const Self& self = static_cast<const Self&>(*this);
        Self copy;
        copy = self;  // plain members; property values go into the copy's own boxes
        copy.assignDeepCopy(self);
        return copy;
    }

    /// Equality and hashing walk the properties; a type with plain members of its own
    /// (the text-content elements) hides these two with its own.
    bool isEqualTo(const Self& other) const { return propertiesEqual(other); }
    std::size_t hashCode() const { return propertiesHash(); }

    friend bool operator==(const Self& a, const Self& b) { return a.isEqualTo(b); }

    /// The boxes of every value follow the schema of Self, recorded from its first value.
    Element() : PropertyOwner(detail::elementSchema<Self>()) {}

  private:
    /// Whether the element is what its properties write and nothing more (no hook before
    /// writing, no writer of its own): then its attributes can be written before its children.
    static constexpr bool writtenByProperties() {
        constexpr bool hooked = requires(Self s, XMLNode& e, const XMLContext& c) {
            s.beforePrepare(e, c);
        };
        if constexpr (hooked) {
            return false;
        } else {
            return std::is_same_v<decltype(&Self::prepare),
                                  void (Element::*)(XMLNode&, const XMLContext&) const>;
        }
    }

  public:
    Element(const Element&) = default;
    Element& operator=(const Element&) = default;
};

}  // namespace zephrane

template <class T>
requires std::derived_from<T, zephrane::PropertyOwner>
struct std::hash<T> {
    std::size_t operator()(const T& value) const { return value.hashCode(); }
};
