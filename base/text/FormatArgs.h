// Type-safe argument packs for the printf engines.
//
// The engines read their arguments by the conversions they find in the
// format, and formats may come from translation catalogues that we do not
// control.  Packing every argument with its type means a conversion can only
// ever see a value that was really passed: a conversion with no argument left
// prints nothing, and a value of another type is converted, never reinterpreted.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace os {

struct FormatArg {
    enum class Kind : std::uint8_t {
        Int,      // any integer of 32 bits or fewer, sign-extended into i
        UInt,     // unsigned integer of 32 bits or fewer, in u
        Int64,    // 64-bit signed integer (long, long long), in i
        UInt64,   // 64-bit unsigned integer, in u
        Double,   // float or double, in d
        Pointer,  // untyped pointer, in p
        Str8,     // NUL-terminated 8-bit (UTF-8) text, in s8 (may be null)
        Str16,    // NUL-terminated UTF-16 text, in s16 (may be null)
    };

    Kind kind;
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
        const void* p;
        const char* s8;
        const char16_t* s16;
    };

    constexpr FormatArg() : kind(Kind::Int), i(0) {}

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t> &&
             !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>) constexpr FormatArg(T v) {
        if constexpr (sizeof(T) > 4) {
            if constexpr (std::is_signed_v<T>) {
                kind = Kind::Int64;
                i = v;
            } else {
                kind = Kind::UInt64;
                u = v;
            }
        } else if constexpr (std::is_signed_v<T>) {
            kind = Kind::Int;
            i = v;
        } else {
            kind = Kind::UInt;
            u = v;
        }
    }
    constexpr FormatArg(bool v) : kind(Kind::Int), i(v ? 1 : 0) {}
    // A UTF-16 unit for %c and %lc.
    constexpr FormatArg(char16_t v) : kind(Kind::UInt), u(v) {}
    constexpr FormatArg(char32_t v) : kind(Kind::UInt), u(v) {}
    constexpr FormatArg(double v) : kind(Kind::Double), d(v) {}
    constexpr FormatArg(float v) : kind(Kind::Double), d(v) {}
    constexpr FormatArg(const char* v) : kind(Kind::Str8), s8(v) {}
    constexpr FormatArg(char* v) : kind(Kind::Str8), s8(v) {}
    constexpr FormatArg(const char16_t* v) : kind(Kind::Str16), s16(v) {}
    constexpr FormatArg(char16_t* v) : kind(Kind::Str16), s16(v) {}
    constexpr FormatArg(std::nullptr_t) : kind(Kind::Pointer), p(nullptr) {}
    template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> &&
             !std::is_same_v<std::remove_cv_t<T>, char16_t>) constexpr FormatArg(T* v)
        : kind(Kind::Pointer), p(v) {}
    // Any string class with a UTF-16 c_str() (os::String) is passed as its text.
    template <class S>
    requires requires(const S& s) {
        { s.c_str() } -> std::convertible_to<const char16_t*>;
    }
    FormatArg(const S& s) : kind(Kind::Str16), s16(s.c_str()) {}
};

// The argument list handed to the engines: the packed values and a cursor.
// next() gives null once every argument has been taken.
class FormatArgList {
public:
    constexpr FormatArgList() = default;
    constexpr FormatArgList(const FormatArg* args, std::size_t count) : args_(args), count_(count) {}

    const FormatArg* next() { return pos_ < count_ ? &args_[pos_++] : nullptr; }
    std::size_t remaining() const { return count_ - pos_; }
    std::size_t size() const { return count_; }
    void rewind() { pos_ = 0; }

private:
    const FormatArg* args_ = nullptr;
    std::size_t count_ = 0;
    std::size_t pos_ = 0;
};

// Holds the packed arguments of one call; converts to the list the engines take.
template <std::size_t N>
struct FormatArgPack {
    FormatArg items[N == 0 ? 1 : N];
    FormatArgList list() const { return FormatArgList(items, N); }
};

template <class... A>
FormatArgPack<sizeof...(A)> makeFormatArgs(const A&... a) {
    return FormatArgPack<sizeof...(A)>{{FormatArg(a)...}};
}

}  // namespace os
