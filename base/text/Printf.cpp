/*
 * Expands printf-style formats into a caller's buffer, in a wide engine of char16_t units and an
 * 8-bit engine that share the parser and converters as templates. The entry points at the end
 * build a sink over the buffer and call run, which copies literal text, parses each conversion
 * into a FormatSpec and draws its arguments from the list in format order. The converters turn an
 * argument into digits or text and hand it, with its padding, to the sink. Only the sinks touch
 * the buffer: the wide one drops what does not fit but keeps counting, while the 8-bit one stops
 * and marks the run as failed. The entry points read that state afterwards to place the terminator
 * and choose between a length and -1.
 */
#include "base/text/Printf.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/text/Utf.h"

// Both engines share one implementation, parameterised by the unit type and
// by an output sink that knows the buffer rules of its engine.

namespace os {

namespace {

enum FormatFlag : unsigned {
    kLeft = 1u << 0,
    kPlus = 1u << 1,
    kSpace = 1u << 2,
    kAlternate = 1u << 3,
    kZero = 1u << 4,
    kGrouping = 1u << 5,
    kWidthArg = 1u << 6,
    kPrecisionArg = 1u << 7,
    kUpper = 1u << 8,
    kExponent = 1u << 9,
    kSignificant = 1u << 10,
};

// One parsed conversion, built afresh for each '%' in run. A precision of -1 means none was given,
// which differs from 0: integers then keep their leading digit and floats use 6. The base is set
// by the conversion letter, not by the format's numbers.
struct FormatSpec {
    unsigned conversion = 0;
    unsigned size = 0;  // 0, 'h', 'l', 'L' or 'q'
    int width = 0;
    int precision = -1;
    unsigned base = 10;
    unsigned flags = 0;
};

// The text of one floating-point value holds at most this many digits; longer
// results (huge values under %f, precisions near 60) are shortened, see below.
constexpr int kMaxFloatDigits = 60;

// ---------------------------------------------------------------------------
// Output sinks

// Wide engine: stores while there is room, counts every unit.
class WideSink {
public:
    using Unit = char16_t;

    // A negative size counts as no room, so remaining_ never drops below zero and the stored
    // counts below stay valid for memcpy.
    WideSink(char16_t* buffer, int size) : cursor_(buffer), remaining_(size > 0 ? size : 0) {}

    // Counting goes on after the buffer is full, because formatCore derives both the needed size
    // and the overflow result from produced_.
    void put(unsigned unit) {
        if (remaining_ > 0) {
            *cursor_++ = static_cast<char16_t>(unit);
            --remaining_;
        }
        ++produced_;
    }

    // Adds count units of one value; the count may be far beyond the buffer
    // (a width taken from a format), so only what fits is stored.
    void fill(unsigned unit, std::int64_t count) {
        // Callers pass their padding unchecked. It is negative whenever a value is wider than its
        // field, and must then add nothing.
        if (count <= 0) return;
        std::int64_t stored = count < remaining_ ? count : remaining_;
        for (std::int64_t k = 0; k < stored; ++k) *cursor_++ = static_cast<char16_t>(unit);
        remaining_ -= stored;
        produced_ += count;
    }

    // The source is not terminated at count; run passes stretches of the format itself.
    void putRun(const char16_t* units, std::int64_t count) {
        std::int64_t stored = count < remaining_ ? count : remaining_;
        std::memcpy(cursor_, units, static_cast<std::size_t>(stored) * sizeof(char16_t));
        cursor_ += stored;
        remaining_ -= stored;
        produced_ += count;
    }

    // True from the start for an empty buffer. run asks this between pieces of the format, not
    // between units.
    bool full() const { return remaining_ == 0; }
    bool failed() const { return false; }
    std::int64_t produced() const { return produced_; }
    char16_t* cursor() const { return cursor_; }

private:
    char16_t* cursor_;
    std::int64_t remaining_;
    std::int64_t produced_ = 0;
};

// 8-bit engine: a write that would take the last byte of the buffer fails the
// run, so the terminator always has its place.
class AnsiSink {
public:
    using Unit = char;

    AnsiSink(char* buffer, int size) : buffer_(buffer), size_(size > 0 ? size : 0) {}

