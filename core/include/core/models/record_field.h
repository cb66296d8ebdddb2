#pragma once

#include <string_view>

namespace korvel {

// One entry of a record's field list: the JSON key of a stored field and, where the field's type
// alone does not say it, how its value is written. Records list their fields once
// (`forEachField`); JSON writing, reading and the tests' field-by-field comparison walk that list.
struct RecordField {
    enum class Form {
        plain,
        rate,  // a rate: written only when finite and above 0, read as absent otherwise
    };
    std::string_view key;
    Form form = Form::plain;
};

}  // namespace korvel
