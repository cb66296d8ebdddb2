#pragma once
// Type names as they appear in the library's messages.
//
// Every value type of the model names itself once with
//     static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustEQ.Mode";
// Messages use either that qualified name or the unqualified one (the part after the
// last "."), e.g. "Mode". Built-in types carry the names the format's tools have always
// printed ("Swift.Int", "Swift.String", ...), so message texts stay identical.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephrane {

template <class T>
struct TypeName;

template <class T>
concept HasQualifiedTypeName = requires {
    { T::qualifiedTypeName } -> std::convertible_to<std::string_view>;
};

template <HasQualifiedTypeName T>
struct TypeName<T> {
    static std::string qualified() { return std::string(T::qualifiedTypeName); }
};

#define ZEPHRANE_BUILTIN_TYPE_NAME(Type, Name)          \
    template <>                                         \
    struct TypeName<Type> {                             \
        static std::string qualified() { return Name; } \
    };
ZEPHRANE_BUILTIN_TYPE_NAME(std::int64_t, "Swift.Int")
ZEPHRANE_BUILTIN_TYPE_NAME(std::int32_t, "Swift.Int32")
ZEPHRANE_BUILTIN_TYPE_NAME(double, "Swift.Double")
ZEPHRANE_BUILTIN_TYPE_NAME(float, "Swift.Float")
ZEPHRANE_BUILTIN_TYPE_NAME(bool, "Swift.Bool")
ZEPHRANE_BUILTIN_TYPE_NAME(std::string, "Swift.String")
#undef ZEPHRANE_BUILTIN_TYPE_NAME

/// Drops every leading "Module." / "Outer." part of a qualified name outside generic
/// brackets: "Zephrane.AdjustEQ.Mode" -> "Mode", "Swift.Optional<Swift.Int>" -> "Optional<Int>".
std::string unqualifiedTypeName(std::string_view qualified);

template <class T>
struct TypeName<std::optional<T>> {
    static std::string qualified() { return "Swift.Optional<" + TypeName<T>::qualified() + ">"; }
};

template <class T>
struct TypeName<std::vector<T>> {
    static std::string qualified() { return "Swift.Array<" + TypeName<T>::qualified() + ">"; }
};

template <class T>
std::string qualifiedTypeName() {
    return TypeName<T>::qualified();
}

template <class T>
std::string typeName() {
    return unqualifiedTypeName(TypeName<T>::qualified());
}

}  // namespace zephrane