    // With a size of 4, three bytes are accepted and the fourth sets failed_. Once set, the flag
    // is never cleared, so later shorter pieces cannot slip in behind a gap.
    void put(unsigned unit) {
        if (failed_) return;
        if (written_ + 1 >= size_) {
            failed_ = true;
            return;
        }
        buffer_[written_++] = static_cast<char>(unit);
    }

    // Stores as much as fits before failing, so the buffer ends with a truncated field rather than
    // stopping ahead of it.
    void fill(unsigned unit, std::int64_t count) {
        if (count <= 0 || failed_) return;
        std::int64_t room = size_ - 1 - written_;
        if (room < 0) room = 0;
        std::int64_t stored = count < room ? count : room;
        std::memset(buffer_ + written_, static_cast<int>(unit & 0xFF), static_cast<std::size_t>(stored));
        written_ += stored;
        if (count > room) failed_ = true;
    }

    // The room cannot be negative here: formatCoreAnsi refuses sizes below 1, and written_ never
    // exceeds size_ - 1.
    void putRun(const char* bytes, std::int64_t count) {
        if (failed_) return;
        std::int64_t room = size_ - 1 - written_;
        std::int64_t stored = count < room ? count : room;
        std::memcpy(buffer_ + written_, bytes, static_cast<std::size_t>(stored));
        written_ += stored;
        if (count > room) failed_ = true;
    }

