/*
 * Keeps 16-bit text behind a single pointer: the units follow directly after a header with length
 * and capacity, in a block from StringPool, and a null pointer is an empty string without a block.
 * Copies get a buffer of their own, so no two strings share text. Edits that lengthen a text call
 * reserve first, which may move it, then write the units and finish by storing the new length and
 * terminator; pointers into the text are stale once it has moved. Formatting runs on the same
 * buffer and enlarges it at most once more when the first attempt was too small.
 */
#include "base/text/String.h"

#include <cstring>

#include "base/collections/Vector.h"
#include "base/memory/StringPool.h"
#include "base/text/Locale.h"
#include "base/text/Printf.h"
#include "base/text/WideChar.h"

namespace os {

namespace {

// Returned by c_str of an empty string.
const char16_t kEmptyText[1] = {0};
// Returned by charAt for positions out of range; never written by us.
char16_t gZeroUnit = 0;

inline std::uint32_t measure(const char16_t* s) { return static_cast<std::uint32_t>(wcslen16(s)); }

inline std::uint32_t minU(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

inline char16_t lowerUnit(char16_t c) { return static_cast<char16_t>(Locale::toLower(c)); }

// Works unit by unit, so an upper case code above 0xFFFF, which one unit cannot hold, leaves the
// character as it was.
inline char16_t upperUnit(char16_t c) {
    const std::uint32_t u = Locale::toUpper(c);
    return u > 0xFFFF ? c : static_cast<char16_t>(u);
}

// memmove, because assign and the append functions may be given a source in the same buffer. The
// test for 0 keeps null pointers of empty strings away from it.
inline void copyUnits(char16_t* dst, const char16_t* src, std::uint32_t n) {
    if (n) std::memmove(dst, src, std::size_t(n) * sizeof(char16_t));
}

}  // namespace

int compareChars(const char16_t* a, const char16_t* b, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// --- Buffers ---------------------------------------------------------------

void String::allocateBuffer(const char16_t* chars, std::uint32_t count, std::uint32_t capacity) {
    std::uint32_t granted = 0;
    // The capacity leaves out the terminator, hence the extra unit. The previous text_ is
    // overwritten, not freed: callers start from a null text_ or keep the old pointer themselves.
    void* block = StringPool::allocate(std::size_t(capacity) + 1, &granted);
    Header* h = static_cast<Header*>(block);
    h->capacity = capacity;
    char16_t* text = reinterpret_cast<char16_t*>(h + 1);
    // A null source gives an empty text with the full capacity, which is how reserve creates a
    // first buffer.
    const std::uint32_t n = chars ? minU(count, capacity) : 0;
    copyUnits(text, chars, n);
    text[n] = 0;
    h->length = n;
    text_ = text;
}

void String::freeBuffer(char16_t* text) {
    Header* h = reinterpret_cast<Header*>(text) - 1;
    // The pool gets back the unit count it was asked for, so the capacity in the header must stay
    // unchanged for the life of the block.
    StringPool::free(h, std::size_t(h->capacity) + 1);
}

String::String(const char16_t* chars, std::uint32_t count) : text_(nullptr) {
    if (!chars) return;
    if (count == npos) count = measure(chars);
    // Empty input allocates nothing and leaves text_ null.
    if (count == 0) return;
    allocateBuffer(chars, count, count);
}

String::String(const String& other) : text_(nullptr) {
    const std::uint32_t n = other.length();
    if (n) allocateBuffer(other.text_, n, n);
}

String String::fromChar(char16_t c) { return String(&c, 1); }

String& String::operator=(const String& other) {
    // Equal pointers mean self-assignment or two strings without a buffer; in both cases there is
    // nothing to copy. Otherwise assign reuses the present buffer if it is large enough.
    if (text_ != other.text_) assign(other.text_, other.length());
    return *this;
}

String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        release();
        text_ = other.text_;
        // Ownership has moved, so the source must forget the buffer or it would be freed twice.
        other.text_ = nullptr;
    }
    return *this;
}

void String::assign(const char16_t* chars, std::uint32_t count) {
    if (chars && count == npos) count = measure(chars);
    if (!chars || count == 0) {
        // Assigning nothing gives the buffer back, unlike setLength(0), which keeps it for reuse.
        release();
        return;
    }
    // The source may lie inside our own buffer; it only moves when the
    // buffer is too small, which a text taken from it never is.
    reserve(count);
    copyUnits(text_, chars, count);
    setLength(count);
}

void String::release() {
    if (text_) {
        freeBuffer(text_);
        text_ = nullptr;
    }
}

void String::swap(String& other) noexcept {
    char16_t* t = text_;
    text_ = other.text_;
    other.text_ = t;
}

const String& String::emptyString() {
    // Built on the first call, so it can be used from static initialisers of other files too.
    static const String empty;
    return empty;
}

// --- Length and capacity ---------------------------------------------------

void String::reserve(std::uint32_t n) {
    if (n == npos) n = length();
    // Never shrinks: a buffer that is large enough stays, and so does the null pointer when n is
    // 0.
    if (text_ ? header()->capacity >= n : n == 0) return;
    char16_t* old = text_;
    text_ = nullptr;
    try {
        // The old length is read through old, since header() works on text_, which is null by now.
        // The new capacity is exactly n, with no slack.
        allocateBuffer(old, old ? reinterpret_cast<Header*>(old)[-1].length : 0, n);
    } catch (...) {
        // Out of memory on a thread that throws: keep the text we had.
        text_ = old;
        throw;
    }
    // Freed only after the text has been copied across.
    if (old) freeBuffer(old);
}

// Asking for 0 here drops the text and its buffer, while reserve(0) changes nothing.
void String::reserveIfNeeded(std::uint32_t n) {
    if (n == 0) {
        release();
    } else if (!text_ || header()->capacity < n) {
        reserve(n);
    }
}

void String::resize(std::uint32_t n, char16_t fill) {
    reserve(n);
    // reserve(npos) means "the current length", which would leave n beyond
    // the buffer.
    if (!text_ || header()->capacity < n) return;
    // Runs only when the text gets longer: "ab" resized to 4 with 'x' becomes "abxx". A smaller n
    // just cuts the text and keeps the capacity.
    for (std::uint32_t i = header()->length; i < n; ++i) text_[i] = fill;
    header()->length = n;
    text_[n] = 0;
}

// Sets the length after units were written straight into the buffer. It never allocates: without a
// buffer it does nothing, and a length beyond the capacity is cut to it. Units between the old and
// the new length are taken as they are.
void String::setLength(std::uint32_t n) {
    if (!text_) return;
    const std::uint32_t cap = header()->capacity;
    if (n == npos) {
        // Measured within the buffer: a writer that filled it completely
        // left no terminator of its own.
        n = 0;
        while (n < cap && text_[n]) ++n;
    } else if (n > cap) {
        n = cap;
    }
    header()->length = n;
    text_[n] = 0;
}

// --- Access ----------------------------------------------------------------

const char16_t* String::c_str() const { return text_ ? text_ : kEmptyText; }

// The pointer leads into the buffer itself and holds only until the text is next moved or freed.
char16_t* String::charAt(std::uint32_t i) { return i < length() ? text_ + i : &gZeroUnit; }

const char16_t* String::charAt(std::uint32_t i) const { return i < length() ? text_ + i : &gZeroUnit; }

void String::copyTo(char16_t* buffer, std::uint32_t n) const {
    if (n == 0) return;
    // n counts the terminator too: "hello" into a buffer of 4 gives "hel" and the closing 0.
    const std::uint32_t m = minU(length(), n - 1);
    copyUnits(buffer, text_, m);
    buffer[m] = 0;
}

// --- Search ----------------------------------------------------------------

bool String::setContains(char16_t c) const {
    const std::uint32_t n = length();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (text_[i] == c) return true;
    }
    return false;
}

