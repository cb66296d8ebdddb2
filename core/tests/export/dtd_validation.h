#pragma once
// Validates an exported document against the format's document type with libxml2, as
// `xmllint --noout --dtdvalid` does.
#include <libxml/parser.h>
#include <cstdarg>
#include <cstdio>
#include <libxml/valid.h>

#include <string>

namespace korvel::testing {

inline std::string fcpxmlDTDPath(const std::string& version = "1_14") {
    return std::string(KORVEL_SHARED_TESTDATA) + "/fcpxml-dtd/FCPXMLv" + version + ".dtd";
}

// Collects libxml2's validity messages into the std::string its context points at.
inline void collectValidityMessage(void* data, const char* format, ...) {
    auto* out = static_cast<std::string*>(data);
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *out += buffer;
}

// Empty when the document is valid, else libxml2's messages.
inline std::string dtdViolations(const std::string& document,
                                 const std::string& dtdPath = fcpxmlDTDPath()) {
    std::string errors;
    xmlDtdPtr dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(dtdPath.c_str()));
    if (!dtd) return "cannot read " + dtdPath;
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "export.fcpxml",
                                  nullptr, XML_PARSE_NONET);
    if (!doc) {
        xmlFreeDtd(dtd);
        return "not well-formed";
    }
    xmlValidCtxtPtr context = xmlNewValidCtxt();
    context->userData = &errors;
    context->error = collectValidityMessage;
    context->warning = nullptr;
    const int valid = xmlValidateDtd(context, doc, dtd);
    xmlFreeValidCtxt(context);
    xmlFreeDoc(doc);
    xmlFreeDtd(dtd);
    if (valid && errors.empty()) return {};
    return errors.empty() ? "invalid" : errors;
}

}  // namespace korvel::testing