    // Lack of room is reported through failed() instead. Exactly filling the usable bytes is still
    // a success in this engine.
    bool full() const { return false; }
    bool failed() const { return failed_; }
    std::int64_t written() const { return written_; }

private:
    char* buffer_;
    std::int64_t size_;
    std::int64_t written_ = 0;
    bool failed_ = false;
};

// ---------------------------------------------------------------------------
// Arguments by kind

using Kind = FormatArg::Kind;

bool isPointerKind(Kind k) { return k == Kind::Pointer || k == Kind::Str8 || k == Kind::Str16; }

// A double truncated toward zero into 64 bits, saturating where C would be undefined.
std::uint64_t truncateDouble(double d) {
    // NaN is the one value unequal to itself. It must be caught first, since both range
    // comparisons below are false for it and the cast would be undefined.
    if (d != d) return 0;
    // The literal rounds to 2^63 as a double, so every value that passes this test lies below 2^63
    // and fits the signed cast.
    if (d >= 9223372036854775807.0) return static_cast<std::uint64_t>(INT64_MAX);
    if (d <= -9223372036854775808.0) return static_cast<std::uint64_t>(INT64_MIN);
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
}

// The 64 bits of an integer argument (signed kinds sign-extended). Texts and
// pointers are no numbers: false.
bool integerBits(const FormatArg& a, std::uint64_t& bits) {
    switch (a.kind) {
    case Kind::Int:
    case Kind::Int64:
        bits = static_cast<std::uint64_t>(a.i);
        return true;
    case Kind::UInt:
    case Kind::UInt64:
        bits = a.u;
        return true;
    case Kind::Double:
        bits = truncateDouble(a.d);
        return true;
    default:
        return false;
    }
}

// Integers are accepted for floating-point conversions, so %f with the int 3 prints 3.000000.
// 64-bit values beyond 2^53 may be rounded by the cast. Texts and pointers give false and leave d
// unset.
bool doubleValue(const FormatArg& a, double& d) {
    switch (a.kind) {
    case Kind::Int:
    case Kind::Int64:
        d = static_cast<double>(a.i);
        return true;
    case Kind::UInt:
    case Kind::UInt64:
        d = static_cast<double>(a.u);
        return true;
    case Kind::Double:
        d = a.d;
        return true;
    default:
        return false;
    }
}

// Meant for arguments that passed isPointerKind; for a number the default branch would read a
// member that does not belong to its kind.
const void* pointerValue(const FormatArg& a) {
    switch (a.kind) {
    case Kind::Str8:
        return a.s8;
    case Kind::Str16:
        return a.s16;
    default:
        return a.p;
    }
}

// The int argument of '*' widths and precisions; false when there is none.
bool intArgument(FormatArgList& args, int& value) {
    const FormatArg* a = args.next();
    std::uint64_t bits;
    if (!a || !integerBits(*a, bits)) return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    return true;
}

// ---------------------------------------------------------------------------
// Field helpers

template <class Sink>
void putAscii(Sink& out, const char* text, int length) {
    for (int k = 0; k < length; ++k) out.put(static_cast<unsigned char>(text[k]));
}

// Text rules: the text is written whole; the precision only shortens the
// length that the padding is measured against.
template <class Sink, class Body>
void putText(Sink& out, const FormatSpec& conv, std::int64_t length, Body body) {
    // For "%10.3s" with "abcdef" the measured length is 3, so 7 spaces are written and then all 6
    // characters, 13 units in total. A precision of 0 is treated like none.
    std::int64_t measured = (conv.precision > 0 && conv.precision < length) ? conv.precision : length;
    std::int64_t padding = static_cast<std::int64_t>(conv.width) - measured;
    if (!(conv.flags & kLeft)) out.fill(' ', padding);
    body();
    if (conv.flags & kLeft) out.fill(' ', padding);
}

// Padding for these fixed words is spaces even under the '0' flag: "%08f" of a NaN gives five
// spaces and "nan".
template <class Sink>
void putWord(Sink& out, const FormatSpec& conv, const char* word) {
    int length = static_cast<int>(std::strlen(word));
    putText(out, conv, length, [&] { putAscii(out, word, length); });
}

// Decodes UTF-8 text in pieces, handing each piece to sink; false when the
// text is not well-formed UTF-8 (a sequence cut off by the terminator included).
template <class PieceSink>
bool decodeUtf8(const char* text, PieceSink sink) {
    const char* src = text;
    const char* end = text + std::strlen(text);
    char16_t piece[64];
    for (;;) {
        char16_t* dst = piece;
        // The loop relies on src and dst being moved on by the call: src is where the next round
        // resumes, and dst tells how much of the piece was filled.
        int result = utf8ToUtf16(src, end, dst, piece + 64, false);
        // Pieces are handed over before the result is checked, so a sink may see the start of a
        // text that later proves ill-formed. A caller that writes output has to validate with a
        // counting pass first.
        sink(piece, dst - piece);
        if (result == UtfOk) return true;
        if (result != UtfTargetFull) return false;
    }
}

// ---------------------------------------------------------------------------
// Conversions

template <class Sink>
void convertInteger(Sink& out, FormatSpec& conv, std::uint64_t bits, bool isSigned) {
    // Take the value by the size modifier.
    std::uint64_t magnitude;
    bool negative = false;
    // The modifier, not the argument's kind, decides how many bits are used. 'l' shares the 32-bit
    // branch with no modifier, so a 64-bit argument needs 'L', 'q' or "ll" to print whole.
    if (conv.size == 'L' || conv.size == 'q') {
        magnitude = bits;
        if (isSigned && static_cast<std::int64_t>(bits) < 0) negative = true;
    } else if (conv.size == 'h') {
        if (isSigned) {
            // Narrowing first and then widening with the sign makes 65535 under %hd become -1,
            // while %hu keeps 65535.
            std::int64_t v = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
            magnitude = static_cast<std::uint64_t>(v);
            negative = v < 0;
        } else {
            magnitude = static_cast<std::uint16_t>(bits);
        }
    } else {
        if (isSigned) {
            std::int64_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
            magnitude = static_cast<std::uint64_t>(v);
            negative = v < 0;
        } else {
            magnitude = static_cast<std::uint32_t>(bits);
        }
    }
    // Unsigned negation wraps modulo 2^64: the sign-extended -5 becomes 5. The smallest 64-bit
    // value maps to itself, which read as unsigned is its correct magnitude 2^63.
    if (negative) magnitude = 0 - magnitude;  // the smallest value stays itself

    const bool upper = conv.flags & kUpper;
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Base 2 is the longest case with 64 digits. Digits are filled in from the end, so start
    // always marks the first one.
    char digits[66];
    int start = 66;
    // The body runs at least once, so zero yields the digit 0.
    do {
        digits[--start] = digitSet[magnitude % conv.base];
        magnitude /= conv.base;
    } while (magnitude != 0);

    char sign = 0;
    if (negative)
        sign = '-';
    else if (conv.flags & kPlus)
        sign = '+';
    else if (conv.flags & kSpace)
        sign = ' ';

    // With an explicit precision a zero value loses its only digit, and the zeros computed below
    // bring back as many as asked for: "%.0d" of 0 prints no digit, "%.3d" of 0 prints 000.
    if (conv.precision >= 0) {
        while (start < 66 && digits[start] == '0') ++start;
    }
    const int digitCount = 66 - start;
    int prefix = 0;
    if (conv.flags & kAlternate) {
        if (conv.base == 2 || conv.base == 16)
            prefix = 2;
        else if (conv.base == 8)
            prefix = 1;
    }

    // 64-bit arithmetic, because a width or precision can be as large as INT_MAX.
    std::int64_t padding = static_cast<std::int64_t>(conv.width) - digitCount - (sign ? 1 : 0);
    std::int64_t zeros = 0;
    const bool left = conv.flags & kLeft;
    if (conv.precision >= 0) {
        // The base prefix counts towards the precision: "%#.6x" of 255 has 2 digits and a prefix
        // of 2, so 2 zeros follow and the result is 0x00ff.
        zeros = static_cast<std::int64_t>(conv.precision) - digitCount - prefix;
        if (zeros < 0) zeros = 0;
        padding -= zeros;
        if (!left) out.fill(' ', padding);
    } else if (!left) {
        // The '0' flag works only without a precision and without '-'. The padding moves into
        // zeros so that it lands after the sign and prefix: "%05d" of -42 gives -0042.
        if (conv.flags & kZero) {
            zeros = padding;
            padding = 0;
        } else {
            out.fill(' ', padding);
        }
    }

    if (sign) out.put(static_cast<unsigned char>(sign));
    if (prefix) {
        out.put('0');
        if (conv.base == 2)
            out.put(upper ? 'B' : 'b');
        else if (conv.base == 16)
            out.put(upper ? 'X' : 'x');
    }
    out.fill('0', zeros);
    putAscii(out, digits + start, digitCount);
    // Only left-aligned fields still owe their padding here; in the other cases it was written
    // before the sign or turned into zeros.
    if (left) out.fill(' ', padding);
}

// 10^e; the powers up to 10^22 are exact doubles and come from a table.
double powerOfTen(int e) {
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (e >= 0 && e <= 22) return kExact[e];
    return std::pow(10.0, e);
}

// x / 10^e, also for exponents in the denormal range where 10^e itself underflows.
double divideByPowerOfTen(double x, int e) {
    // For 3e-310 the exponent is -310, where the power itself would be a denormal with few
    // accurate bits. Scaling both sides by 1e300 gives 3e-10 / 1e-10, which is 3.
    if (e < -300) return (x * 1e300) / powerOfTen(e + 300);
    return x / powerOfTen(e);
}

// One digit off the right of an integral double: the remainder by 10, and v
// becomes floor(v * 0.1).  Below 2^50 both equal the integer division's, which
// is much cheaper.
inline int takeDigit(double& v) {
    if (v < 0x1p50) {
        auto n = static_cast<std::uint64_t>(v);
        v = static_cast<double>(n / 10);
        return static_cast<int>(n % 10);
    }
    int digit = static_cast<int>(std::fmod(v, 10.0));
    v = std::floor(v * 0.1);
    return digit;
}

// Values up to 1, zero included, count as one digit, the one written before the point. This also
// keeps zero away from log10.
int integerDigitCount(double x) { return x > 1 ? static_cast<int>(std::floor(std::log10(x))) + 1 : 1; }

template <class Sink>
void convertFloat(Sink& out, const FormatSpec& conv, double x) {
    const bool upper = conv.flags & kUpper;
    if (x != x) {
        putWord(out, conv, upper ? "NAN" : "nan");
        return;
    }
    // Apart from zero, only an infinity equals its own half. Infinities carry a sign even without
    // the '+' flag.
    if (x == x * 0.5 && x != 0) {
        if (x < 0)
            putWord(out, conv, upper ? "-INF" : "-inf");
        else
            putWord(out, conv, upper ? "+INF" : "+inf");
        return;
    }

    int precision = conv.precision < 0 ? 6 : conv.precision;
    char sign = 0;
    // From here on x is not negative, which the logarithms and digit loops below depend on.
    // Negative zero is not below zero and so gets no minus sign.
    if (x < 0) {
        sign = '-';
        x = -x;
    } else if (conv.flags & kPlus) {
        sign = '+';
    } else if (conv.flags & kSpace) {
        sign = ' ';
    }

    const bool significant = conv.flags & kSignificant;
    bool exponentForm = conv.flags & kExponent;
    if (significant) {
        // The style follows the value: with the default precision of 6, 100000 stays plain, while
        // 1234567 is at least 10^6 and becomes 1.23457e+06.
        exponentForm = x < 0.0001 || x >= powerOfTen(precision);
        if (precision == 0) precision = 1;
    }

    int exponent = 0;
    int integerDigits = 0;
    int fractionDigits = 0;
    // Settles the exponent and the digit counts. It divides x in place, so it may run a second
    // time only if the first run left x in plain form, which the check after the first call
    // ensures.
    auto layout = [&] {
        if (exponentForm) {
            // Zero has no logarithm. Under %e it keeps the exponent 0 and prints 0.000000e+00;
            // under %g it goes back to plain form and prints 0.
            if (x == 0) {
                if (significant) exponentForm = false;
            } else {
                exponent = static_cast<int>(std::floor(std::log10(x)));
                x = divideByPowerOfTen(x, exponent);
            }
        }
        integerDigits = integerDigitCount(x);
        // Under %g the precision covers the digits on both sides of the point: 1234.5 with
        // precision 6 has 4 integer digits and leaves 2 for the fraction.
        fractionDigits = significant ? precision - integerDigits : precision;
        if (fractionDigits < 0) fractionDigits = 0;
    };
    layout();
    // Too many digits for the text buffer: a value whose integer part alone
    // does not fit is written in exponent form, otherwise the fraction is cut.
    if (integerDigits > kMaxFloatDigits && !exponentForm) {
        exponentForm = true;
        layout();
    }
    // Compared without the sum: the precision may be as large as INT_MAX.
    if (fractionDigits > kMaxFloatDigits - integerDigits) fractionDigits = kMaxFloatDigits - integerDigits;

    // Moves all wanted digits left of the point and rounds them as one integer. Halves round up in
    // magnitude: 2.5 under "%.0f" becomes floor(3.0), so 3.
    double v = std::floor(powerOfTen(fractionDigits) * x + 0.5);
    // Rounding can add a digit: 9.9996 under "%.3f" gives v = 10000, five digits where 3 + 1 were
    // planned. Without the extra integer digit the loop below would stop early and print 0.000
    // instead of 10.000.
    if (v > 0 && static_cast<int>(std::log10(v)) + 1 > fractionDigits + integerDigits) ++integerDigits;

    // Built from the right: at most 61 digits (a rounding carry) and the point.
    char text[64];
    const int end = 64;
    int start = end;
    for (int k = 0; k < fractionDigits; ++k) {
        int digit = takeDigit(v);
        // Drops trailing zeros under %g: as long as nothing has been stored, a zero is at the
        // right end. Of 0.5, scaled to 50000, only the 5 remains.
        if (significant && start == end && digit == 0) continue;
        text[--start] = static_cast<char>('0' + digit);
    }
    // The point is needed only when a fraction digit was kept, unless '#' asks for it.
    if (start != end || (conv.flags & kAlternate)) text[--start] = '.';
    int written = 0;
    do {
        int digit = takeDigit(v);
        text[--start] = static_cast<char>('0' + digit);
        // Counting and the test on v work together: the loop ends at the planned number of digits,
        // or earlier once v is used up, so no leading zeros appear. The first pass always runs and
        // supplies the 0 in 0.50.
        ++written;
    } while (written < integerDigits && v >= 0x1p-52);

    char exponentText[10];
    int exponentLength = 0;
    if (exponentForm) {
        unsigned magnitude =
            exponent < 0 ? static_cast<unsigned>(-exponent) : static_cast<unsigned>(exponent);
        char reversed[10];
        int count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            // The count test forces two exponent digits, so 5 is written as e+05. Double exponents
            // have at most three digits, well within both small arrays.
            magnitude /= 10;
        } while (magnitude != 0 || count < 2);
        exponentText[exponentLength++] = upper ? 'E' : 'e';
        exponentText[exponentLength++] = exponent < 0 ? '-' : '+';
        while (count > 0) exponentText[exponentLength++] = reversed[--count];
    }

