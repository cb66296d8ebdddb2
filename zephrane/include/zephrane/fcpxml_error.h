#pragma once
// The errors of the FCPXML document model.
//
// Every error of the library derives from zephrane::Error, whose what() is the English
// message (the "localized description"). FCPXMLError is the one error that reading,
// writing and reference resolution throw; it keeps the failing name or value with its
// reason and builds the message from them.
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zephrane/extensions/type_name.h"
#include "zephrane/model/base/id.h"
#include "zephrane/xml/child_quantity.h"

namespace zephrane {

class XMLNode;

/// Base of all errors of the library; what() is the message.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

/// The message of any exception (what() of a std::exception, a fixed text otherwise).
std::string localizedDescription(const std::exception& error);
std::string localizedDescription(const std::exception_ptr& error);

class FCPXMLError : public Error {
  public:
    enum class Kind : std::uint8_t {
        invalidNode,             // 0
        invalidElement,          // 1
        unmatchedElement,        // 2
        expectedElements,        // 3
        invalidAttribute,        // 4
        uninitializedAttribute,  // 5
        invalidChild,            // 6
        invalidValue,            // 7
        invalidPath,             // 8
        invalidVersion,          // 9
        missingAttribute,        // 10
        missingChild,            // 11
        minimumChildren,         // 12
        duplicateResource,       // 13
        missingResource,         // 14
        invalidResource,         // 15
        invalidRoot,             // 16
    };

    /// nodeXMLString: the node's own XML text.
    static FCPXMLError invalidNode(std::string nodeXMLString, std::string reason);
    static FCPXMLError invalidNode(const XMLNode& node, std::string reason);
    static FCPXMLError invalidElement(std::optional<std::string> name, std::string reason);
    /// typeNames: unqualified names of the types that were tried, in order.
    static FCPXMLError unmatchedElement(std::optional<std::string> name,
                                        std::vector<std::string> typeNames);
    static FCPXMLError expectedElements(ChildQuantity quantity, std::int64_t actual);
    /// underlying: the error the conversion threw, if any.
    static FCPXMLError invalidAttribute(std::string name, std::optional<std::string> stringValue,
                                        std::exception_ptr underlying = nullptr);
    /// typeName: unqualified name of the attribute's value type.
    static FCPXMLError uninitializedAttribute(std::string name, std::string typeName);
    static FCPXMLError invalidChild(std::string name, std::string reason);
    /// valueDescription: the value's default textual form ("nil" for an absent optional,
    /// the name for a type, the text itself for a text).
    static FCPXMLError invalidValue(std::string valueDescription, std::string reason);
    static FCPXMLError invalidPath(std::string path, std::string reason);
    static FCPXMLError invalidVersion(std::optional<std::string> version);
    static FCPXMLError missingAttribute(std::string name);
    /// typeName: unqualified name of the expected child type.
    static FCPXMLError missingChild(std::string typeName);
    static FCPXMLError minimumChildren(std::string name, std::int64_t minimum, std::int64_t actual);
    static FCPXMLError duplicateResource(ID id);
    static FCPXMLError missingResource(ID id);
    /// expectedTypeNames: unqualified names; foundDescription: the found resource's textual form.
    static FCPXMLError invalidResource(ID id, std::vector<std::string> expectedTypeNames,
                                       std::string foundDescription);
    static FCPXMLError invalidRoot();

    Kind kind() const { return kind_; }
    /// Index of the case (0 ... 16).
    int caseIndex() const { return static_cast<int>(kind_); }
    /// The element, attribute or child name, the path or version text, as the case carries it.
    const std::optional<std::string>& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    /// invalidNode: the node's XML text; invalidValue: the value's text; invalidAttribute: the
    /// attribute text.
    const std::optional<std::string>& value() const { return value_; }
    const std::vector<std::string>& typeNames() const { return typeNames_; }
    const std::optional<ChildQuantity>& quantity() const { return quantity_; }
    std::int64_t minimum() const { return minimum_; }
    std::int64_t actual() const { return actual_; }
    const std::optional<ID>& id() const { return id_; }
    const std::exception_ptr& underlyingError() const { return underlying_; }

  private:
    FCPXMLError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    /// "<subject> because <reason>"
    static FCPXMLError reasoned(Kind kind, const std::string& subject, std::string reason);

    Kind kind_;
    std::optional<std::string> name_;
    std::string reason_;
    std::optional<std::string> value_;
    std::vector<std::string> typeNames_;
    std::optional<ChildQuantity> quantity_;
    std::int64_t minimum_ = 0;
    std::int64_t actual_ = 0;
    std::optional<ID> id_;
    std::exception_ptr underlying_;
};

}  // namespace zephrane