int String::find(char16_t c, std::uint32_t from) const {
    const std::uint32_t n = length();
    for (std::uint32_t i = from; i < n; ++i) {
        if (text_[i] == c) return static_cast<int>(i);
    }
    return -1;
}

int String::findLast(char16_t c, std::uint32_t from) const {
    const std::uint32_t n = length();
    if (n == 0) return -1;
    if (from >= n) from = n - 1;
    // The counter is tested before it is decremented, so index 0 is still visited and the unsigned
    // value is not used after wrapping. With from = 2 the positions are 2, 1, 0.
    for (std::uint32_t i = from + 1; i-- > 0;) {
        if (text_[i] == c) return static_cast<int>(i);
    }
    return -1;
}

int String::findAnyOf(const String& set, std::uint32_t from) const {
    if (set.isEmpty()) return -1;
    const std::uint32_t n = length();
    for (std::uint32_t i = from; i < n; ++i) {
        if (set.setContains(text_[i])) return static_cast<int>(i);
    }
    return -1;
}

int String::findFirstNotOf(const String& set, std::uint32_t from) const {
    // An empty set finds nothing, even though no unit of the text is in it.
    if (set.isEmpty()) return -1;
    const std::uint32_t n = length();
    for (std::uint32_t i = from; i < n; ++i) {
        if (!set.setContains(text_[i])) return static_cast<int>(i);
    }
    return -1;
}

