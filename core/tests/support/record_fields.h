#pragma once

// Field-by-field comparison of records through their field lists (`forEachField`), not through
// `==` (records compare by identifier only). Nested records and lists of records are compared
// field by field as well.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core/models/audio_match.h"
#include "core/models/media_asset.h"
#include "core/models/sync_group.h"

namespace korvel::testing {

template <typename T>
void expectSameFields(const T& written, const T& read, const std::string& path);

template <typename Record>
void expectSameRecord(const Record& written, const Record& read, const std::string& path) {
    Record::forEachField(
        [&](RecordField field, const auto& a, const auto& b) {
            expectSameFields(a, b, path + "." + std::string(field.key));
        },
        written, read);
}

template <typename T>
void expectSameFields(const T& written, const T& read, const std::string& path) {
    if constexpr (std::is_same_v<T, MediaAsset> || std::is_same_v<T, AudioMatch> ||
                  std::is_same_v<T, SyncGroup>) {
        expectSameRecord(written, read, path);
    } else if constexpr (std::is_same_v<T, std::vector<AudioMatch>>) {
        ASSERT_EQ(written.size(), read.size()) << path;
        for (std::size_t i = 0; i < written.size(); ++i)
            expectSameRecord(written[i], read[i], path + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_TRUE(written == read) << path << " changed on the way";
    }
}

// Every optional member of a record is present, so that no field is compared absent against
// absent (nested records are checked by their own tests).
template <typename Record>
void expectEveryFieldSet(const Record& record) {
    Record::forEachField(
        [&](RecordField field, const auto& value) {
            if constexpr (requires { value.has_value(); }) {
                EXPECT_TRUE(value.has_value()) << field.key << " is left empty by the sample";
            }
        },
        record);
}

// The keys a record's field list names, in order.
template <typename Record>
std::vector<std::string> fieldKeys(const Record& record) {
    std::vector<std::string> keys;
    Record::forEachField([&](RecordField field, const auto&) { keys.emplace_back(field.key); },
                         record);
    return keys;
}

}  // namespace korvel::testing
