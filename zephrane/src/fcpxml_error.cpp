#include "zephrane/fcpxml_error.h"

#include "zephrane/xml/xml_node.h"

namespace zephrane {

namespace {

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }
std::string quotedOrNil(const std::optional<std::string>& text) {
    return text ? inQuotes(*text) : "<nil>";
}

}  // namespace

FCPXMLError FCPXMLError::reasoned(Kind kind, const std::string& subject, std::string reason) {
    FCPXMLError e(kind, subject + " because " + reason);
    e.reason_ = std::move(reason);
    return e;
}

std::string localizedDescription(const std::exception& error) { return error.what(); }

std::string localizedDescription(const std::exception_ptr& error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

FCPXMLError FCPXMLError::invalidNode(std::string nodeXMLString, std::string reason) {
    FCPXMLError e =
        reasoned(Kind::invalidNode, "invalid node '" + nodeXMLString + "'", std::move(reason));
    e.value_ = std::move(nodeXMLString);
    return e;
}

FCPXMLError FCPXMLError::invalidNode(const XMLNode& node, std::string reason) {
    return invalidNode(node.excerpt(), std::move(reason));
}

FCPXMLError FCPXMLError::invalidElement(std::optional<std::string> name, std::string reason) {
    FCPXMLError e = reasoned(Kind::invalidElement, "invalid element with name " + quotedOrNil(name),
                             std::move(reason));
    e.name_ = std::move(name);
    return e;
}

FCPXMLError FCPXMLError::unmatchedElement(std::optional<std::string> name,
                                          std::vector<std::string> typeNames) {
    std::string list = "[";
    for (std::size_t i = 0; i < typeNames.size(); ++i) {
        if (i) list += ", ";
        list += inQuotes(typeNames[i]);
    }
    list += "]";
    FCPXMLError e(Kind::unmatchedElement,
                  "element with name " + quotedOrNil(name) + " must match one of " + list);
    e.name_ = std::move(name);
    e.typeNames_ = std::move(typeNames);
    return e;
}

FCPXMLError FCPXMLError::expectedElements(ChildQuantity quantity, std::int64_t actual) {
    FCPXMLError e(Kind::expectedElements, "expected " + quantity.description() +
                                              " elements but actually had " +
                                              std::to_string(actual));
    e.quantity_ = quantity;
    e.actual_ = actual;
    return e;
}

FCPXMLError FCPXMLError::invalidAttribute(std::string name, std::optional<std::string> stringValue,
                                          std::exception_ptr underlying) {
    std::string message =
        "invalid attribute named " + inQuotes(name) + " with value of " + quotedOrNil(stringValue);
    if (underlying) message += ": " + localizedDescription(underlying) + ")";
    FCPXMLError e(Kind::invalidAttribute, message);
    e.name_ = std::move(name);
    e.value_ = std::move(stringValue);
    e.underlying_ = std::move(underlying);
    return e;
}

FCPXMLError FCPXMLError::uninitializedAttribute(std::string name, std::string typeName) {
    FCPXMLError e(Kind::uninitializedAttribute,
                  "unitialized " + typeName + " attribute named " + inQuotes(name));
    e.name_ = std::move(name);
    e.typeNames_ = {std::move(typeName)};
    return e;
}

FCPXMLError FCPXMLError::invalidChild(std::string name, std::string reason) {
    FCPXMLError e =
        reasoned(Kind::invalidChild, "invalid child named " + inQuotes(name), std::move(reason));
    e.name_ = std::move(name);
    return e;
}

FCPXMLError FCPXMLError::invalidValue(std::string valueDescription, std::string reason) {
    FCPXMLError e = reasoned(Kind::invalidValue, "invalid value of " + inQuotes(valueDescription),
                             std::move(reason));
    e.value_ = std::move(valueDescription);
    return e;
}

FCPXMLError FCPXMLError::invalidPath(std::string path, std::string reason) {
    FCPXMLError e =
        reasoned(Kind::invalidPath, "invalid path of " + inQuotes(path), std::move(reason));
    e.name_ = std::move(path);
    return e;
}

FCPXMLError FCPXMLError::invalidVersion(std::optional<std::string> version) {
    FCPXMLError e(Kind::invalidVersion,
                  "invalid version: " + (version ? *version : std::string("<nil>")));
    e.name_ = std::move(version);
    return e;
}

FCPXMLError FCPXMLError::missingAttribute(std::string name) {
    FCPXMLError e(Kind::missingAttribute, "missing attribute named " + inQuotes(name));
    e.name_ = std::move(name);
    return e;
}

FCPXMLError FCPXMLError::missingChild(std::string typeName) {
    FCPXMLError e(Kind::missingChild, "missing element of " + typeName);
    e.typeNames_ = {std::move(typeName)};
    return e;
}

FCPXMLError FCPXMLError::minimumChildren(std::string name, std::int64_t minimum,
                                         std::int64_t actual) {
    FCPXMLError e(Kind::minimumChildren, "minimum children with the name " + inQuotes(name) + " is " +
                                             std::to_string(minimum) + ", but actually has " +
                                             std::to_string(actual));
    e.name_ = std::move(name);
    e.minimum_ = minimum;
    e.actual_ = actual;
    return e;
}

FCPXMLError FCPXMLError::duplicateResource(ID id) {
    FCPXMLError e(
        Kind::duplicateResource,
        "a resource with the same ID as an existing resource was added: " + id.description());
    e.id_ = std::move(id);
    return e;
}

FCPXMLError FCPXMLError::missingResource(ID id) {
    FCPXMLError e(Kind::missingResource,
                  "a resource with the specified ID could not be found: " + id.description());
    e.id_ = std::move(id);
    return e;
}

FCPXMLError FCPXMLError::invalidResource(ID id, std::vector<std::string> expectedTypeNames,
                                         std::string foundDescription) {
    std::string names;
    for (std::size_t i = 0; i < expectedTypeNames.size(); ++i) {
        if (i) names += ", ";
        names += expectedTypeNames[i];
    }
    FCPXMLError e(Kind::invalidResource, "resource with ID of " + id.description() +
                                             " was expected to be " + names + " but was " +
                                             foundDescription);
    e.id_ = std::move(id);
    e.typeNames_ = std::move(expectedTypeNames);
    e.value_ = std::move(foundDescription);
    return e;
}

FCPXMLError FCPXMLError::invalidRoot() {
    return FCPXMLError(Kind::invalidRoot, "missing root element");
}

}  // namespace zephrane
