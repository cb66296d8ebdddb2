#include "zephrane/xml/references.h"

#include <array>
#include <memory>
#include <utility>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/omission_places.h"
#include "zephrane/xml/omissions.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

namespace {

struct ReferenceAttribute {
    std::string_view element;
    std::string_view attribute;
    bool required;
};

// Every IDREF attribute of the document type, the same in each version that has the element.
constexpr std::array<ReferenceAttribute, 22> referenceAttributes{{
    {"media", "projectRef", false},
    {"asset", "format", false},
    {"sequence", "format", true},
    {"multicam", "format", true},
    {"adjust-transform", "tracking", false},
    {"adjust-cinematic", "dataLocator", false},
    {"tracking-shape", "dataLocator", false},
    {"spine", "format", false},
    {"mc-clip", "ref", true},
    {"clip", "format", false},
    {"ref-clip", "ref", true},
    {"sync-clip", "format", false},
    {"asset-clip", "ref", true},
    {"asset-clip", "format", false},
    {"audio", "ref", true},
    {"video", "ref", true},
    {"live-drawing", "dataLocator", false},
    {"title", "ref", true},
    {"text-style", "ref", false},
    {"filter-video", "ref", true},
    {"mask-shape", "tracking", false},
    {"filter-audio", "ref", true},
}};

const ReferenceAttribute* referenceAttribute(std::string_view element, std::string_view attribute) {
    for (const ReferenceAttribute& entry : referenceAttributes) {
        if (entry.element == element && entry.attribute == attribute) return &entry;
    }
    return nullptr;
}

bool hasReferences(std::string_view element) {
    for (const ReferenceAttribute& entry : referenceAttributes) {
        if (entry.element == element) return true;
    }
    return false;
}

/// Calls `visit(id)` and `reference(entry, value)` for the element's own attributes.
template <class Id, class Reference>
void eachIdAndReference(const XMLNode& element, Id&& id, Reference&& reference) {
    if (element.isCollapsed() || !element.isElement() || !element.name()) return;
    const std::string& name = *element.name();
    const bool referring = hasReferences(name);
    for (const auto& [attribute, value] : element.attributes()) {
        if (attribute == "id") {
            id(value);
        } else if (referring) {
            if (const ReferenceAttribute* entry = referenceAttribute(name, attribute)) {
                reference(*entry, value);
            }
        }
    }
}

template <class Visit>
void eachHeldElement(const XMLNode& node, Visit&& visit) {
    if (node.isCollapsed()) return;
    if (node.isElement()) visit(node);
    for (const XMLNodePtr& child : node.children()) eachHeldElement(*child, visit);
}

thread_local ReferenceScan* activeScan = nullptr;

std::unordered_set<std::string> heldIds(const XMLNode& root) {
    std::unordered_set<std::string> ids;
    eachHeldElement(root, [&](const XMLNode& element) {
        eachIdAndReference(
            element, [&](std::string_view id) { ids.emplace(id); },
            [](const ReferenceAttribute&, std::string_view) {});
    });
    return ids;
}

/// Leaves out the dangling references below `node`; true when an element was left out.
bool dropBelow(XMLNode& node, const std::unordered_set<std::string>& ids,
               const std::unordered_set<std::string>& documentIds) {
    bool removedElement = false;
    std::vector<XMLNodePtr> kept;
    kept.reserve(node.childCount());
    bool anyRemoved = false;
    for (const XMLNodePtr& child : node.children()) {
        bool requiredGone = false;
        std::vector<std::string> optionalGone;
        eachIdAndReference(
            *child, [](std::string_view) {},
            [&](const ReferenceAttribute& entry, std::string_view value) {
                const std::string id(value);
                if (ids.contains(id) || !documentIds.contains(id)) return;
                if (entry.required) {
                    requiredGone = true;
                } else {
                    optionalGone.emplace_back(entry.attribute);
                }
            });
        if (requiredGone) {
            detail::noteLeftOutNode(*child);
            anyRemoved = removedElement = true;
            continue;
        }
        for (const std::string& attribute : optionalGone) {
            detail::noteLeftOutAttribute(*child, attribute);
            child->removeAttribute(attribute);
        }
        if (dropBelow(*child, ids, documentIds)) removedElement = true;
        kept.push_back(child);
    }
    if (anyRemoved) {
        node.removeAllChildren();
        for (XMLNodePtr& child : kept) node.addChild(std::move(child));
    }
    return removedElement;
}

}  // namespace

