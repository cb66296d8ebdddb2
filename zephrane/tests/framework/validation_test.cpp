// Validation of element trees, references and the resource registry.
#include <gtest/gtest.h>

#include "test_elements.h"
#include "zephrane/model/base/registry.h"
#include "zephrane/validate/validate.h"

namespace zephrane::framework_testing {
namespace {

const XMLContext validationContext;

std::vector<std::string> violationsOf(const auto& value, Registry& registry) {
    try {
        validate(value, validationContext, registry);
    } catch (const Validate::Error& error) {
        std::vector<std::string> texts;
        for (const Violation& violation : error.violations())
            texts.push_back(violation.description());
        return texts;
    }
    return {};
}

Format format(std::string id) {
    Format f;
    f.id = ID(std::move(id));
    return f;
}

TEST(Validation, ListsAndQuantities) {
    DefaultRegistry registry;
    KeyframeAnimation animation;  // no collection at all
    EXPECT_EQ(violationsOf(animation, registry),
              std::vector<std::string>{
                  "requires self._keyframes.value is something, but failed because it is nil"});
    animation.keyframes = std::vector<Keyframe>{};
    EXPECT_EQ(violationsOf(animation, registry),
              std::vector<std::string>{
                  "requires self._keyframes.count is at least 1, but failed because it was 0"});

    Gap gap;
    gap.duration = TestTime{1};
    gap.params = std::vector<Param>(3);
    gap.format = IDREF<Format>("r9");
    EXPECT_EQ(
        violationsOf(gap, registry),
        (std::vector<std::string>{
            R"(requires self._format.id is a reference to Format, but failed because no value with ID: "r9")",
            "requires self._params.count is at most 2, but failed because it was 3"}));
    try {
        validate(gap, validationContext, registry);
    } catch (const Validate::Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "verification failed:\n\trequires self._format.id is a reference to Format, but "
                  "failed because no value "
                  "with ID: \"r9\"\n\trequires self._params.count is at most 2, but failed because "
                  "it was 3");
    }
    Gap valid;
    EXPECT_TRUE(
        violationsOf(valid, registry).empty());  // no required child or attribute is checked
}

TEST(Validation, ReferencesResolveAgainstThePayloads) {
    DefaultRegistry registry;
    addResource(registry, format("r1"));
    registry.add(TestItem(Caption{}), ID("r2"));  // a choice counts by its payload
    registry.add(std::string("text"), ID("r3"));

    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"r1", {}},
        {"r2",
         {"requires self._format.id is a reference to Format, but failed because the value is a "
          "Caption"}},
        {"r3",
         {"requires self._format.id is a reference to Format, but failed because the value is a "
          "String"}},
    };
    for (const auto& [id, expected] : cases) {
        Gap gap;
        gap.format = IDREF<Format>(id);
        EXPECT_EQ(violationsOf(gap, registry), expected) << id;
    }
    Gap gap;
    gap.format = IDREF<Format>("r1");
    EXPECT_NO_THROW(validate(gap, validationContext, registry));

    // A fresh registry: an unresolved reference is reported, nothing is a duplicate.
    try {
        validate(gap, validationContext);
        ADD_FAILURE();
    } catch (const Validate::Error& error) {
        EXPECT_EQ(error.violations().size(), 1u);
    }
}

TEST(Validation, RequireOperations) {
    DefaultRegistry registry;
    auto collector = std::make_shared<Validate>();
    Require require("self", collector, validationContext, registry);
    require.that(std::optional<int>(), "a", Require::Separator::dot, Require::OptionalValue::nil);
    require.that(std::optional<int>(3), "b", Require::Separator::dot,
                 Require::OptionalValue::something);
    require.that(std::optional<int>(), "c", Require::Separator::subscript,
                 Require::OptionalValue::something);
    require.that(std::optional<int>(4), "d", Require::Separator::dot, Require::OptionalValue::nil);
    require.thatCount(0, "e", Require::Separator::dot, ChildQuantity::atLeast(1));
    require.thatCount(7, "f", Require::Separator::dot, ChildQuantity::unlimited());
    require.that("g", Require::Separator::dot, "x", "y");
    require.that(5, "h", Require::Separator::dot, "even", [](int v) {
        return v % 2 ? RequireResult::fail("it is odd") : RequireResult::pass();
    });
    std::vector<std::string> texts;
    for (const Violation& v : collector->violations) texts.push_back(v.description());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "requires self[c] is something, but failed because it is nil",
                         "requires self.d is nil, but failed because it is 4",
                         "requires self.e is at least 1 items, but failed because it has 0 items",
                         "requires self.g is x, but failed because y",
                         "requires self.h is even, but failed because it is odd",
                     }));
    std::vector<KeyframeAnimation> animations(3);
    auto each = std::make_shared<Validate>();
    validateEach(animations, Require("self.list", each, validationContext, registry));
    ASSERT_EQ(each->violations.size(), 3u);
    EXPECT_EQ(each->violations[2].context, "self.list[2]._keyframes.value");
    EXPECT_NO_THROW(Validate().check());
}

TEST(Registry, DefaultRegistry) {
    EXPECT_THROW(DefaultRegistry(std::vector<Format>{format("r1"), format("r1")}), RegistryError);
    try {
        DefaultRegistry(std::vector<Format>{format("r1"), format("r1")});
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), R"(duplicate value with ID of "<r1>")");
    }
    DefaultRegistry registry(std::vector<Format>{});
    EXPECT_EQ(registry.size(), 0u);
    registry.add(std::string("first"), ID("r1"));
    EXPECT_THROW(registry.add(std::string("second"), ID("r1")), RegistryError);
    EXPECT_EQ(*registry.value(ID("r1"))->as<std::string>(), "first");
    EXPECT_FALSE(registry.containsValue(ID("R1")));
    EXPECT_FALSE(registry.containsValue(ID("r2")));
    addResource(registry, format("R1"));
    EXPECT_TRUE(registry.containsValue<Format>(ID("R1")));
    EXPECT_FALSE(registry.containsValue<Caption>(ID("R1")));
    EXPECT_EQ(registry.value(IDREF<Format>("R1")).id.get(), ID("R1"));

    const std::pair<IDREF<Format>, std::string> failures[] = {
        {IDREF<Format>("r2"), R"(missing value with ID of "<r2>")"},
        {IDREF<Format>("r1"),
         R"(mismatched Resource with ID of "<r1>": expected Format but was actually String))"},
    };
    for (const auto& [reference, message] : failures) {
        try {
            registry.value(reference);
            ADD_FAILURE();
        } catch (const RegistryError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(Identifiers, TextFormsAndDescriptions) {
    EXPECT_EQ(ID("r1").description(), "<r1>");
    EXPECT_EQ(IDREF<Format>("r1").description(), "<<r1> (Zephrane.Format)>");
    EXPECT_EQ(fromAttributeValue<ID>("", validationContext)->value, "");
    EXPECT_EQ(attributeValue(IDREF<Format>("r7"), validationContext), "r7");
    EXPECT_EQ(IDREF<Format>("a"), IDREF<Format>("a"));
    EXPECT_EQ(std::hash<IDREF<Format>>{}(IDREF<Format>("a")), std::hash<ID>{}(ID("a")));
}

}  // namespace
}  // namespace zephrane::framework_testing
