#pragma once
// Reading documents in tests: a file's text, and the error message of reading a text (or
// "no error").
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zephrane/document/fcpxml.h"

namespace zephrane::testing {

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::string readingError(const std::string& xml) {
    try {
        FCPXML::fromXMLString(xml);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace zephrane::testing
