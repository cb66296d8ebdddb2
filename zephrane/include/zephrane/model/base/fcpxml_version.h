#pragma once
// Format versions the model reads and writes, and availability ranges over them.
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephrane {

/// The supported FCPXML versions, ordered by position (so 1.10 comes after 1.9).
/// The built-in comparison operators of the enumeration compare positions.
enum class FCPXMLVersion : std::uint8_t {
    v1_6,
    v1_7,
    v1_8,
    v1_9,
    v1_10,
    v1_11,
    v1_12,
    v1_13,
    v1_14
};

inline constexpr std::array<FCPXMLVersion, 9> allFCPXMLVersions = {
    FCPXMLVersion::v1_6,  FCPXMLVersion::v1_7,  FCPXMLVersion::v1_8,
    FCPXMLVersion::v1_9,  FCPXMLVersion::v1_10, FCPXMLVersion::v1_11,
    FCPXMLVersion::v1_12, FCPXMLVersion::v1_13, FCPXMLVersion::v1_14};
inline constexpr FCPXMLVersion minFCPXMLVersion = FCPXMLVersion::v1_6;
inline constexpr FCPXMLVersion maxFCPXMLVersion = FCPXMLVersion::v1_14;

/// "1.6" ... "1.14"; also the version's description and identity.
std::string_view rawValue(FCPXMLVersion version);
/// Exact match of one of the nine texts; nothing for any other text (no trimming).
std::optional<FCPXMLVersion> fcpxmlVersion(std::string_view text);
/// Whether a document of this version may be stored as a bundle (1.10 and later).
constexpr bool supportsBundleFormat(FCPXMLVersion version) {
    return version >= FCPXMLVersion::v1_10;
}
/// The version n positions later (earlier for negative n). Throws std::out_of_range past either
/// end.
FCPXMLVersion advanced(FCPXMLVersion version, int n);
/// Positions from `from` to `to`, positive when `to` is later.
constexpr int distance(FCPXMLVersion from, FCPXMLVersion to) {
    return static_cast<int>(to) - static_cast<int>(from);
}

/// An optional closed range of versions. An absent range stands for "in no version".
class FCPXMLVersionRange {
  public:
    /// The absent range.
    constexpr FCPXMLVersionRange() = default;

    static constexpr FCPXMLVersionRange none() { return {}; }
    static constexpr FCPXMLVersionRange allVersions() {
        return {minFCPXMLVersion, maxFCPXMLVersion};
    }
    static constexpr FCPXMLVersionRange from(FCPXMLVersion v) { return {v, maxFCPXMLVersion}; }
    static constexpr FCPXMLVersionRange upTo(FCPXMLVersion v) { return {minFCPXMLVersion, v}; }
    static constexpr FCPXMLVersionRange only(FCPXMLVersion v) { return {v, v}; }
    /// a ... b. Throws std::invalid_argument when a is later than b.
    static FCPXMLVersionRange between(FCPXMLVersion a, FCPXMLVersion b);

    constexpr bool isPresent() const { return present_; }
    constexpr explicit operator bool() const { return present_; }
    /// Bounds of a present range (undefined for the absent one: check isPresent first).
    constexpr FCPXMLVersion lower() const { return lower_; }
    constexpr FCPXMLVersion upper() const { return upper_; }

    constexpr bool contains(FCPXMLVersion v) const {
        return present_ && lower_ <= v && v <= upper_;
    }
    /// The smallest range holding both (an absent range adds nothing).
    constexpr FCPXMLVersionRange spanWith(const FCPXMLVersionRange& other) const {
        if (!present_) return other;
        if (!other.present_) return *this;
        return {lower_ < other.lower_ ? lower_ : other.lower_,
                upper_ > other.upper_ ? upper_ : other.upper_};
    }
    constexpr FCPXMLVersionRange intersection(const FCPXMLVersionRange& other) const {
        if (!present_ || !other.present_) return {};
        FCPXMLVersion lo = lower_ > other.lower_ ? lower_ : other.lower_;
        FCPXMLVersion hi = upper_ < other.upper_ ? upper_ : other.upper_;
        if (lo > hi) return {};
        return {lo, hi};
    }
    /// Number of versions in the range (0 when absent).
    constexpr int count() const { return present_ ? distance(lower_, upper_) + 1 : 0; }

    friend constexpr bool operator==(const FCPXMLVersionRange& a, const FCPXMLVersionRange& b) {
        if (a.present_ != b.present_) return false;
        return !a.present_ || (a.lower_ == b.lower_ && a.upper_ == b.upper_);
    }

    /// "1.8...1.11", or "nil" for the absent range.
    std::string description() const;

  private:
    constexpr FCPXMLVersionRange(FCPXMLVersion lo, FCPXMLVersion hi)
        : lower_(lo), upper_(hi), present_(true) {}
    FCPXMLVersion lower_ = minFCPXMLVersion;
    FCPXMLVersion upper_ = minFCPXMLVersion;
    bool present_ = false;
};

/// Shorthands used by property declarations.
constexpr FCPXMLVersionRange allVersions() { return FCPXMLVersionRange::allVersions(); }
constexpr FCPXMLVersionRange from(FCPXMLVersion v) { return FCPXMLVersionRange::from(v); }
constexpr FCPXMLVersionRange upTo(FCPXMLVersion v) { return FCPXMLVersionRange::upTo(v); }
constexpr FCPXMLVersionRange only(FCPXMLVersion v) { return FCPXMLVersionRange::only(v); }

/// A value that exists only in some versions: `FCPXMLVersionRange available() const`.
template <class T>
concept Versionable = requires(const T& value) {
    { value.available() } -> std::same_as<FCPXMLVersionRange>;
};

/// Enumerations cannot have members; an enumeration whose cases exist only in some
/// versions specialises this trait with `static FCPXMLVersionRange available(E)`.
template <class E>
struct EnumAvailability;

template <class E>
concept VersionableEnum = requires(E e) {
    { EnumAvailability<E>::available(e) } -> std::same_as<FCPXMLVersionRange>;
};

/// Whether a value's own availability restricts it; see availabilityOf.
template <class T>
inline constexpr bool hasOwnAvailability = Versionable<T> || VersionableEnum<T>;

/// The value's own availability (all versions for values without one).
template <class T>
FCPXMLVersionRange availabilityOf(const T& value) {
    if constexpr (Versionable<T>) {
        return value.available();
    } else if constexpr (VersionableEnum<T>) {
        return EnumAvailability<T>::available(value);
    } else {
        (void)value;
        return FCPXMLVersionRange::allVersions();
    }
}

}  // namespace zephrane