int String::findLastAnyOf(const String& set, std::uint32_t from) const {
    const std::uint32_t n = length();
    if (n == 0 || set.isEmpty()) return -1;
    if (from >= n) from = n - 1;
    for (std::uint32_t i = from + 1; i-- > 0;) {
        if (set.setContains(text_[i])) return static_cast<int>(i);
    }
    return -1;
}

int String::findString(const String& text, std::uint32_t from) const {
    const std::uint32_t n = length(), m = text.length();
    // Having m units left after from also means m <= n, so n - m below cannot wrap.
    if (n == 0 || m == 0 || from >= n || n - from < m) return -1;
    const char16_t first = text.text_[0];
    const std::size_t bytes = std::size_t(m) * sizeof(char16_t);
    for (std::uint32_t i = from; i <= n - m; ++i) {
        // Comparing the first unit is cheap and spares most positions the memcmp call.
        if (text_[i] == first && std::memcmp(text_ + i, text.text_, bytes) == 0) return static_cast<int>(i);
    }
    return -1;
}

int String::findStringLast(const String& text, std::uint32_t from) const {
    const std::uint32_t n = length(), m = text.length();
    if (n == 0 || m == 0) return -1;
    if (from >= n) from = n - 1;
    // The occurrence must end at or before from.
    if (from + 1 < m) return -1;
    const std::size_t bytes = std::size_t(m) * sizeof(char16_t);
    // The last possible start is from + 1 - m, and the loop begins one above it because it
    // decrements first. Looking for "abc" in "abcabc" with from = 4 starts at 4 + 2 - 3 = 3, tries
    // 2, 1, 0 and returns 0.
    for (std::uint32_t i = from + 2 - m; i-- > 0;) {
        if (std::memcmp(text_ + i, text.text_, bytes) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool String::startsWith(const String& prefix) const {
    const std::uint32_t n = length(), m = prefix.length();
    if (m == 0) return true;
    return m <= n && std::memcmp(text_, prefix.text_, std::size_t(m) * sizeof(char16_t)) == 0;
}

bool String::endsWith(const String& suffix) const {
    const std::uint32_t n = length(), m = suffix.length();
    if (m == 0) return true;
    // The length test has to come first: with a longer suffix n - m would wrap.
    return m <= n && std::memcmp(text_ + (n - m), suffix.text_, std::size_t(m) * sizeof(char16_t)) == 0;
}

// --- Comparison --------------------------------------------------------------

int String::compareRange(const String& other, std::uint32_t index, std::uint32_t count) const {
    // Also covers two null pointers. The lengths are compared next, so a null string equals one
    // that has a buffer but no text, whatever index is.
    if (text_ == other.text_) return 0;
    const std::uint32_t n = length(), m = other.length();
    if (n == 0) return m == 0 ? 0 : -1;
    if (m == 0) return 1;
    // The same index is skipped in both texts. Cutting it to each length keeps the pointers no
    // further than the terminators.
    return wcsncmp16(text_ + minU(index, n), other.text_ + minU(index, m),
                     count == npos ? static_cast<std::size_t>(-1) : count);
}

int String::compareRangeChars(const char16_t* other, std::uint32_t index, std::uint32_t count) const {
    // Two null pointers are left to the empty check below, which treats null and a bare terminator
    // alike.
    if (text_ == other && text_) return 0;
    const std::uint32_t n = length();
    const bool otherEmpty = !other || !*other;
    if (n == 0) return otherEmpty ? 0 : -1;
    if (otherEmpty) return 1;
    // Measured only so that index can be kept inside the other text.
    const std::uint32_t m = measure(other);
    return wcsncmp16(text_ + minU(index, n), other + minU(index, m),
                     count == npos ? static_cast<std::size_t>(-1) : count);
}

int String::compareRangeNoCase(const String& other, std::uint32_t index, std::uint32_t count) const {
    if (text_ == other.text_) return 0;
    const std::uint32_t n = length(), m = other.length();
    if (n == 0) return m == 0 ? 0 : -1;
    if (m == 0) return 1;
    return wcsnicmp16(text_ + minU(index, n), other.text_ + minU(index, m),
                      count == npos ? static_cast<std::size_t>(-1) : count);
}

int String::compare(const String& a, const String& b) {
    const int r = a.compareRange(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int String::compareLocale(const String& a, const String& b) {
    if (a.text_ == b.text_) return 0;
    const std::uint32_t n = a.length(), m = b.length();
    if (n == 0) return m == 0 ? 0 : -1;
    if (m == 0) return 1;
    // Up to the shorter one's terminator, so a proper prefix sorts first.
    const std::uint32_t last = minU(n, m);
    for (std::uint32_t i = 0; i <= last; ++i) {
        const int ca = lowerUnit(a.text_[i]), cb = lowerUnit(b.text_[i]);
        // The result is the difference of the two lower case units, so only its sign has a
        // meaning, whereas compare gives exactly -1, 0 or 1.
        if (ca != cb) return ca - cb;
    }
    return 0;
}

// These operators share the rules of compareRange, so they agree with each other and with compare.
bool operator==(const String& a, const String& b) { return a.compareRange(b) == 0; }
bool operator==(const String& a, const char16_t* b) { return a.compareRangeChars(b) == 0; }
bool operator<(const String& a, const String& b) { return a.compareRange(b) < 0; }
bool operator<=(const String& a, const String& b) { return a.compareRange(b) <= 0; }
bool operator>(const String& a, const String& b) { return a.compareRange(b) > 0; }
bool operator>=(const String& a, const String& b) { return a.compareRange(b) >= 0; }
String operator+(const String& a, const String& b) { return a.concat(b); }

// --- Editing -------------------------------------------------------------------

void String::append(const String& other) {
    const std::uint32_t added = other.length();
    if (added == 0) return;
    const std::uint32_t n = length();
    reserve(n + added);
    // Read the source only now: when other is this string, reserve has just
    // moved it.  The copy lands behind the old text, so the ranges never meet.
    copyUnits(text_ + n, other.text_, added);
    // The copy has overwritten the old terminator; this writes the new one.
    setLength(n + added);
}

void String::appendCharsGrowing(const char16_t* chars, std::uint32_t count) {
    if (!chars) return;
    if (count == npos) count = measure(chars);
    if (count == 0) return;
    const std::uint32_t n = length();
    // The length never exceeds the capacity, so the subtraction cannot wrap.
    if (text_ && header()->capacity - n >= count) {
        // Room enough (the count was measured): nothing is reallocated.
        copyUnits(text_ + n, chars, count);
        header()->length = n + count;
        text_[n + count] = 0;
        return;
    }
    // A source inside our own buffer would be freed by the reserve below:
    // remember where it was and read it from the new buffer.
    std::uint32_t inside = npos;
    if (text_) {
        // Compared as integers, because ordering pointers into unrelated blocks has no defined
        // result.
        const auto p = reinterpret_cast<std::uintptr_t>(chars), b = reinterpret_cast<std::uintptr_t>(text_);
        if (p >= b && p <= b + std::uintptr_t(header()->capacity) * sizeof(char16_t))
            inside = static_cast<std::uint32_t>((p - b) / sizeof(char16_t));
    }
    // Grows to exactly the size needed; only appendChar leaves spare room.
    reserve(n + count);
    copyUnits(text_ + n, inside != npos ? text_ + inside : chars, count);
    setLength(n + count);
}

void String::appendChar(char16_t c) {
    const std::uint32_t n = length();
    if (!text_ || header()->capacity == n) {
        // Texts built one character at a time grow by half each time the
        // buffer is full, so that a long one costs linear time, not a copy
        // of everything so far per character.
        const std::uint64_t wanted = std::uint64_t{n} + n / 2 + 1;
        reserve(wanted < npos ? static_cast<std::uint32_t>(wanted) : npos - 1);
    }
    text_[n] = c;
    setLength(n + 1);
}

String String::concat(const String& other) const {
    const std::uint32_t n = length(), m = other.length();
    if (n == 0) return other;
    if (m == 0) return *this;
    String r;
    // One allocation of the final size takes the left text and leaves room for the right one. r
    // has no buffer yet, so none is lost.
    r.allocateBuffer(text_, n, n + m);
    copyUnits(r.text_ + n, other.text_, m);
    r.setLength(n + m);
    return r;
}

String String::concatChar(char16_t c) const {
    const std::uint32_t n = length();
    if (n == 0) return fromChar(c);
    String r;
    r.allocateBuffer(text_, n, n + 1);
    r.text_[n] = c;
    r.setLength(n + 1);
    return r;
}

String String::substr(std::uint32_t position, std::uint32_t count) const {
    const std::uint32_t n = length();
    if (position >= n) return String();
    // Compared with what is left rather than adding position and count, which could wrap for a
    // large count such as npos.
    const std::uint32_t c = minU(count, n - position);
    return String(text_ + position, c);
}

String String::insert(std::uint32_t position, const String& text) const {
    return splice(position, 0, text, true);
}

String String::replace(std::uint32_t position, std::uint32_t count, const String& text) const {
    return splice(position, count, text, false);
}

String String::splice(std::uint32_t position, std::uint32_t count, const String& text, bool inserting) const {
    const std::uint32_t n = length();
    // A position past the end changes nothing, while position == n appends. Replacing 0 units
    // returns the text unchanged even when there is something to put in.
    if (position > n || (inserting ? text.isEmpty() : count == 0)) return *this;
    const std::uint32_t removed = inserting ? 0 : minU(count, n - position);
    const std::uint32_t m = text.length();
    const std::uint32_t total = n - removed + m;
    String r;
    if (total == 0) return r;
    // Copies just the head, the units before position. For "abcdef" with 3 units at 2 replaced by
    // "XY", total is 6 - 3 + 2 = 5: head "ab", then "XY" at 2, then the single unit "f" at 4,
    // giving "abXYf".
    r.allocateBuffer(text_, position, total);
    copyUnits(r.text_ + position, text.text_, m);
    copyUnits(r.text_ + position + m, text_ + position + removed, n - position - removed);
    r.setLength(total);
    return r;
}

// Strips units up to 32, so control characters go as well as spaces. Once i has stopped at a unit
// to keep, the search from the right stops there at the latest. "  hi " gives i = 2, j = 3 and
// substr(2, 2).
String String::trim() const {
    const std::uint32_t n = length();
    std::uint32_t i = 0;
    while (i < n && text_[i] <= 32) ++i;
    if (i == n) return String();
    std::uint32_t j = n - 1;
    while (j > 0 && text_[j] <= 32) --j;
    if (i == 0 && j == n - 1) return *this;
    return substr(i, j - i + 1);
}

String String::trimRight() const {
    const std::uint32_t n = length();
    // Here j is one past the last unit kept, so it is the new length as well.
    std::uint32_t j = n;
    while (j > 0 && text_[j - 1] <= 32) --j;
    if (j == 0) return String();
    if (j == n) return *this;
    return String(text_, j);
}

void String::toLower() {
    const std::uint32_t n = length();
    for (std::uint32_t i = 0; i < n; ++i) text_[i] = lowerUnit(text_[i]);
}

String String::lowerCopy() const {
    String r(*this);
    r.toLower();
    return r;
}

void String::toUpper() {
    const std::uint32_t n = length();
    for (std::uint32_t i = 0; i < n; ++i) text_[i] = upperUnit(text_[i]);
}

String String::upperCopy() const {
    String r(*this);
    r.toUpper();
    return r;
}

// --- Hashing ---------------------------------------------------------------------

std::uint32_t String::hash() const {
    std::uint32_t h = 0;
    const std::uint32_t n = length();
    for (std::uint32_t i = 0; i < n; ++i) h = h * 31 + text_[i];
    return h;
}

// Has to use the same formula as hash, so that a raw key and a String with the same text get the
// same value. It stops at the first 0, whereas hash covers the whole length; null gives 0 like an
// empty string.
std::uint32_t String::hashChars(const char16_t* chars) {
    std::uint32_t h = 0;
    if (chars) {
        for (; *chars; ++chars) h = h * 31 + *chars;
    }
    return h;
}

// --- Formatting --------------------------------------------------------------------

namespace {
// A result this long or longer is not retried (units, terminator included).
constexpr int kFormatLimit = 65536;
constexpr std::uint32_t kFirstFormatSize = 64;

// Whether p points into the block behind text (its text or spare capacity).
bool insideBuffer(const char16_t* text, std::uint32_t capacity, const void* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p), b = reinterpret_cast<std::uintptr_t>(text);
    // The upper bound is inclusive, since the terminator's place at index capacity belongs to the
    // block too.
    return p && a >= b && a <= b + std::uintptr_t(capacity) * sizeof(char16_t);
}
}  // namespace

void String::vformat(const char16_t* fmt, FormatArgList& args) {
    if (text_) {
        // A format or a text argument read from our own buffer would be freed
        // by the reserve below, or overwritten while the engine reads it
        // ("name.formatInto(u"%ls (2)", name)"): format into a fresh string.
        const std::uint32_t cap = header()->capacity;
        bool aliased = insideBuffer(text_, cap, fmt);
        // The search runs on a copy, which leaves args unread for the formatting itself. It ends
        // at the first argument found inside the buffer.
        FormatArgList probe = args;
        while (const FormatArg* a = aliased ? nullptr : probe.next()) {
            if (a->kind == FormatArg::Kind::Str16)
                aliased = insideBuffer(text_, cap, a->s16);
            else if (a->kind == FormatArg::Kind::Str8)
                aliased = insideBuffer(text_, cap, a->s8);
        }
        if (aliased) {
            String fresh;
            // fresh has no buffer, so the nested call skips this check and goes no deeper. The old
            // buffer stays intact until the result is complete.
            fresh.vformat(fmt, args);
            swap(fresh);
            return;
        }
    }
    const std::uint32_t fmtLength = fmt ? measure(fmt) : 0;
    // A guess that includes the terminator: a format of 10 units gets 64, one of 100 gets 101.
    const std::uint32_t firstSize = fmtLength < kFirstFormatSize ? kFirstFormatSize : fmtLength + 1;
    reserve(firstSize);
    if (!fmt) {
        setLength(0);
        return;
    }
    // Both runs must see the same arguments.
    const FormatArgList start = args;
    int needed = 0;
    int result = formatCore(text_, static_cast<int>(firstSize), &needed, fmt, args);
    // Needing 200 units after a first try with 64 leads to a second run with 200. At the limit or
    // above, the result of the first run stands.
    if (needed < kFormatLimit && needed > static_cast<int>(firstSize)) {
        reserve(static_cast<std::uint32_t>(needed));
        // The first run has consumed args, so they are set back to the start.
        args = start;
        result = formatCore(text_, needed, &needed, fmt, args);
    }
    // A negative result leaves an empty text.
    setLength(result < 0 ? 0 : static_cast<std::uint32_t>(result));
}

String String::vformatNew(const char16_t* fmt, FormatArgList& args) {
    String s;
    s.vformat(fmt, args);
    return s;
}

// --- Number conversions ------------------------------------------------------------

namespace {

template <class T>
T parseNumber(const String& s, const char16_t* fmt, bool* failed) {
    T value = 0;
    const bool ok = s.scan(fmt, &value) == 1;
    // failed may be null. A failed conversion returns 0, so only the flag tells it from a text
    // that really says 0.
    if (failed) *failed = !ok;
    return ok ? value : T(0);
}

}  // namespace

std::int32_t String::toInt(bool* failed) const { return parseNumber<std::int32_t>(*this, u"%d", failed); }
std::uint32_t String::toUInt(bool* failed) const { return parseNumber<std::uint32_t>(*this, u"%u", failed); }
std::uint64_t String::toUInt64(bool* failed) const {
    return parseNumber<std::uint64_t>(*this, u"%llu", failed);
}
float String::toFloat(bool* failed) const { return parseNumber<float>(*this, u"%f", failed); }
double String::toDouble(bool* failed) const { return parseNumber<double>(*this, u"%lf", failed); }

String String::fromInt(std::int32_t v) { return format(u"%d", v); }
String String::fromUInt(std::uint32_t v) { return format(u"%u", v); }
String String::fromUInt64(std::uint64_t v) { return format(u"%llu", v); }
// Eight significant digits: 0.1f, held as about 0.1000000015, comes out as 0.1.
String String::fromFloat(float v) { return format(u"%.8g", static_cast<double>(v)); }
String String::fromDouble(double v) { return format(u"%.16g", v); }

namespace {

// "0" .. "63", built on first use so that static initialisers of other
// files may already ask for them.
struct SmallNumbers {
    String items[64];
    SmallNumbers() {
        // Uses fromUInt, because fromSmallUInt would enter the static table again while it is
        // still being built.
        for (std::uint32_t i = 0; i < 64; ++i) items[i] = String::fromUInt(i);
    }
};

}  // namespace

String String::fromSmallUInt(std::uint32_t n) {
    if (n >= 64) return fromUInt(n);
    static const SmallNumbers table;
    return table.items[n];
}

// --- StringBuffer --------------------------------------------------------------------

StringBuffer::StringBuffer(String& target, std::uint32_t capacity, std::int32_t finalLength)
    : target_(&target), finalLength_(finalLength) {
    // Only a pointer to the target is kept, so the string must outlive this object. Reserving now
    // gives the caller room to write into directly.
    target.reserve(capacity);
}

StringBuffer::~StringBuffer() {
    // Direct writes do not update the header, so the length is set here. A negative finalLength_
    // has it measured up to the first 0 within the capacity.
    target_->setLength(finalLength_ < 0 ? String::npos : static_cast<std::uint32_t>(finalLength_));
}

// Returns the first match when there are duplicates; index is left untouched when nothing is
// found.
bool findStringIndex(const Vector<String>& strings, const String& key, std::uint32_t& index) {
    for (std::uint32_t i = 0; i < strings.size(); ++i) {
        if (strings[i].equals(key)) {
            index = i;
            return true;
        }
    }
    return false;
}

}  // namespace os
