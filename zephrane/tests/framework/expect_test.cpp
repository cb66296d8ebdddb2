// The ordered child-sequence matchers over plain items and over XML nodes.
#include "zephrane/xml/expect.h"

#include <gtest/gtest.h>

#include "test_elements.h"
#include "zephrane/xml/element_children.h"

namespace zephrane::framework_testing {
namespace {

using Items = std::vector<std::string>;

/// Each expectation: (min, max, accepted item); actions record "item->expectation".
struct Spec {
    std::int64_t min;
    std::int64_t max;
    std::string accepts;
};

std::string run(const Items& items, const std::vector<Spec>& specs,
                std::vector<std::string>* log = nullptr) {
    try {
        process(items, [&](Expect<std::string>& expect) {
            for (std::size_t k = 0; k < specs.size(); ++k) {
                const Spec& spec = specs[k];
                expect.between(
                    spec.min, spec.max, spec.accepts,
                    [accepts = spec.accepts](const std::string& item) { return item == accepts; },
                    [log, k](const std::string& item) {
                        if (log) log->push_back(item + "->" + std::to_string(k));
                    });
            }
        });
    } catch (const ExpectationError& error) {
        return error.what();
    }
    return "ok";
}

TEST(Expect, OrderedExpectationCases) {
    constexpr std::int64_t noLimit = Expect<std::string>::noLimit;
    struct Case {
        Items items;
        std::vector<Spec> specs;
        std::string result;
        std::vector<std::string> stores;
    };
    const Case cases[] = {
        {{}, {}, "ok", {}},
        {{}, {{0, 1, "a"}, {0, noLimit, "b"}}, "ok", {}},
        {{}, {{2, 2, "a"}}, "expected at least 2 of a but matched 0", {}},
        {{"a"}, {}, "unexpected item at index #0: a", {}},
        // The optional's maximum is exceeded by the second a; nothing is stored.
        {{"a", "a"}, {{0, 1, "a"}}, "unexpected item at index #1: a", {}},
        {{"a", "a", "b"}, {{0, noLimit, "a"}, {1, 1, "b"}}, "ok", {"a->0", "a->0", "b->1"}},
        // Items run out while the optional is current: a later minimum still must be met.
        {{"a"}, {{0, 1, "a"}, {1, 1, "b"}}, "expected at least 1 of b but matched 0", {}},
        {{"a", "b"}, {{1, 1, "a"}, {1, 1, "b"}}, "ok", {"a->0", "b->1"}},
        {{"b", "a"}, {{1, 1, "a"}, {1, 1, "b"}}, "unexpected item at index #0: b", {}},
        // Hand-over: once its minimum is met an expectation offers the rest to later ones.
        {{"a", "a"}, {{0, noLimit, "a"}, {0, noLimit, "a"}}, "ok", {"a->1", "a->1"}},
        {{"x", "x"}, {{0, noLimit, "x"}, {0, 1, "x"}}, "ok", {"x->0", "x->1"}},
        // Bounded lists.
        {{"a", "a", "a"}, {{2, 3, "a"}}, "ok", {"a->0", "a->0", "a->0"}},
        {{"a"}, {{2, 3, "a"}}, "expected at least 2 of a but matched 1", {}},
        {{"a", "a", "a", "a"}, {{0, 3, "a"}}, "unexpected item at index #3: a", {}},
        // The hand-over error names the item where the later expectations stopped.
        {{"a", "b", "c"}, {{1, 1, "a"}, {0, noLimit, "b"}}, "unexpected item at index #2: c", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        EXPECT_EQ(run(c.items, c.specs, &log), c.result);
        EXPECT_EQ(log, c.stores) << c.result;
    }
}

TEST(Expect, FailingActionIsAnUnexpectedFailure) {
    Items items{"a"};
    try {
        process(items, [](Expect<std::string>& expect) {
            expect.exactly(
                1, "a", [](const std::string&) { return true; },
                [](const std::string&) { throw std::runtime_error("boom"); });
        });
        ADD_FAILURE();
    } catch (const ExpectationError& error) {
        EXPECT_STREQ(error.what(), "unexpected failure: boom");
    }
}

TEST(Expect, SkippedItemsAreNotCounted) {
    Items items{"#", "a", "#"};
    int count = 0;
    process(items, [&](Expect<std::string>& expect) {
        expect.exactly(
            1, "a", [](const std::string& i) { return i == "a"; },
            [](const std::string& i) { return i == "#"; }, [&](const std::string&) { ++count; });
    });
    EXPECT_EQ(count, 1);
}

TEST(Expect, AFailingElementWithManyCommentsStaysFast) {
    // A dozen optional expectations that all skip comments, and a misplaced element after
    // many comments: without remembering earlier attempts this search is exponential.
    Items items(1000, "#");
    items.push_back("z");
    std::vector<std::string> names;
    for (int k = 0; k < 12; ++k) names.push_back("e" + std::to_string(k));
    try {
        process(items, [&](Expect<std::string>& expect) {
            for (const std::string& name : names) {
                expect.optional(
                    name, [name](const std::string& i) { return i == name; },
                    [](const std::string& i) { return i == "#"; }, [](const std::string&) {});
            }
        });
        ADD_FAILURE();
    } catch (const ExpectationError& error) {
        EXPECT_STREQ(error.what(), "unexpected item at index #1000: z");
    }
}

TEST(Check, CountsWithoutActions) {
    Items items{"s", "s"};
    EXPECT_NO_THROW(check(items, [](Check<std::string>& c) { c.atLeast(1, "tracking-shape"); }));
    Items none;
    try {
        check(none, [](Check<std::string>& c) { c.atLeast(1, "tracking-shape"); });
        ADD_FAILURE();
    } catch (const ExpectationError& error) {
        EXPECT_STREQ(error.what(), "expected at least 1 of tracking-shape but matched 0");
    }
    // Check reports the rejected item itself, not the hand-over's.
    Items abc{"a", "b", "c"};
    try {
        check(abc, [](Check<std::string>& c) {
            c.exactly(1, "a", [](const std::string& i) { return i == "a"; });
            c.unlimited("b", [](const std::string& i) { return i == "b"; });
        });
        ADD_FAILURE();
    } catch (const ExpectationError& error) {
        EXPECT_STREQ(error.what(), "unexpected item at index #1: b");
    }
    EXPECT_EQ(CheckError::unmetExpectation(1, 2, "x").what(),
              std::string("unmet expectation #1 for item #2: x"));
}

TEST(Expect, CompactMap) {
    std::vector<int> values{1, 2, 3, 4};
    auto evens =
        compactMap(values, [](int v) { return v % 2 ? std::nullopt : std::optional<int>(v * 10); });
    EXPECT_EQ(evens, (std::vector<int>{20, 40}));
    EXPECT_TRUE(
        compactMap(std::vector<int>{}, [](int v) { return std::optional<int>(v); }).empty());
}

// --- Over XML nodes ---

std::string processNodes(const std::string& xml,
                         const std::vector<std::pair<std::int64_t, std::string>>& names) {
    XMLNodePtr document = parseXMLDocument(xml);
    try {
        processChildren(*document->rootElement(), [&](Expect<XMLNodePtr>& expect) {
            for (const auto& [max, name] : names)
                expect.between(max < 0 ? 1 : 0, max < 0 ? 1 : max, name, elementNamed(name),
                               nullptr);
        });
    } catch (const std::exception& error) {
        return error.what();
    }
    return "ok";
}

TEST(ProcessChildren, TranslatesMatcherErrors) {
    EXPECT_EQ(processNodes("<e/>", {{-1, "a"}}),
              R"(minimum children with the name "a" is 1, but actually has 0)");
    EXPECT_EQ(processNodes("<e><a/><b/></e>", {{-1, "a"}, {-1, "b"}}), "ok");
    EXPECT_EQ(processNodes("<e><b/><a/></e>", {{-1, "a"}, {-1, "b"}}),
              "invalid node '<b/>' because it wasn't expected at index 0 in /e[1]");
    EXPECT_EQ(processNodes("<e><a/></e>", {{-1, "a"}, {-1, "b"}}),
              R"(minimum children with the name "b" is 1, but actually has 0)");
    EXPECT_EQ(processNodes("<e><a/><a/></e>", {{1, "a"}}),
              "invalid node '<a/>' because it wasn't expected at index 1 in /e[1]");
}

TEST(ChildHelpers, SingleAndRepeatedChildren) {
    const XMLContext context;
    EXPECT_EQ(childValue<FadeIn>(*parseXMLElement(R"(<p><fadeIn duration="1s"/></p>)"), context)
                  .duration.get()
                  .seconds,
              1);
    auto errorOf = [&](const std::string& xml) {
        try {
            childValue<FadeIn>(*parseXMLElement(xml), context);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("ok");
    };
    EXPECT_EQ(errorOf("<p/>"), "missing element of FadeIn");
    EXPECT_EQ(errorOf("<p>text</p>"),
              R"(minimum children with the name "fadeIn" is 1, but actually has 0)");
    EXPECT_EQ(errorOf(R"(<p><fadeIn duration="1s"/><x/></p>)"),
              "invalid node '<x/>' because expected 'fadeIn' at index 1");
    EXPECT_EQ(childValue<FadeIn>(*parseXMLElement("<p/>"), context, std::nullopt), std::nullopt);
    EXPECT_TRUE(childValues<FadeIn>(*parseXMLElement("<p/>"), context).empty());
    EXPECT_EQ(
        childValues<Note>(*parseXMLElement("<p><note>a</note><!--c--><note>b</note></p>"), context)
            .size(),
        2u);

    // The node builders store only along the successful match.
    XMLNodePtr element = parseXMLElement("<p><note>a</note><note>b</note></p>");
    std::vector<Note> notes;
    std::optional<Note> single;
    processChildren(*element, [&](Expect<XMLNodePtr>& expect) {
        unlimited(expect, notes, context);
        optional(expect, single, context);
    });
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].value, "a");
    EXPECT_EQ(single->value, "b");
}

}  // namespace
}  // namespace zephrane::framework_testing
