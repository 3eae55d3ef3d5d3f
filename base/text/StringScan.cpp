// The scanf-style parser of os::String.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/text/CharClass.h"
#include "base/text/String.h"
#include "base/text/WideChar.h"

namespace os {

namespace {

// White space of the scanner is the program's space class.
inline bool isScanSpace(char16_t c) { return isSpace(c); }

enum class Size : std::uint8_t { Default, Byte, Short, Long, Wide64, Max, Ptr };

// Membership bits of a "%[...]" set, one per UTF-16 unit.
struct ScanSet {
    std::uint64_t bits[65536 / 64];
    void clear() { std::memset(bits, 0, sizeof bits); }
    void add(char16_t c) { bits[c >> 6] |= std::uint64_t(1) << (c & 63); }
    bool has(char16_t c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

// Parses the set that starts just behind '['.  Returns the format position
// behind the closing ']', or null when the set is malformed.
const char16_t* parseSet(const char16_t* f, ScanSet& set, bool& negate) {
    set.clear();
    negate = false;
    if (*f == u'^') {
        negate = true;
        ++f;
        if (*f == u']') {
            set.add(u']');
            ++f;
        }
    }
    while (*f != u']') {
        if (*f == 0) return nullptr;
        if (*f == u'-') {
            // A '-' is a member only right before the closing bracket; one
            // with no character before it makes the set malformed.
            if (f[1] != u']') return nullptr;
            set.add(u'-');
            ++f;
            continue;
        }
        const char16_t c = *f;
        if (f[1] == u'-' && f[2] != u']' && f[2] != 0) {
            const char16_t hi = f[2];
            if (hi < c) return nullptr;
            for (std::uint32_t u = c; u <= hi; ++u) set.add(static_cast<char16_t>(u));
            f += 3;
        } else {
            set.add(c);
            ++f;
        }
    }
    return f + 1;
}

// The visible input of one field, terminated, for the wide C conversions.
// Short windows are copied to the stack, long ones to a string.
class Window {
public:
    Window(const char16_t* p, std::uint32_t n, bool terminatedAtN) {
        if (terminatedAtN) {
            data_ = p;
        } else if (n < sizeof local_ / sizeof local_[0]) {
            std::memcpy(local_, p, n * sizeof(char16_t));
            local_[n] = 0;
            data_ = local_;
        } else {
            heap_.assign(p, n);
            data_ = heap_.c_str();
        }
    }
    const char16_t* data() const { return data_; }

private:
    char16_t local_[128];
    String heap_;
    const char16_t* data_;
};

// What a conversion produced.
struct Value {
    enum Kind { Signed, Unsigned, Floating, Chars } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    const char16_t* text = nullptr;
    std::uint32_t textLength = 0;
    bool terminate = true;
};

// A double as a float, overflowing to infinity as the hardware does (the
// plain conversion of an out-of-range value is undefined in C++).
float narrowToFloat(double d) {
    // Half an ulp above FLT_MAX: from here on the float rounds to infinity.
    constexpr double limit = 3.4028235677973366e38;
    if (d >= limit) return std::numeric_limits<float>::infinity();
    if (d <= -limit) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

template <class T>
T clampToInt(double d) {
    if (std::isnan(d)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (d <= lo) return std::numeric_limits<T>::min();
    if (d >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
}

template <class T>
void storeNumber(void* p, const Value& v) {
    T out;
    if (v.kind == Value::Floating) {
        if constexpr (std::is_same_v<T, float>)
            out = narrowToFloat(v.d);
        else if constexpr (std::is_floating_point_v<T>)
            out = v.d;
        else
            out = clampToInt<T>(v.d);
    } else if (v.kind == Value::Signed) {
        out = static_cast<T>(v.i);
    } else {
        out = static_cast<T>(v.u);
    }
    std::memcpy(p, &out, sizeof out);
}

// Stores v into the destination; false when the destination cannot take it
// (text into a number or a number into text).
bool store(const ScanArg& dest, const Value& v) {
    using K = ScanArg::Kind;
    const bool text = v.kind == Value::Chars;
    if (text != (dest.kind == K::Chars || dest.kind == K::Text)) return false;
    switch (dest.kind) {
    case K::Int8:
        storeNumber<std::int8_t>(dest.ptr, v);
        break;
    case K::UInt8:
        storeNumber<std::uint8_t>(dest.ptr, v);
        break;
    case K::Int16:
        storeNumber<std::int16_t>(dest.ptr, v);
        break;
    case K::UInt16:
        storeNumber<std::uint16_t>(dest.ptr, v);
        break;
    case K::Int32:
        storeNumber<std::int32_t>(dest.ptr, v);
        break;
    case K::UInt32:
        storeNumber<std::uint32_t>(dest.ptr, v);
        break;
    case K::Int64:
        storeNumber<std::int64_t>(dest.ptr, v);
        break;
    case K::UInt64:
        storeNumber<std::uint64_t>(dest.ptr, v);
        break;
    case K::Float:
        storeNumber<float>(dest.ptr, v);
        break;
    case K::Double:
        storeNumber<double>(dest.ptr, v);
        break;
    case K::Text:
        static_cast<String*>(dest.ptr)->assign(v.text, v.textLength);
        break;
    case K::Chars: {
        // Never past the destination: what does not fit is dropped.
        if (dest.size == 0) break;
        auto* out = static_cast<char16_t*>(dest.ptr);
        std::uint32_t n = v.textLength;
        if (v.terminate) {
            if (n > dest.size - 1) n = dest.size - 1;
            std::memcpy(out, v.text, n * sizeof(char16_t));
            out[n] = 0;
        } else {
            if (n > dest.size) n = dest.size;
            std::memcpy(out, v.text, n * sizeof(char16_t));
        }
        break;
    }
    }
    return true;
}

// Cuts an integer to the width its size modifier stores.
void narrow(Value& v, Size size) {
    if (v.kind == Value::Signed) {
        switch (size) {
        case Size::Byte:
            v.i = static_cast<std::int8_t>(v.i);
            break;
        case Size::Short:
            v.i = static_cast<std::int16_t>(v.i);
            break;
        case Size::Wide64:
        case Size::Max:
            break;
        default:
            v.i = static_cast<std::int32_t>(v.i);
            break;
        }
    } else {
        switch (size) {
        case Size::Byte:
            v.u = static_cast<std::uint8_t>(v.u);
            break;
        case Size::Short:
            v.u = static_cast<std::uint16_t>(v.u);
            break;
        case Size::Wide64:
        case Size::Max:
            break;
        default:
            v.u = static_cast<std::uint32_t>(v.u);
            break;
        }
    }
}

struct Field {
    std::uint32_t width;  // npos: none
    Size size;
    char16_t conversion;
    const ScanSet* set;
    bool negate;
};

// Converts one field at in[pos .. len).  Returns the number of units taken,
// or -1 when the field fails.
long long convertField(const char16_t* in, std::uint32_t pos, std::uint32_t len, const Field& f, Value& v) {
    const std::uint32_t start = pos;
    const char16_t c = f.conversion;
    if (c != u'c' && c != u'[') {
        while (pos < len && isScanSpace(in[pos])) ++pos;
    }
    std::uint32_t visible = len - pos;
    if (f.width != String::npos && f.width < visible) visible = f.width;
    const char16_t* p = in + pos;

    switch (c) {
    case u'd':
    case u'i':
    case u'u':
    case u'o':
    case u'x':
    case u'X': {
        const bool isSigned = c == u'd' || c == u'i';
        const int base = c == u'd' || c == u'u' ? 10 : c == u'i' ? 0 : c == u'o' ? 8 : 16;
        if (visible == 0) return -1;
        if (!isSigned && p[0] == u'-') return -1;
        // Let the C-style conversion stop at the window's end.
        const Window w(p, visible, pos + visible == len && in[len] == 0);
        const bool wide = f.size == Size::Wide64 || f.size == Size::Max;
        const char16_t* end = nullptr;
        errno = 0;
        if (isSigned) {
            v.kind = Value::Signed;
            v.i = wide ? wcstoll16(w.data(), &end, base) : wcstol16(w.data(), &end, base);
        } else {
            v.kind = Value::Unsigned;
            v.u = wide ? wcstoull16(w.data(), &end, base) : wcstoul16(w.data(), &end, base);
        }
        if (end == w.data() || errno == ERANGE) return -1;
        narrow(v, f.size);
        return (pos - start) + (end - w.data());
    }
    case u'e':
    case u'E':
    case u'f':
    case u'g':
    case u'a': {
        if (visible == 0) return -1;
        const Window w(p, visible, pos + visible == len && in[len] == 0);
        const char16_t* end = nullptr;
        errno = 0;
        double d = wcstod16(w.data(), &end);
        if (end == w.data() || (d == 0 && errno == ERANGE)) return -1;
        const bool isDouble = f.size == Size::Long || f.size == Size::Wide64;
        v.kind = Value::Floating;
        v.d = isDouble ? d : static_cast<double>(narrowToFloat(d));
        return (pos - start) + (end - w.data());
    }
    case u's': {
        std::uint32_t n = 0;
        while (n < visible && !isScanSpace(p[n])) ++n;
        v.kind = Value::Chars;
        v.text = p;
        v.textLength = n;
        return (pos - start) + n;
    }
    case u'[': {
        std::uint32_t n = 0;
        while (n < visible && f.set->has(p[n]) != f.negate) ++n;
        v.kind = Value::Chars;
        v.text = p;
        v.textLength = n;
        return n;
    }
    case u'c': {
        const std::uint32_t want = f.width == String::npos ? 1 : f.width;
        if (visible < want) return -1;
        v.kind = Value::Chars;
        v.text = p;
        v.textLength = want;
        v.terminate = false;
        return want;
    }
    default:
        return -1;
    }
}

}  // namespace

int String::vscan(const char16_t* fmt, ScanArgList& dests) const {
    const std::uint32_t len = length();
    if (len == 0 || !fmt || !*fmt) return 0;
    {
        // Storing into this very string would rewrite, or free, the text the
        // scan is still reading: read a copy instead.
        ScanArgList probe = dests;
        while (const ScanArg* d = probe.next()) {
            if (d->kind == ScanArg::Kind::Text && d->ptr == static_cast<const void*>(this)) {
                const String copy(*this);
                return copy.vscan(fmt, dests);
            }
        }
    }
    const char16_t* in = text_;
    std::uint32_t pos = 0;
    int stored = 0;
    const char16_t* f = fmt;
    ScanSet set;  // filled by each "%["

    while (*f) {
        if (pos >= len) break;
        if (isScanSpace(*f)) {
            while (isScanSpace(*f)) ++f;
            while (pos < len && isScanSpace(in[pos])) ++pos;
            continue;
        }
        if (*f != u'%') {
            if (in[pos] != *f) break;
            ++pos;
            ++f;
            continue;
        }
        ++f;
        Field field{npos, Size::Default, 0, nullptr, false};
        bool suppress = false;
        if (*f >= u'0' && *f <= u'9') {
            std::uint64_t w = 0;
            while (*f >= u'0' && *f <= u'9') {
                if (w < npos) w = w * 10 + (*f - u'0');
                ++f;
            }
            if (*f == 0) break;
            field.width = w >= npos ? npos - 1 : static_cast<std::uint32_t>(w);
        } else if (*f == u'*') {
            suppress = true;
            ++f;
        }
        switch (*f) {
        case u'h':
            ++f;
            if (*f == u'h') {
                ++f;
                field.size = Size::Byte;
            } else
                field.size = Size::Short;
            break;
        case u'l':
            ++f;
            if (*f == u'l') {
                ++f;
                field.size = Size::Wide64;
            } else
                field.size = Size::Long;
            break;
        case u'L':
        case u'q':
            ++f;
            field.size = Size::Wide64;
            break;
        case u'j':
            ++f;
            field.size = Size::Max;
            break;
        case u't':
        case u'z':
            ++f;
            field.size = Size::Ptr;
            break;
        default:
            break;
        }
        if (*f == 0) break;
        field.conversion = *f++;

        if (field.conversion == u'%') {
            if (in[pos] != u'%') break;
            ++pos;
            continue;
        }
        if (field.conversion == u'[') {
            f = parseSet(f, set, field.negate);
            if (!f) break;
            field.set = &set;
        }
        const ScanArg* dest = suppress ? nullptr : dests.next();
        // A conversion with no destination left ends the scan: nothing is
        // ever written through a pointer that was not passed.
        if (!suppress && !dest) break;
        if (field.conversion == u'n') {
            Value v{Value::Signed};
            v.i = static_cast<std::int32_t>(pos);
            if (dest && !store(*dest, v)) break;
            continue;
        }
        Value v{Value::Signed};
        const long long taken = convertField(in, pos, len, field, v);
        if (taken < 0) break;
        if (dest) {
            if (!store(*dest, v)) break;
            ++stored;
        }
        pos += static_cast<std::uint32_t>(taken);
    }
    return stored;
}

}  // namespace os
