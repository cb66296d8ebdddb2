#pragma once
// Ordered child-sequence matchers.
//
// An Expect holds an ordered list of count expectations ("exactly one a, then any number
// of b or c, ..."); process() assigns every item of a list to an expectation or fails with
// an ExpectationError. Once an expectation has its minimum it first offers the rest of the
// list to the later expectations, and keeps an item itself only when that hand-over fails
// with an unexpected item.
//
// The search has no side effects: an expectation's action is split into a read (run while
// searching, may throw, its result remembered per item and expectation) and a store (run
// only for the assignment that finally succeeds, in item order). Results of hand-overs
// are remembered per (item, expectation) position, so the search is polynomial even for
// long lists that fail.
//
// Check is the same counting without skip tests or actions.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zephrane/extensions/value_description.h"
#include "zephrane/fcpxml_error.h"

namespace zephrane {

class ExpectationError : public Error {
  public:
    enum class Kind { expectedAtLeast, unexpectedItem, unexpectedFailure };

    static ExpectationError expectedAtLeast(std::int64_t minimum, std::string description,
                                            std::int64_t matched);
    /// itemDescription: the item's default textual form.
    static ExpectationError unexpectedItem(std::string itemDescription, std::size_t index);
    static ExpectationError unexpectedFailure(std::string message);

    Kind kind() const { return kind_; }
    std::int64_t minimum() const { return minimum_; }
    const std::string& description() const { return description_; }
    std::int64_t matched() const { return matched_; }
    std::size_t index() const { return index_; }
    const std::string& itemDescription() const { return itemDescription_; }
    const std::string& failureMessage() const { return failureMessage_; }

  private:
    ExpectationError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    Kind kind_;
    std::int64_t minimum_ = 0;
    std::string description_;
    std::int64_t matched_ = 0;
    std::size_t index_ = 0;
    std::string itemDescription_;
    std::string failureMessage_;
};

/// The other error type of the matchers; no operation raises it.
class CheckError : public Error {
  public:
    static CheckError expectedAtLeast(std::int64_t minimum, const std::string& description,
                                      std::int64_t matched);
    static CheckError unexpectedItem(const std::string& itemDescription, std::size_t index);
    static CheckError unmetExpectation(std::int64_t number, std::int64_t item,
                                       const std::string& description);

  private:
    using Error::Error;
};

/// How an item is quoted in unexpectedItem messages (overloaded for XML nodes).
template <class Item>
std::string describeItem(const Item& item) {
    return describeValue(item);
}

namespace detail {

/// The store step of an accepted item; empty when there is nothing to store.
using Commit = std::function<void()>;

struct MatchExpectation {
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::string_view description;  // the expectation's own, which outlives the match
    std::function<bool(std::size_t)> match;
    std::function<bool(std::size_t)> skip;    // empty: never skips
    std::function<Commit(std::size_t)> read;  // empty: no action; may throw
    std::string text() const;
};

/// The shared search of Expect and Check over item positions 0..count-1.
/// Returns the error of a failed match, or commits the stores of the successful one.
std::optional<ExpectationError> runMatch(const std::vector<MatchExpectation>& expectations,
                                         std::size_t count,
                                         const std::function<std::string(std::size_t)>& describe,
                                         bool checkOnly);

}  // namespace detail

template <class Item>
class Expect {
  public:
    static constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();
    using Predicate = std::function<bool(const Item&)>;
    /// Two-phase action: the read may throw; the returned store runs only if the item's
    /// assignment is part of the successful match.
    using Reader = std::function<detail::Commit(const Item&)>;
    using Action = std::function<void(const Item&)>;

    struct Expectation {
        std::int64_t min = 0;
        std::int64_t max = 0;
        std::string description;
        Predicate match;
        Predicate skip;  // empty: never skips
        Reader read;     // empty: no action

        /// "between <min> and <max> items of <description>"
        std::string text() const {
            return "between " + std::to_string(min) + " and " + std::to_string(max) + " items of " +
                   description;
        }
    };

    std::vector<Expectation> expectations;

    // Builders: each appends one expectation; the arguments after the description are the
    // test, optionally a skip test, and the action. The action runs on the items the
    // expectation keeps in the successful match, in item order.
    template <class... Rest>
    void between(std::int64_t a, std::int64_t b, std::string description, Rest&&... rest) {
        add(a, b, std::move(description), std::forward<Rest>(rest)...);
    }
    template <class... Rest>
    void atLeast(std::int64_t n, std::string description, Rest&&... rest) {
        add(n, noLimit, std::move(description), std::forward<Rest>(rest)...);
    }
    template <class... Rest>
    void atMost(std::int64_t n, std::string description, Rest&&... rest) {
        add(0, n, std::move(description), std::forward<Rest>(rest)...);
    }
    template <class... Rest>
    void exactly(std::int64_t n, std::string description, Rest&&... rest) {
        add(n, n, std::move(description), std::forward<Rest>(rest)...);
    }
    template <class... Rest>
    void unlimited(std::string description, Rest&&... rest) {
        add(0, noLimit, std::move(description), std::forward<Rest>(rest)...);
    }
    template <class... Rest>
    void optional(std::string description, Rest&&... rest) {
        add(0, 1, std::move(description), std::forward<Rest>(rest)...);
    }