    const int textLength = end - start;
    const std::int64_t padding =
        static_cast<std::int64_t>(conv.width) - textLength - (sign ? 1 : 0) - exponentLength;
    // '-' wins over '0'. With '0' the sign has to precede the zeros: "%08.2f" of -3.5 gives
    // -0003.50.
    if (conv.flags & kLeft) {
        if (sign) out.put(static_cast<unsigned char>(sign));
        putAscii(out, text + start, textLength);
        putAscii(out, exponentText, exponentLength);
        out.fill(' ', padding);
    } else if (conv.flags & kZero) {
        if (sign) out.put(static_cast<unsigned char>(sign));
        out.fill('0', padding);
        putAscii(out, text + start, textLength);
        putAscii(out, exponentText, exponentLength);
    } else {
        out.fill(' ', padding);
        if (sign) out.put(static_cast<unsigned char>(sign));
        putAscii(out, text + start, textLength);
        putAscii(out, exponentText, exponentLength);
    }
}

// %s in the wide engine: 8-bit text is UTF-8 (ill-formed text prints as
// empty), wide text is copied.
void convertText(WideSink& out, const FormatSpec& conv, const FormatArg& a) {
    if (a.kind == Kind::Str16) {
        const char16_t* s = a.s16;
        std::int64_t length = 0;
        while (s[length]) ++length;
        putText(out, conv, length, [&] {
            for (std::int64_t k = 0; k < length; ++k) out.put(s[k]);
        });
        return;
    }
    // Plain ASCII needs no decoding.
    const char* s = a.s8;
    // Scans only as far as the first byte outside ASCII. If that is the terminator, bytes and
    // units correspond one to one and the scan has already measured the length.
    std::int64_t length = 0;
    while (s[length] != 0 && static_cast<unsigned char>(s[length]) < 0x80) ++length;
    if (s[length] == 0) {
        putText(out, conv, length, [&] {
            for (std::int64_t k = 0; k < length; ++k) out.put(static_cast<unsigned char>(s[k]));
        });
        return;
    }
    length = 0;
    // First pass: counts UTF-16 units, since the padding in front must be known before any text is
    // written, and checks the whole text. Ill-formed text then leaves only the padding, never a
    // partial string.
    bool valid = decodeUtf8(a.s8, [&](const char16_t*, std::ptrdiff_t n) { length += n; });
    if (!valid) length = 0;
    putText(out, conv, length, [&] {
        if (!valid) return;
        decodeUtf8(a.s8, [&](const char16_t* piece, std::ptrdiff_t n) {
            for (std::ptrdiff_t k = 0; k < n; ++k) out.put(piece[k]);
        });
    });
}

// %s in the 8-bit engine: 8-bit text is copied as it is; wide text is meant
// to be ASCII, and a unit beyond it becomes '?' rather than a stray byte.
void convertText(AnsiSink& out, const FormatSpec& conv, const FormatArg& a) {
    if (a.kind == Kind::Str16) {
        const char16_t* s = a.s16;
        std::int64_t length = 0;
        while (s[length]) ++length;
        putText(out, conv, length, [&] {
            // The replacement works per unit, so the length measured above stays right; a
            // surrogate pair becomes two question marks.
            for (std::int64_t k = 0; k < length; ++k) out.put(s[k] < 0x80 ? s[k] : '?');
        });
        return;
    }
    const char* s = a.s8;
    std::int64_t length = static_cast<std::int64_t>(std::strlen(s));
    putText(out, conv, length, [&] {
        for (std::int64_t k = 0; k < length; ++k) out.put(static_cast<unsigned char>(s[k]));
    });
}

template <class Sink>
void convertString(Sink& out, const FormatSpec& conv, const FormatArg& a) {
    // Nothing is written in this case, not even the padding, though the argument has been used up.
    // A null pointer of whatever pointer kind prints as "(nil)" instead.
    if (!isPointerKind(a.kind)) return;  // a number is no text
    if (pointerValue(a) == nullptr) {
        putWord(out, conv, "(nil)");
        return;
    }
    // An untyped pointer cannot be read as text of either width.
    if (a.kind == Kind::Pointer) return;
    convertText(out, conv, a);
}

// The precision has no effect here, and a unit of value zero is written like any other.
template <class Sink>
void convertChar(Sink& out, const FormatSpec& conv, unsigned unit) {
    const std::int64_t padding = static_cast<std::int64_t>(conv.width) - 1;
    if (!(conv.flags & kLeft)) out.fill(' ', padding);
    out.put(unit);
    if (conv.flags & kLeft) out.fill(' ', padding);
}

// Accumulates a decimal field, saturating instead of overflowing.
template <class Unit>
int parseDecimal(const Unit*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        int digit = *p - '0';
        // The test comes before the multiplication: at 214748364 a next digit 7 still gives
        // 2147483647, while 8 saturates. Once at INT_MAX the value stays there.
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
        ++p;
    }
    return value;
}