ReferenceScan::ReferenceScan() : outer_(activeScan) { activeScan = this; }
ReferenceScan::~ReferenceScan() { activeScan = outer_; }

void ReferenceScan::note(const XMLNode& node) {
    eachHeldElement(node, [this](const XMLNode& element) {
        eachIdAndReference(
            element, [this](std::string_view id) { ids_.insert(id); },
            [this](const ReferenceAttribute&, std::string_view value) {
                references_.insert(value);
            });
    });
}

bool ReferenceScan::dangling() const {
    for (const std::string_view reference : references_) {
        if (!ids_.contains(reference)) return true;
    }
    return false;
}

void noteWrittenReferences(const XMLNode& element) {
    if (activeScan) activeScan->note(element);
}

bool hasDanglingReferences(const XMLNode& root) {
    ReferenceScan scan;
    scan.note(root);
    return scan.dangling();
}

namespace detail {

/// The ids and references of a document's elements, given in document order, and what is
/// wrong with them (see referenceProblems).
class ReferenceTally {
  public:
    void id(std::string_view id) {
        if (holders_[std::string(id)]++ == 0) ids_.emplace_back(id);
    }
    void reference(std::string_view element, std::string_view attribute, std::string_view value) {
        std::string where =
            std::string(element) + " " + std::string(attribute) + "=\"" + std::string(value) + "\"";
        if (referenceCounts_[where]++ == 0) {
            referencedIds_.emplace(where, value);
            references_.push_back(std::move(where));
        }
    }
    std::vector<std::string> problems() const {
        std::vector<std::string> problems;
        for (const std::string& id : ids_) {
            if (const std::size_t count = holders_.at(id); count > 1)
                problems.push_back("the id \"" + id + "\" is held by " + std::to_string(count) +
                                   " elements");
        }
        for (const std::string& where : references_) {
            if (holders_.contains(referencedIds_.at(where))) continue;
            const std::size_t count = referenceCounts_.at(where);
            problems.push_back(where + " names no element" +
                               (count > 1 ? " (" + std::to_string(count) + " times)" : ""));
        }
        return problems;
    }

  private:
    std::vector<std::string> ids_;  // in the order first held
    std::unordered_map<std::string, std::size_t> holders_;
    std::vector<std::string> references_;  // "element attribute=\"id\"", in document order
    std::unordered_map<std::string, std::size_t> referenceCounts_;
    std::unordered_map<std::string, std::string> referencedIds_;
};

}  // namespace detail

namespace {
thread_local ParsedReferenceScan* activeParsedScan = nullptr;
}  // namespace

std::vector<std::string> referenceProblems(const XMLNode& root) {
    detail::ReferenceTally tally;
    eachHeldElement(root, [&](const XMLNode& element) {
        eachIdAndReference(
            element, [&](std::string_view id) { tally.id(id); },
            [&](const ReferenceAttribute& entry, std::string_view value) {
                tally.reference(entry.element, entry.attribute, value);
            });
    });
    return tally.problems();
}

ParsedReferenceScan::ParsedReferenceScan()
    : tally_(std::make_unique<detail::ReferenceTally>()), outer_(std::exchange(activeParsedScan, this)) {}
ParsedReferenceScan::~ParsedReferenceScan() { activeParsedScan = outer_; }

std::vector<std::string> ParsedReferenceScan::problems() const { return tally_->problems(); }

void ParsedReferenceScan::restart() { tally_ = std::make_unique<detail::ReferenceTally>(); }

void ParsedReferenceScan::note(std::string_view element, std::string_view attribute,
                               std::string_view value) {
    if (attribute == "id") {
        tally_->id(value);
    } else if (const ReferenceAttribute* entry = referenceAttribute(element, attribute)) {
        tally_->reference(entry->element, entry->attribute, value);
    }
}

ParsedReferenceScan* ParsedReferenceScan::active() { return activeParsedScan; }

void dropDanglingReferences(XMLNode& root, const std::unordered_set<std::string>& documentIds) {
    // Each element left out may take ids with it, so the ids are gathered again until
    // nothing more is left out.
    while (dropBelow(root, heldIds(root), documentIds)) {
    }
}

}  // namespace zephrane
