#pragma once
// Reading a document text in tests: the error message, or "no error".
#include <exception>
#include <string>

#include "zephrane/document/fcpxml.h"

namespace zephrane::testing {

inline std::string readingError(const std::string& xml) {
    try {
        FCPXML::fromXMLString(xml);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace zephrane::testing