// Runs one format.  Returns false when the wide engine without needed-size
// report finds its buffer full before the format's end.
template <class Sink>
bool run(Sink& out, const typename Sink::Unit* format, FormatArgList& args, bool stopWhenFull) {
    using Unit = typename Sink::Unit;
    const Unit* p = format;
    while (*p) {
        // Tested only while format is left, so text that exactly fills the buffer still succeeds.
        // Anything remaining counts as overflow, even a "%s" that would print nothing.
        if (stopWhenFull && out.full()) return false;
        // A failed 8-bit run also returns true; formatCoreAnsi learns of the failure from the
        // sink.
        if (out.failed()) return true;
        if (*p != '%') {
            const Unit* runStart = p;
            while (*p && *p != '%') ++p;
            out.putRun(runStart, p - runStart);
            continue;
        }

        // Kept so that an unknown conversion can be copied from its '%' on.
        const Unit* convStart = p++;
        FormatSpec conv;
        for (bool more = true; more;) {
            switch (*p) {
            case '-':
                conv.flags |= kLeft;
                ++p;
                break;
            case '+':
                conv.flags |= kPlus;
                ++p;
                break;
            case ' ':
                conv.flags |= kSpace;
                ++p;
                break;
            case '#':
                conv.flags |= kAlternate;
                ++p;
                break;
            case '0':
                conv.flags |= kZero;
                ++p;
                break;
            case '\'':
                conv.flags |= kGrouping;
                ++p;
                break;
            default:
                more = false;
                break;
            }
        }
        if (*p == '*') {
            conv.flags |= kWidthArg;
            ++p;
        } else {
            conv.width = parseDecimal(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                conv.flags |= kPrecisionArg;
                ++p;
            } else {
                conv.precision = parseDecimal(p);
            }
        }
        if (*p == 'h' || *p == 'L' || *p == 'q') {
            conv.size = static_cast<unsigned>(*p++);
        } else if (*p == 'l') {
            ++p;
            if (*p == 'l') {
                ++p;
                conv.size = 'L';
            } else {
                conv.size = 'l';
            }
        }
        // Going through the unsigned type keeps bytes above 0x7F from being sign-extended where
        // char is signed.
        conv.conversion = static_cast<std::make_unsigned_t<Unit>>(*p);
        // The terminator is not stepped over, so a format ending inside a conversion still ends
        // the outer loop.
        if (*p) ++p;

        // Arguments are drawn in the order width, precision, value. This happens before the letter
        // is examined, so even an unknown conversion uses up its '*' arguments.
        if (conv.flags & kWidthArg) {
            int width;
            if (intArgument(args, width)) {
                if (width < 0) {
                    conv.flags |= kLeft;
                    // A negative width means left alignment with its absolute value: -8 acts like
                    // "-8". INT_MIN has no positive counterpart and would overflow when negated.
                    width = width == INT_MIN ? INT_MAX : -width;
                }
                conv.width = width;
            }
        }
        if (conv.flags & kPrecisionArg) {
            int precision;
            // A negative precision counts as not given, so the defaults apply again.
            if (intArgument(args, precision)) conv.precision = precision < 0 ? -1 : precision;
        }

        bool isSigned = false;
        switch (conv.conversion) {
        case '%':
            out.put('%');
            break;
        case 'd':
        case 'i':
            isSigned = true;
            [[fallthrough]];
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'b':
        case 'B': {
            switch (conv.conversion) {
            case 'o':
                conv.base = 8;
                break;
            case 'x':
                conv.base = 16;
                break;
            case 'X':
                conv.base = 16;
                conv.flags |= kUpper;
                break;
            case 'b':
                conv.base = 2;
                break;
            case 'B':
                conv.base = 2;
                conv.flags |= kUpper;
                break;
            default:
                conv.base = 10;
                break;
            }
            const FormatArg* a = args.next();
            std::uint64_t bits;
            // A missing argument, or one that is a text or pointer, prints nothing at all.
            if (a && integerBits(*a, bits)) convertInteger(out, conv, bits, isSigned);
            break;
        }
        case 'p': {
            const FormatArg* a = args.next();
            if (!a) break;
            std::uint64_t bits;
            // The size comes from the argument here and replaces a modifier in the format, so
            // pointers are never cut to 32 bits. Doubles print nothing.
            if (isPointerKind(a->kind)) {
                bits = reinterpret_cast<std::uintptr_t>(pointerValue(*a));
                conv.size = 'L';
            } else if (integerBits(*a, bits) && a->kind != Kind::Double) {
                conv.size = (a->kind == Kind::Int64 || a->kind == Kind::UInt64) ? 'L' : 0;
            } else {
                break;
            }
            // Signs make no sense for an address and are removed, while '#' is forced to obtain
            // the 0x prefix.
            conv.flags = (conv.flags & ~(kPlus | kSpace)) | kAlternate;
            conv.base = 16;
            convertInteger(out, conv, bits, false);
            break;
        }
        case 'c': {
            const FormatArg* a = args.next();
            std::uint64_t bits;
            if (a && integerBits(*a, bits)) {
                // Keeps the low bits that one unit of this engine can hold: 0x141 prints as 0x41,
                // 'A', in the 8-bit engine and stays 0x141 in the wide one.
                convertChar(out, conv,
                            static_cast<unsigned>(bits &
                                                  (sizeof(typename Sink::Unit) == 1 ? 0xFFu : 0xFFFFu)));
            }
            break;
        }
        case 's': {
            const FormatArg* a = args.next();
            if (a) convertString(out, conv, *a);
            break;
        }
        // Takes no argument from the list.
        case 'm':
            putWord(out, conv, "nil");
            break;
        case 'E':
        case 'G':
            conv.flags |= kUpper;
            [[fallthrough]];
        case 'e':
        case 'f':
        case 'g': {
            if (conv.conversion == 'e' || conv.conversion == 'E') conv.flags |= kExponent;
            if (conv.conversion == 'g' || conv.conversion == 'G') conv.flags |= kSignificant;
            const FormatArg* a = args.next();
            double x;
            if (a && doubleValue(*a, x)) convertFloat(out, conv, x);
            break;
        }
        default:
            // Unknown conversions, and a format that ends inside a
            // conversion, are copied as they stand.
            for (const Unit* q = convStart; q < p; ++q) out.put(static_cast<std::make_unsigned_t<Unit>>(*q));
            break;
        }
    }
    return true;
}

}  // namespace