    /// Appends an expectation with a two-phase action (used by the element reader).
    void expect(std::int64_t min, std::int64_t max, std::string description, Predicate match,
                Predicate skip, Reader read) {
        expectations.push_back(
            {min, max, std::move(description), std::move(match), std::move(skip), std::move(read)});
    }

    /// Matches the whole list; throws the ExpectationError of a failure. The stores of the
    /// successful match run after the search, in item order.
    void process(std::span<const Item> items) const {
        std::vector<detail::MatchExpectation> erased;
        erased.reserve(expectations.size());
        for (const Expectation& e : expectations) {
            detail::MatchExpectation m{e.min, e.max, e.description, {}, {}, {}};
            // Captures of two pointers stay inside the function objects (no allocation).
            const Item* data = items.data();
            m.match = [&e, data](std::size_t i) { return e.match && e.match(data[i]); };
            if (e.skip) m.skip = [&e, data](std::size_t i) { return e.skip(data[i]); };
            if (e.read) m.read = [&e, data](std::size_t i) { return e.read(data[i]); };
            erased.push_back(std::move(m));
        }
        auto describe = [items](std::size_t i) { return describeItem(items[i]); };
        if (auto error = detail::runMatch(erased, items.size(), describe, false)) throw *error;
    }

  private:
    void add(std::int64_t min, std::int64_t max, std::string description, Predicate match,
             Action then) {
        add(min, max, std::move(description), std::move(match), Predicate(), std::move(then));
    }
    void add(std::int64_t min, std::int64_t max, std::string description, Predicate match,
             Predicate skip, Action then) {
        Reader read;
        if (then) {
            read = [then = std::move(then)](const Item& item) -> detail::Commit {
                return [then, &item] { then(item); };
            };
        }
        expect(min, max, std::move(description), std::move(match), std::move(skip),
               std::move(read));
    }
};

template <class Item>
class Check {
  public:
    static constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();
    using Predicate = std::function<bool(const Item&)>;

    struct Expectation {
        std::int64_t min = 0;
        std::int64_t max = 0;
        std::string description;
        Predicate match;
        std::string text() const {
            return "between " + std::to_string(min) + " and " + std::to_string(max) + " items of " +
                   description;
        }
    };

    std::vector<Expectation> expectations;

    void between(std::int64_t a, std::int64_t b, std::string d, Predicate m) {
        add(a, b, std::move(d), std::move(m));
    }
    /// Without a test the expectation accepts every item.
    void atLeast(std::int64_t n, std::string d, Predicate m = {}) {
        add(n, noLimit, std::move(d), std::move(m));
    }
    void atMost(std::int64_t n, std::string d, Predicate m) {
        add(0, n, std::move(d), std::move(m));
    }
    void exactly(std::int64_t n, std::string d, Predicate m) {
        add(n, n, std::move(d), std::move(m));
    }
    void unlimited(std::string d, Predicate m) { add(0, noLimit, std::move(d), std::move(m)); }
    void optional(std::string d, Predicate m) { add(0, 1, std::move(d), std::move(m)); }

    void check(std::span<const Item> items) const {
        std::vector<detail::MatchExpectation> erased;
        for (const Expectation& e : expectations) {
            detail::MatchExpectation m{e.min, e.max, e.description, {}, {}, {}};
            const Item* data = items.data();
            m.match = [&e, data](std::size_t i) { return !e.match || e.match(data[i]); };
            erased.push_back(std::move(m));
        }
        auto describe = [items](std::size_t i) { return describeItem(items[i]); };
        if (auto error = detail::runMatch(erased, items.size(), describe, true)) throw *error;
    }

  private:
    void add(std::int64_t min, std::int64_t max, std::string d, Predicate m) {
        expectations.push_back({min, max, std::move(d), std::move(m)});
    }
};

/// Builds an Expect with `configure` (its errors pass through; nothing is matched then)
/// and matches the list with it.
template <class Item, class Configure>
void process(std::span<const Item> items, Configure&& configure) {
    Expect<Item> expect;
    configure(expect);
    expect.process(items);
}
template <class Item, class Configure>
void process(const std::vector<Item>& items, Configure&& configure) {
    process(std::span<const Item>(items), std::forward<Configure>(configure));
}

template <class Item, class Configure>
void check(std::span<const Item> items, Configure&& configure) {
    Check<Item> checker;
    configure(checker);
    checker.check(items);
}
template <class Item, class Configure>
void check(const std::vector<Item>& items, Configure&& configure) {
    check(std::span<const Item>(items), std::forward<Configure>(configure));
}

/// A compacting map: the present results of `transform` in order.
template <class Item, class Transform>
auto compactMap(const std::vector<Item>& items, Transform&& transform) {
    using Result = typename std::invoke_result_t<Transform&, const Item&>::value_type;
    std::vector<Result> results;
    for (const Item& item : items) {
        if (auto value = transform(item)) results.push_back(std::move(*value));
    }
    return results;
}

}  // namespace zephrane
