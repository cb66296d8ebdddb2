#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/document/fcpxml_item.h"
#include "zephrane/document/fcpxml_support.h"
#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/model/base/registry.h"
#include "zephrane/model/library/import_options.h"
#include "zephrane/model/resources/resources.h"
#include "zephrane/xml/child.h"
#include "zephrane/xml/children.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

// A whole FCPXML document: the root element "fcpxml" with its format version, optional import
// options and resources, and its top-level items in order. Copies share the import options,
// resources and items (setting them through one copy is seen by all); `version` is a plain
// value. As a registry the document answers from its resources.
class FCPXML : public PropertyOwner, public Registry {
  public:
    using Support = FCPXMLSupport;

    FCPXMLVersion version = maxFCPXMLVersion;
    Child<std::optional<ImportOptions>> importOptions{this, "importOptions"};
    Child<std::optional<Resources>> resources{this, "resources"};
    Children<std::vector<FCPXMLItem>> items{this, "items"};

    FCPXML();
    explicit FCPXML(FCPXMLVersion documentVersion,
                    std::optional<ImportOptions> documentImportOptions = std::nullopt,
                    std::optional<Resources> documentResources = std::nullopt,
                    std::vector<FCPXMLItem> documentItems = {});
    FCPXML(const FCPXML&) = default;  // shares the contents
    FCPXML& operator=(const FCPXML& other);

    // Reads a parsed document. Throws FCPXMLError: invalidRoot ("missing root element") when
    // the root is missing or not "fcpxml", invalidVersion for a missing or unknown "version",
    // and the framework's errors for its children. Nothing is validated.
    static FCPXML fromDocument(const XMLNode& document);
    // Parses XML text (entities refused, nothing fetched) and reads it.
    static FCPXML fromXMLString(std::string_view text);

    // The document for `target` (its own version when absent): XML 1.0, UTF-8, with
    // the document type "fcpxml". Content that the target version lacks is left out.
    XMLNodePtr toXMLDocument(std::optional<FCPXMLVersion> target = std::nullopt) const;
    // The same document as indented text, beginning with
    // <?xml version="1.0" encoding="UTF-8"?> and <!DOCTYPE fcpxml>.
    std::string toXMLString(std::optional<FCPXMLVersion> target = std::nullopt) const;
    // The same, with `finish` run on every element written (the root included) before it is
    // rendered: the text of toXMLDocument(target) with `finish` run on each of its elements,
    // children before their parent, without the whole tree ever being held.
    std::string toXMLString(std::optional<FCPXMLVersion> target, WrittenElementHook finish) const;
    // The same text handed to `write` in pieces, never held whole (for writing to files).
    void writeXML(const XMLTextSink& write, std::optional<FCPXMLVersion> target = std::nullopt) const;

    static bool matches(const XMLNode& node) { return node.name() == "fcpxml"; }

    static Support checkSupport(const std::filesystem::path& location) {
        return Support::check(location);
    }
    static Support checkSupport(std::string_view xmlString) {
        return Support::checkXMLString(xmlString);
    }

    // Lookups among the root's own items (not inside libraries, events or folders).
    std::optional<Project> project() const;
    std::optional<Library> library() const;
    std::vector<Event> events() const;
    // The first event whose name is exactly `name`; events without a name never match.
    std::optional<Event> event(std::string_view name) const;

    const RegistryValue* value(const ID& id) const override;
    // Adds to the resources, creating an empty list first when there is none.
    void add(RegistryValue value, const ID& id) override;
    using Registry::add;
    using Registry::value;

    friend bool operator==(const FCPXML& a, const FCPXML& b) {
        return a.version == b.version && a.propertiesEqual(b);
    }
};

// Renders a document node as document text: the XML declaration (version and encoding), the
// document type when it has one, and the root element, indented.
std::string documentXMLString(const XMLNode& document);
// The same text handed to `write` in pieces.
void writeDocumentXML(const XMLNode& document, const XMLTextSink& write);

// Adds every resource of the document's resources list to `registry` under its own id, in list
// order; the first RegistryError (a duplicate id) ends it and is passed on.
void addResources(Registry& registry, const FCPXML& document);

}  // namespace zephrane
