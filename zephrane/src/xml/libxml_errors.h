#pragma once
// libxml2 reports some problems (encoding conversion among them) through its thread's global
// error functions, which print to standard error by default. While a guard lives, they are
// collected instead, so that the first one can become the error we report.
#include <libxml/xmlerror.h>

#include <optional>
#include <string>

namespace zephrane::libxml_errors {

class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    /// Records a structured error unless one was recorded before.
    void record(const xmlError* error);
    /// The first problem reported: "line N: message", or the message alone.
    const std::optional<std::string>& first() const { return first_; }

  private:
    static void onStructured(void* self, xmlErrorPtr error);
    static void onGeneric(void* self, const char* format, ...);

    std::optional<std::string> first_;
    xmlStructuredErrorFunc previousStructured_;
    void* previousStructuredContext_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;
};

}  // namespace zephrane::libxml_errors
