#include "core/platform/json_coding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace korvel {
namespace {

using Kind = JsonDecodeError::Kind;

Kind failureKind(const std::function<void()>& read) {
    try {
        read();
    } catch (const JsonDecodeError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "read succeeded";
    return Kind::dataCorrupted;
}

TEST(JsonCodingTest, IntegersMustBeWholeAndInRange) {
    const nlohmann::json object = {{"whole", 5.0},
                                   {"fraction", 5.5},
                                   {"big", 18446744073709551615ULL},
                                   {"negative", -1},
                                   {"text", "5"}};
    const JsonObjectReader reader(object);
    EXPECT_EQ(reader.integer("whole"), 5);
    EXPECT_EQ(failureKind([&] { reader.integer("fraction"); }), Kind::typeMismatch);
    EXPECT_EQ(failureKind([&] { reader.integer("big"); }), Kind::typeMismatch);
    EXPECT_EQ(reader.optionalUnsigned("big"), 18446744073709551615ULL);
    EXPECT_EQ(failureKind([&] { reader.optionalUnsigned("negative"); }), Kind::typeMismatch);
    EXPECT_EQ(failureKind([&] { reader.integer("text"); }), Kind::typeMismatch);
    EXPECT_EQ(failureKind([&] { reader.integer("missing"); }), Kind::keyNotFound);
    const nlohmann::json array = nlohmann::json::array();
    EXPECT_EQ(failureKind([&] { JsonObjectReader notAnObject(array); }), Kind::typeMismatch);
}

TEST(JsonCodingTest, DatesInTheReadersForm) {
    using namespace std::chrono;
    const Date date = sys_days(year(2001) / 1 / 2);
    JsonObjectWriter iso;
    iso.date("modificationDate", date);
    JsonObjectWriter seconds(JsonDateForm::referenceSeconds);
    seconds.date("modificationDate", date);
    const nlohmann::json isoJson = iso.take();
    const nlohmann::json secondsJson = seconds.take();
    EXPECT_EQ(isoJson["modificationDate"], "2001-01-02T00:00:00Z");
    EXPECT_EQ(secondsJson["modificationDate"], 86400.0);
    EXPECT_EQ(JsonObjectReader(isoJson).date("modificationDate"), date);
    EXPECT_EQ(
        JsonObjectReader(secondsJson, JsonDateForm::referenceSeconds).date("modificationDate"),
        date);
    // The wrong form for the file fails rather than guessing.
    EXPECT_EQ(failureKind([&] { JsonObjectReader(secondsJson).date("modificationDate"); }),
              Kind::typeMismatch);
    const nlohmann::json farAway = {{"d", 1e300}};
    const nlohmann::json null = {{"d", nullptr}};
    EXPECT_EQ(
        failureKind([&] { JsonObjectReader(farAway, JsonDateForm::referenceSeconds).date("d"); }),
        Kind::dataCorrupted);
    EXPECT_EQ(failureKind([&] { JsonObjectReader(null).date("d"); }), Kind::valueNotFound);
}

TEST(JsonCodingTest, ErrorsNameTheFullPath) {
    const nlohmann::json list = {{{"inner", {{"value", 1}}}}, {{"inner", {{"value", "x"}}}}};
    try {
        JsonObjectReader::decodeJsonArray(list, [](const nlohmann::json& element) {
            return JsonObjectReader(element).nested("inner", [](const nlohmann::json& inner) {
                return JsonObjectReader(inner).integer("value");
            });
        });
        FAIL() << "decoded a text as an integer";
    } catch (const JsonDecodeError& error) {
        EXPECT_EQ(error.path(), "[1].inner.value");
        EXPECT_EQ(std::string(error.what()),
                  "Wrong type at \"[1].inner.value\": expected an integer, found string");
    }
}

}  // namespace
}  // namespace korvel
