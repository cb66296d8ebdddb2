#include "xml/libxml_errors.h"

#include <libxml/globals.h>

#include <cstdarg>
#include <cstdio>

namespace zephrane::libxml_errors {

namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

Capture::Capture()
    : previousStructured_(xmlStructuredError),
      previousStructuredContext_(xmlStructuredErrorContext),
      previousGeneric_(xmlGenericError),
      previousGenericContext_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(this, &Capture::onStructured);
    xmlSetGenericErrorFunc(this, &Capture::onGeneric);
}

Capture::~Capture() {
    xmlSetStructuredErrorFunc(previousStructuredContext_, previousStructured_);
    xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
}

void Capture::record(const xmlError* error) {
    if (first_ || !error || error->level < XML_ERR_ERROR) return;
    std::string message = trimmed(error->message ? error->message : "");
    if (message.empty()) message = "the text is not well-formed XML";
    first_ = error->line > 0 ? "line " + std::to_string(error->line) + ": " + message : message;
}

void Capture::onStructured(void* self, xmlErrorPtr error) {
    static_cast<Capture*>(self)->record(error);
}

void Capture::onGeneric(void* self, const char* format, ...) {
    auto* capture = static_cast<Capture*>(self);
    if (capture->first_) return;
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    const std::string message = trimmed(buffer);
    if (!message.empty()) capture->first_ = message;
}

}  // namespace zephrane::libxml_errors
