#pragma once
// "import-options" with its "option" entries: key and value pairs handed to the importing
// application, kept as they are (duplicates included, in order).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/xml/element.h"

namespace zephrane {

struct ImportOption : Element<ImportOption> {
    static constexpr std::string_view elementName = "option";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ImportOption";

    Attribute<std::string> key{this, "key"};
    Attribute<std::string> value{this, "value"};

    ImportOption();
    ImportOption(std::string key, std::string value) {
        this->key = std::move(key);
        this->value = std::move(value);
    }
};

struct ImportOptions : Element<ImportOptions> {
    static constexpr std::string_view elementName = "import-options";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ImportOptions";

    Children<std::vector<ImportOption>> options{this, "options"};

    ImportOptions();
    explicit ImportOptions(std::vector<ImportOption> options) {
        this->options = std::move(options);
    }
    ImportOptions(std::initializer_list<ImportOption> options)
        : ImportOptions(std::vector<ImportOption>(options)) {}
};

}  // namespace zephrane
