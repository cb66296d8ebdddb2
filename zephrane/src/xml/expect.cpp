#include "zephrane/xml/expect.h"

#include <memory>
#include <new>
#include <unordered_map>

#include "zephrane/xml/element.h"

namespace zephrane {

ExpectationError ExpectationError::expectedAtLeast(std::int64_t minimum, std::string description,
                                                   std::int64_t matched) {
    ExpectationError e(Kind::expectedAtLeast, "expected at least " + std::to_string(minimum) +
                                                  " of " + description + " but matched " +
                                                  std::to_string(matched));
    e.minimum_ = minimum;
    e.description_ = std::move(description);
    e.matched_ = matched;
    return e;
}

ExpectationError ExpectationError::unexpectedItem(std::string itemDescription, std::size_t index) {
    ExpectationError e(Kind::unexpectedItem, "unexpected item at index #" + std::to_string(index) +
                                                 ": " + itemDescription);
    e.index_ = index;
    e.itemDescription_ = std::move(itemDescription);
    return e;
}

ExpectationError ExpectationError::unexpectedFailure(std::string message) {
    ExpectationError e(Kind::unexpectedFailure, "unexpected failure: " + message);
    e.failureMessage_ = std::move(message);
    return e;
}

CheckError CheckError::expectedAtLeast(std::int64_t minimum, const std::string& description,
                                       std::int64_t matched) {
    return CheckError("expected at least " + std::to_string(minimum) + " of " + description +
                      " but matched " + std::to_string(matched));
}

CheckError CheckError::unexpectedItem(const std::string& itemDescription, std::size_t index) {
    return CheckError("unexpected item at index #" + std::to_string(index) + ": " +
                      itemDescription);
}

CheckError CheckError::unmetExpectation(std::int64_t number, std::int64_t item,
                                        const std::string& description) {
    return CheckError("unmet expectation #" + std::to_string(number) + " for item #" +
                      std::to_string(item) + ": " + description);
}

namespace detail {

std::string MatchExpectation::text() const {
    return "between " + std::to_string(min) + " and " + std::to_string(max) + " items of " +
           std::string(description);
}

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

/// The outcome of matching the items from one position against the expectations from one
/// position: an error, or the items the first expectation keeps and where the rest of the
/// list was handed over to the later expectations (none: the items ran out).
/// A failure of the search. An unexpected item keeps only its position until the failure
/// leaves the matcher: most of them are dropped by hand-overs, and describing an item can
/// mean rendering a whole subtree.
class Failure {
  public:
    static Failure unexpected(std::size_t item) {
        Failure f;
        f.item_ = item;
        return f;
    }
    static Failure from(ExpectationError error) {
        Failure f;
        f.error_ = std::move(error);
        return f;
    }
    ExpectationError::Kind kind() const {
        return error_ ? error_->kind() : ExpectationError::Kind::unexpectedItem;
    }
    ExpectationError toError(const std::function<std::string(std::size_t)>& describe) const {
        return error_ ? *error_ : ExpectationError::unexpectedItem(describe(item_), item_);
    }

  private:
    std::optional<ExpectationError> error_;
    std::size_t item_ = 0;
};

struct Outcome {
    std::optional<Failure> error;
    std::vector<std::size_t> kept;
    std::size_t handover = none;
};
using SharedOutcome = std::shared_ptr<const Outcome>;

struct KeyHash {
    std::size_t operator()(const std::pair<std::size_t, std::size_t>& key) const noexcept {
        return std::hash<std::size_t>{}(key.first * 1315423911u + key.second);
    }
};

class Matcher {
  public:
    Matcher(const std::vector<MatchExpectation>& expectations, std::size_t count,
            const std::function<std::string(std::size_t)>& describe, bool checkOnly)
        : expectations_(expectations), count_(count), describe_(describe), checkOnly_(checkOnly) {}

    std::optional<ExpectationError> run() {
        const SharedOutcome outcome = match(0, 0);
        if (outcome->error) return outcome->error->toError(describe_);
        return commit();
    }

  private:
    using Key = std::pair<std::size_t, std::size_t>;  // (item, expectation)

    SharedOutcome match(std::size_t item, std::size_t e) {
        if (auto found = outcomes_.find({item, e}); found != outcomes_.end()) return found->second;
        return compute(item, e);
    }

    static SharedOutcome failure(ExpectationError error) {
        return failure(Failure::from(std::move(error)));
    }
    static SharedOutcome failure(Failure error) {
        auto outcome = std::make_shared<Outcome>();
        outcome->error = std::move(error);
        return outcome;
    }
    static SharedOutcome success(std::size_t handover = none) {
        auto outcome = std::make_shared<Outcome>();
        outcome->handover = handover;
        return outcome;
    }

