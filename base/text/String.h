// os::String: the program's one text type, UTF-16 code units behind a single
// pointer.
//
// The pointer is null for the empty string; otherwise it points just behind a
// header {capacity, length} (two unsigned 32-bit fields) in a block from the
// string pool.  Buffers are sized exactly to what an operation needs: there is
// no growth factor (but for appendChar, which grows a full buffer by half so
// that text built one character at a time costs linear time), no reference
// count and no copy-on-write, so memory use is tight and code that builds long
// texts reserves first (reserve, StringBuffer) or formats in one call.
//
// Positions and counts are UTF-16 units (a surrogate pair counts as two).
// npos as a count means "up to the terminator" or "to the end"; searches
// return -1 when nothing is found.  Out-of-range positions are not errors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/FormatArgs.h"
#include "base/text/ScanArgs.h"

namespace os {

// Compares n units as unsigned 16-bit values: -1, 0 or 1.
int compareChars(const char16_t* a, const char16_t* b, std::uint32_t n);

class String {
public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    // --- Construction, assignment, destruction ---------------------------

    String() noexcept : text_(nullptr) {}
    // Null characters or a count of 0 give the empty string; otherwise a
    // buffer of capacity = count (npos: measured up to the first zero unit).
    // Zero units inside an explicit count are copied.
    String(const char16_t* chars, std::uint32_t count = npos);
    // Deep copy; the capacity is the source's length.
    String(const String& other);
    String(String&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    ~String() { release(); }

    static String fromChar(char16_t c);
    static String fromString(const String& other) { return String(other); }

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    // Null or count 0 frees the buffer; else reserve to count, copy, length = count.
    void assign(const char16_t* chars, std::uint32_t count = npos);
    // Returns the buffer to the pool; the string is empty (null) afterwards.
    void release();
    void swap(String& other) noexcept;

    // The shared empty string, for functions that return a reference.
    static const String& emptyString();

    // --- Length and capacity ---------------------------------------------

    std::uint32_t length() const { return text_ ? header()->length : 0; }
    std::uint32_t capacity() const { return text_ ? header()->capacity : 0; }
    bool isEmpty() const { return !text_ || header()->length == 0; }

    // Makes room for n units (npos: the current length).  Capacity >= n
    // already, or no buffer and n = 0: nothing.  Else a buffer of exactly n.
    void reserve(std::uint32_t n = npos);
    // n = 0: release; else reserve to n when there is no buffer or it is smaller.
    void reserveIfNeeded(std::uint32_t n);
    // Reserve to n, fill positions [old length, n) with fill, length = n.
    void resize(std::uint32_t n, char16_t fill);
    // No buffer: nothing.  npos: length = units before the first zero unit.
    // Else length = n (the caller keeps n <= capacity) and a terminator at n.
    void setLength(std::uint32_t n = npos);

    // --- Access -----------------------------------------------------------

    // Never null: the static empty text for an empty string.
    const char16_t* c_str() const;
    // Address of unit i, or of a static zero unit when i >= length (callers
    // must not write through that one).
    char16_t* charAt(std::uint32_t i);
    const char16_t* charAt(std::uint32_t i) const;
    // Copies min(length, n - 1) units and a terminator into buffer (n >= 1).
    void copyTo(char16_t* buffer, std::uint32_t n) const;

    // --- Search (-1 for an empty string, an empty text or set, or no match)

    int find(char16_t c, std::uint32_t from = 0) const;
    int findLast(char16_t c, std::uint32_t from = npos) const;
    int findAnyOf(const String& set, std::uint32_t from = 0) const;
    int findFirstNotOf(const String& set, std::uint32_t from = 0) const;
    int findLastAnyOf(const String& set, std::uint32_t from = npos) const;
    int findString(const String& text, std::uint32_t from = 0) const;
    // The last occurrence whose last unit lies at or before from.
    int findStringLast(const String& text, std::uint32_t from = npos) const;
    bool startsWith(const String& prefix) const;
    bool endsWith(const String& suffix) const;

    // --- Comparison ------------------------------------------------------

    // Compares both texts from index over count units (npos: to the end),
    // stopping at a zero unit; only the sign is meaningful.  An empty string
    // sorts before every non-empty one.
    int compareRange(const String& other, std::uint32_t index = 0, std::uint32_t count = npos) const;
    // As compareRange; null or a pointer at a zero unit counts as empty.
    int compareRangeChars(const char16_t* other, std::uint32_t index = 0, std::uint32_t count = npos) const;
    // As compareRange, ignoring case.
    int compareRangeNoCase(const String& other, std::uint32_t index = 0, std::uint32_t count = npos) const;
    // -1, 0 or 1.
    static int compare(const String& a, const String& b);
    // Difference of the first differing lower-cased units (not just its sign).
    static int compareLocale(const String& a, const String& b);

    bool equals(const String& other) const { return compareRange(other) == 0; }
    bool notEquals(const String& other) const { return compareRange(other) != 0; }
    bool less(const String& other) const { return compareRange(other) < 0; }

    // --- Editing ---------------------------------------------------------
    // append, appendChars, appendChar and toLower work in place; the others
    // return new strings and leave this one unchanged.

    // Appending a string to itself is allowed.
    void append(const String& other);
    void appendChars(const char16_t* chars, std::uint32_t count = npos) {
        // Inline while the buffer has room: appending pieces to a reserved
        // string is the common case of text builders.
        if (text_ && chars && count != npos && header()->capacity - header()->length >= count) {
            const std::uint32_t n = header()->length;
            __builtin_memmove(text_ + n, chars, std::size_t(count) * sizeof(char16_t));
            header()->length = n + count;
            text_[n + count] = 0;
            return;
        }
        appendCharsGrowing(chars, count);
    }
    void appendChar(char16_t c);
    String concat(const String& other) const;
    String concatChar(char16_t c) const;
    String substr(std::uint32_t position, std::uint32_t count = npos) const;
    // A copy of this when position > length or text is empty.
    String insert(std::uint32_t position, const String& text) const;
    // A copy of this when position > length or count is 0.
    String replace(std::uint32_t position, std::uint32_t count, const String& text) const;
    // Without leading and trailing units <= 32 (space and C0 controls only).
    String trim() const;
    String trimRight() const;
    // Appends to out (an os::Vector of strings, not cleared first) every piece
    // between separator units, empty pieces included: n separators give n + 1
    // pieces.  A piece the vector has no room for is dropped.
    template <class V>
    void split(const String& separators, V& out) const;
    void toLower();
    String lowerCopy() const;
    // The simple upper-case mapping, unit by unit (paths are compared so).
    void toUpper();
    String upperCopy() const;

    // --- Hashing ---------------------------------------------------------

    // h = h * 31 + unit over the length, unsigned 32-bit; 0 when empty.
    std::uint32_t hash() const;
    static std::uint32_t hashChars(const char16_t* chars);

    // --- Formatting and scanning -------------------------------------------

    template <class... A>
    static String format(const char16_t* fmt, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        return vformatNew(fmt, list);
    }
    static String vformatNew(const char16_t* fmt, FormatArgList& args);
    // Formats into this string, replacing its text.  A result of 65,536 units
    // or more (terminator included) that did not fit the first buffer leaves
    // the string empty.
    void vformat(const char16_t* fmt, FormatArgList& args);
    template <class... A>
    String& formatInto(const char16_t* fmt, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        vformat(fmt, list);
        return *this;
    }

    // scanf-style parse from the start of the string; returns the number of
    // values stored.  Destinations are pointers to integers, float, double or
    // os::String, or bounded char16_t buffers (arrays or ScanChars).
    template <class... A>
    int scan(const char16_t* fmt, A&&... dests) const {
        if constexpr (sizeof...(A) == 0) {
            ScanArgList list(nullptr, 0);
            return vscan(fmt, list);
        } else {
            const ScanArg items[] = {ScanArg(dests)...};
            ScanArgList list(items, sizeof...(A));
            return vscan(fmt, list);
        }
    }
    int vscan(const char16_t* fmt, ScanArgList& dests) const;

    // --- Number conversions ------------------------------------------------
    // failed (optional) receives true when no value was converted.  Leading
    // white space is skipped and trailing text ignored ("12abc" gives 12).

    std::int32_t toInt(bool* failed = nullptr) const;
    std::uint32_t toUInt(bool* failed = nullptr) const;
    std::uint64_t toUInt64(bool* failed = nullptr) const;
    float toFloat(bool* failed = nullptr) const;
    double toDouble(bool* failed = nullptr) const;

    static String fromInt(std::int32_t v);
    static String fromUInt(std::uint32_t v);
    static String fromUInt64(std::uint64_t v);
    static String fromFloat(float v);    // "%.8g"
    static String fromDouble(double v);  // "%.16g"
    // n < 64: a copy of a prebuilt "0" .. "63"; else fromUInt.
    static String fromSmallUInt(std::uint32_t n);

private:
    void appendCharsGrowing(const char16_t* chars, std::uint32_t count);

    struct Header {
        std::uint32_t capacity;
        std::uint32_t length;
    };
    Header* header() const { return reinterpret_cast<Header*>(text_) - 1; }
    // Replaces the buffer with one of the given capacity holding
    // min(count, capacity) units of chars.
    void allocateBuffer(const char16_t* chars, std::uint32_t count, std::uint32_t capacity);
    static void freeBuffer(char16_t* text);
    bool setContains(char16_t c) const;
    // insert (inserting set) and replace.
    String splice(std::uint32_t position, std::uint32_t count, const String& text, bool inserting) const;
    friend class StringBuffer;

    char16_t* text_;
};

bool operator==(const String& a, const String& b);
bool operator==(const String& a, const char16_t* b);
bool operator<(const String& a, const String& b);
bool operator<=(const String& a, const String& b);
bool operator>(const String& a, const String& b);
bool operator>=(const String& a, const String& b);
String operator+(const String& a, const String& b);

template <class T>
class Vector;

// The first element equal to key: true with its index in index; false with
// index untouched.
bool findStringIndex(const Vector<String>& strings, const String& key, std::uint32_t& index);

template <class V>
void String::split(const String& separators, V& out) const {
    const std::uint32_t n = length();
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i <= n; ++i) {
        if (i == n || separators.setContains(text_[i])) {
            out.pushBack(String(i > start ? text_ + start : nullptr, i - start));
            start = i + 1;
        }
    }
}

// Scoped write access to a string's buffer: reserves capacity on the target;
// the owner writes up to capacity units through data(); destruction sets the
// target's length to finalLength (-1: up to the first zero unit written).
class StringBuffer {
public:
    StringBuffer(String& target, std::uint32_t capacity, std::int32_t finalLength = -1);
    ~StringBuffer();
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;

    char16_t* data() { return target_->text_; }

private:
    String* target_;
    std::int32_t finalLength_;
};

// Two strings held together (header names and values, keys and texts).
struct StringPair {
    String first;
    String second;

    StringPair() = default;
    // Deep copies of both.
    StringPair(const String& a, const String& b) : first(a), second(b) {}
    // Each member from a terminated text: an embedded zero unit ends the copy.
    StringPair(const char16_t* a, const char16_t* b) : first(a), second(b) {}
};

}  // namespace os
