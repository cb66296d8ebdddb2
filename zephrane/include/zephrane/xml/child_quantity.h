#pragma once
// How many children of one kind an element may hold.
#include <cstdint>
#include <limits>
#include <string>

namespace zephrane {

class ChildQuantity {
  public:
    static constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();
    enum class Kind : std::uint8_t { between, atLeast, atMost, exactly, unlimited };

    static constexpr ChildQuantity between(std::int64_t a, std::int64_t b) {
        return {Kind::between, a, b};
    }
    static constexpr ChildQuantity atLeast(std::int64_t n) { return {Kind::atLeast, n, 0}; }
    static constexpr ChildQuantity atMost(std::int64_t n) { return {Kind::atMost, n, 0}; }
    static constexpr ChildQuantity exactly(std::int64_t n) { return {Kind::exactly, n, 0}; }
    static constexpr ChildQuantity unlimited() { return {Kind::unlimited, 0, 0}; }

    constexpr Kind kind() const { return kind_; }
    constexpr std::int64_t min() const {
        switch (kind_) {
            case Kind::between:
            case Kind::atLeast:
            case Kind::exactly:
                return a_;
            default:
                return 0;
        }
    }
    constexpr std::int64_t max() const {
        switch (kind_) {
            case Kind::between:
                return b_;
            case Kind::atMost:
            case Kind::exactly:
                return a_;
            default:
                return noLimit;
        }
    }
    /// True exactly when min <= count <= max (a negative count is never allowed).
    constexpr bool allowed(std::int64_t count) const {
        return count >= 0 && min() <= count && count <= max();
    }

    /// "between 2 and 3", "at least 1", "at most 2", "exactly 2", "unlimited".
    std::string description() const;

    friend constexpr bool operator==(const ChildQuantity& x, const ChildQuantity& y) {
        return x.kind_ == y.kind_ && x.a_ == y.a_ && x.b_ == y.b_;
    }

  private:
    constexpr ChildQuantity(Kind k, std::int64_t a, std::int64_t b) : kind_(k), a_(a), b_(b) {}
    Kind kind_;
    std::int64_t a_;
    std::int64_t b_;
};

}  // namespace zephrane