    SharedOutcome remember(std::size_t item, std::size_t e, SharedOutcome outcome) {
        outcomes_.emplace(Key{item, e}, outcome);
        return outcome;
    }

    /// Matching the items from `first` on against the expectations from `e` on.
    SharedOutcome compute(std::size_t first, std::size_t e) {
        if (first == count_) {
            for (std::size_t k = e; k < expectations_.size(); ++k) {
                if (expectations_[k].min >= 1) {
                    return remember(first, e,
                                    failure(ExpectationError::expectedAtLeast(
                                        expectations_[k].min, std::string(expectations_[k].description), 0)));
                }
            }
            return remember(first, e, success());
        }
        if (e == expectations_.size()) {
            return remember(first, e, failure(Failure::unexpected(first)));
        }

        // Items that E passes over before it keeps any leave the walk unchanged: the walk from
        // each of them has the outcome of the walk from the next. Such a run shares one outcome.
        const MatchExpectation& current = expectations_[e];
        std::vector<std::size_t> passedOver;
        SharedOutcome outcome;
        std::size_t item = first;
        while (!outcome) {
            if (item > first) {
                if (auto found = outcomes_.find({item, e}); found != outcomes_.end()) {
                    outcome = found->second;
                    break;
                }
            }
            if (item == count_) {
                if (current.min > 0) {
                    outcome = failure(
                        ExpectationError::expectedAtLeast(current.min, std::string(current.description), 0));
                } else {
                    // The later expectations get no item: each must do without one.
                    const SharedOutcome rest = match(count_, e + 1);
                    outcome = rest->error ? failure(*rest->error) : success();
                }
                break;
            }
            std::optional<Failure> handoverError;
            if (current.min <= 0) {
                const SharedOutcome rest = match(item, e + 1);
                if (!rest->error) {
                    outcome = success(item);
                    break;
                }
                if (rest->error->kind() != ExpectationError::Kind::unexpectedItem) {
                    outcome = failure(*rest->error);
                    break;
                }
                if (!checkOnly_) handoverError = rest->error;
            }
            if (current.match(item)) {
                outcome = walk(item, e, std::move(handoverError));
            } else if (current.skip && current.skip(item)) {
                passedOver.push_back(item++);
            } else {
                outcome =
                    failure(handoverError ? std::move(*handoverError) : Failure::unexpected(item));
            }
        }
        if (item < count_) outcomes_.emplace(Key{item, e}, outcome);
        for (std::size_t skipped : passedOver) outcomes_.emplace(Key{skipped, e}, outcome);
        outcomes_.emplace(Key{first, e}, outcome);
        return outcome;
    }

    /// The walk of E from an item it keeps (counter 0 before it, the hand-over error of that
    /// item already known).
    SharedOutcome walk(std::size_t firstKept, std::size_t e,
                       std::optional<Failure> firstHandoverError) {
        const MatchExpectation& current = expectations_[e];
        auto outcome = std::make_shared<Outcome>();
        std::int64_t counter = 0;
        for (std::size_t item = firstKept; item < count_; ++item) {
            std::optional<Failure> handoverError;
            if (item == firstKept) {
                handoverError = std::move(firstHandoverError);
            } else if (counter >= current.min) {
                const SharedOutcome rest = match(item, e + 1);
                if (!rest->error) {
                    outcome->handover = item;
                    return outcome;
                }
                if (rest->error->kind() != ExpectationError::Kind::unexpectedItem)
                    return failure(*rest->error);
                if (!checkOnly_) handoverError = rest->error;
            }
            if (current.match(item)) {
                if (auto error = read(item, e)) return failure(std::move(*error));
                ++counter;
                outcome->kept.push_back(item);
                if (counter > current.max) return failure(Failure::unexpected(item));
            } else if (!(current.skip && current.skip(item))) {
                if (handoverError) return failure(std::move(*handoverError));
                return failure(Failure::unexpected(item));
            }
        }
        if (counter < current.min) {
            return failure(
                ExpectationError::expectedAtLeast(current.min, std::string(current.description), counter));
        }
        // The items ran out here: a later expectation that needs one is not met.
        if (const SharedOutcome rest = match(count_, e + 1); rest->error) return failure(*rest->error);
        return outcome;
    }

