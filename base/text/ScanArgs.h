// Type-safe destinations for os::String::scan.
//
// A scanf-style parser writes through pointers chosen by the format, and the
// format may come from data we do not control (catalogue headers, settings
// lines).  Each destination is therefore packed with its type and, for text,
// with the room it has: a conversion stores a value converted to the type that
// was really passed, text never runs past the destination buffer, and a
// conversion with no destination left ends the scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace os {

class String;

// A bounded text destination: room for size units, terminator included.
struct ScanChars {
    char16_t* data;
    std::uint32_t size;
};

struct ScanArg {
    enum class Kind : std::uint8_t {
        Int8,
        UInt8,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Float,
        Double,
        Chars,  // char16_t buffer of `size` units
        Text,   // os::String, takes any length
    };

    Kind kind;
    std::uint32_t size = 0;
    void* ptr;

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t> &&
             !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>) ScanArg(T* p)
        : kind(kindOf<T>()), ptr(p) {}
    ScanArg(float* p) : kind(Kind::Float), ptr(p) {}
    ScanArg(double* p) : kind(Kind::Double), ptr(p) {}
    ScanArg(String* p) : kind(Kind::Text), ptr(p) {}
    ScanArg(ScanChars c) : kind(Kind::Chars), size(c.size), ptr(c.data) {}
    template <std::size_t N>
    ScanArg(char16_t (&buffer)[N]) : kind(Kind::Chars), size(static_cast<std::uint32_t>(N)), ptr(buffer) {}

private:
    template <class T>
    static constexpr Kind kindOf() {
        if constexpr (sizeof(T) == 1)
            return std::is_signed_v<T> ? Kind::Int8 : Kind::UInt8;
        else if constexpr (sizeof(T) == 2)
            return std::is_signed_v<T> ? Kind::Int16 : Kind::UInt16;
        else if constexpr (sizeof(T) == 4)
            return std::is_signed_v<T> ? Kind::Int32 : Kind::UInt32;
        else
            return std::is_signed_v<T> ? Kind::Int64 : Kind::UInt64;
    }
};

// The destinations of one scan and a cursor; next() is null once all are taken.
class ScanArgList {
public:
    ScanArgList(const ScanArg* args, std::size_t count) : args_(args), count_(count) {}
    const ScanArg* next() { return pos_ < count_ ? &args_[pos_++] : nullptr; }

private:
    const ScanArg* args_;
    std::size_t count_;
    std::size_t pos_ = 0;
};

}  // namespace os
