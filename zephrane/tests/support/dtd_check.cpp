#include "elements/dtd_check.h"

#include <libxml/parser.h>
#include <libxml/valid.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace zephrane::testing {

namespace {

void collectMessage(void* context, const char* format, ...) {
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    static_cast<std::string*>(context)->append(buffer);
}

}  // namespace

std::string dtdViolations(const std::string& xml, FCPXMLVersion version) {
    std::string path = std::string(KORVEL_SHARED_TESTDATA) + "/fcpxml-dtd/FCPXMLv1_" +
                       std::string(rawValue(version)).substr(2) + ".dtd";
    std::unique_ptr<xmlDtd, decltype(&xmlFreeDtd)> dtd(
        xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(path.c_str())), &xmlFreeDtd);
    if (!dtd) return "cannot load " + path;
    return dtdViolations(xml, dtd.get());
}

std::string dtdViolations(const std::string& xml, xmlDtd* dtd) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "written.fcpxml", nullptr,
                      XML_PARSE_NONET),
        &xmlFreeDoc);
    if (!document) return "not well-formed";
    std::string messages;
    std::unique_ptr<xmlValidCtxt, decltype(&xmlFreeValidCtxt)> validation(xmlNewValidCtxt(),
                                                                          &xmlFreeValidCtxt);
    validation->userData = &messages;
    validation->error = collectMessage;
    validation->warning = collectMessage;
    if (!xmlValidateDtd(validation.get(), document.get(), dtd) && messages.empty())
        messages = "invalid";
    return messages;
}

}  // namespace zephrane::testing