    /// Runs the read of an item for an expectation once, remembering its store or error.
    std::optional<ExpectationError> read(std::size_t item, std::size_t e) {
        const MatchExpectation& expectation = expectations_[e];
        if (!expectation.read) return std::nullopt;
        const Key key{item, e};
        if (auto found = reads_.find(key); found != reads_.end()) return found->second.second;
        std::pair<Commit, std::optional<ExpectationError>> result;
        try {
            result.first = expectation.read(item);
        } catch (const ExpectationError& error) {
            result.second = error;
        } catch (const std::bad_alloc&) {
            throw;  // a shortage of memory is not the document's fault
        } catch (const std::exception& error) {
            result.second = ExpectationError::unexpectedFailure(localizedDescription(error));
        }
        return reads_.emplace(key, std::move(result)).first->second.second;
    }

    /// Runs the stores of the successful match, in item order.
    std::optional<ExpectationError> commit() {
        std::size_t item = 0;
        std::size_t e = 0;
        while (true) {
            const SharedOutcome outcome = outcomes_.at({item, e});
            for (std::size_t kept : outcome->kept) {
                auto found = reads_.find({kept, e});
                if (found == reads_.end() || !found->second.first) continue;
                try {
                    found->second.first();
                } catch (const ExpectationError& error) {
                    return error;
                } catch (const std::bad_alloc&) {
                    throw;  // a shortage of memory is not the document's fault
                } catch (const std::exception& error) {
                    return ExpectationError::unexpectedFailure(localizedDescription(error));
                }
            }
            if (outcome->handover == none) return std::nullopt;
            item = outcome->handover;
            ++e;
        }
    }

    const std::vector<MatchExpectation>& expectations_;
    std::size_t count_;
    const std::function<std::string(std::size_t)>& describe_;
    bool checkOnly_;
    std::unordered_map<Key, SharedOutcome, KeyHash> outcomes_;
    std::unordered_map<Key, std::pair<Commit, std::optional<ExpectationError>>, KeyHash> reads_;
};

}  // namespace

namespace {

/// The expectation of every item when each item matches exactly one expectation, their order
/// follows the items and every count is within its bounds. The search finds that assignment
/// and no other (an item can only be kept by the one expectation it matches, and the search
/// hands items over to later expectations before it passes any over), so it is taken as it
/// is. Nothing when the list is not that plain: the search decides then.
std::optional<std::vector<std::size_t>> plainAssignment(
    const std::vector<MatchExpectation>& expectations, std::size_t count) {
    std::vector<std::size_t> owners(count);
    std::vector<std::int64_t> kept(expectations.size(), 0);
    std::size_t previous = 0;
    for (std::size_t item = 0; item < count; ++item) {
        std::size_t owner = none;
        for (std::size_t e = 0; e < expectations.size(); ++e) {
            if (!expectations[e].match(item)) continue;
            if (owner != none) return std::nullopt;
            owner = e;
        }
        if (owner == none || owner < previous) return std::nullopt;
        if (++kept[owner] > expectations[owner].max) return std::nullopt;
        owners[item] = previous = owner;
    }
    for (std::size_t e = 0; e < expectations.size(); ++e) {
        if (kept[e] < expectations[e].min) return std::nullopt;
    }
    return owners;
}

/// Runs the stores in item order, as the search's commit does; the error of the first that
/// fails.
std::optional<ExpectationError> runStores(const std::vector<Commit>& stores) {
    for (const Commit& store : stores) {
        if (!store) continue;
        try {
            store();
        } catch (const ExpectationError& error) {
            return error;
        } catch (const std::bad_alloc&) {
            throw;  // a shortage of memory is not the document's fault
        } catch (const std::exception& error) {
            return ExpectationError::unexpectedFailure(localizedDescription(error));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ExpectationError> runMatch(const std::vector<MatchExpectation>& expectations,
                                         std::size_t count,
                                         const std::function<std::string(std::size_t)>& describe,
                                         bool checkOnly) {
    // Most lists are plain (every element names its expectation): they need no search, and
    // none of the search's bookkeeping.
    if (const std::optional<std::vector<std::size_t>> owners = plainAssignment(expectations, count)) {
        if (checkOnly) return std::nullopt;
        std::vector<Commit> stores;
        stores.reserve(count);
        const std::optional<std::string> failureBefore = readFailurePath();
        bool readsSucceeded = true;
        for (std::size_t item = 0; item < count && readsSucceeded; ++item) {
            const MatchExpectation& expectation = expectations[(*owners)[item]];
            if (!expectation.read) continue;
            try {
                stores.push_back(expectation.read(item));
            } catch (...) {
                readsSucceeded = false;
            }
        }
        if (readsSucceeded) return runStores(stores);
        // A read failed: the search reports it as it always has, from its own reads, and notes
        // the element it names.
        restoreReadFailurePath(failureBefore);
    }
    Matcher matcher(expectations, count, describe, checkOnly);
    return matcher.run();
}

}  // namespace detail

}  // namespace zephrane