// Passing needed changes the mode: a size of 0 is then allowed, and the whole format is run to
// measure it even after the buffer is full. Without needed the run stops at the first piece that
// finds no room. A null format gives an empty text.
int formatCore(char16_t* buffer, int size, int* needed, const char16_t* format, FormatArgList& args) {
    if (needed)
        *needed = 0;
    else if (size <= 0)
        return -1;
    if (size > 0) buffer[0] = 0;

    WideSink out(buffer, size);
    if (format && !run(out, format, args, needed == nullptr)) return -1;

    const std::int64_t produced = out.produced();
    // The needed size includes the terminator and saturates at INT_MAX.
    if (needed) *needed = produced + 1 < INT_MAX ? static_cast<int>(produced + 1) : INT_MAX;
    // With a size of 4, "abc" is terminated and returns 3, "abcd" returns 4 with no terminator,
    // and "abcde" returns -1 with the first four units stored. Callers must not rely on a
    // terminator unless the result is below size.
    if (produced < size) *out.cursor() = 0;
    return produced <= size ? static_cast<int>(produced) : -1;
}

// Unlike the wide engine, this one terminates the buffer on every path with a positive size: with
// a size of 4, "abcd" leaves "abc" and returns -1.
int formatCoreAnsi(char* buffer, int size, const char* format, FormatArgList& args) {
    if (size <= 0) return -1;
    AnsiSink out(buffer, size);
    if (format) run(out, format, args, false);
    const std::int64_t written = out.written();
    // The sink never stores past size - 2, so this index is at most size - 1.
    buffer[written] = 0;
    return out.failed() ? -1 : static_cast<int>(written);
}

int vformatToBufferN(char16_t* buffer, int size, const char16_t* format, FormatArgList& args) {
    return formatCore(buffer, size, nullptr, format, args);
}

int vformatAnsi(char* buffer, int size, const char* format, FormatArgList& args) {
    return formatCoreAnsi(buffer, size, format, args);
}

}  // namespace os
