/*
 * Splits a UTF-8 byte stream into tokens with one character of lookahead. next() skips white
 * space, then picks a branch by the class bits of the first character, and each branch that
 * returns a token leaves the first character it did not use in next_, where the following call
 * begins. The text buffer is reused by every token, so a caller must copy text it wants to keep
 * before reading on. The syntax settings live in a table apart from the reading state: restart()
 * resets only the reading state and clearSyntax() only the settings.
 */
#include "base/text/Tokenizer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/memory/Memory.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"

namespace os {

namespace {

constexpr std::uint32_t kInitialTextCapacity = 256;
// One entry for each UTF-16 code unit, so a char16_t can index the table without a check.
constexpr std::uint32_t kClassCount = 0x10000;
// Exponents beyond this give infinity or zero anyway; the cap keeps the
// accumulator from overflowing.
constexpr std::int32_t kExponentCap = 100000;

[[noreturn]] void throwInvalidToken() { throw TokenizerFormatException(u"Invalid token"); }

bool isDigit(std::int32_t c) { return c >= '0' && c <= '9'; }

bool isOctal(std::int32_t c) { return c >= '0' && c <= '7'; }

// The value of a hexadecimal digit, -1 for any other character.
std::int32_t hexValue(std::int32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Lexer::Lexer(InputStream& stream) : stream_(&stream) {
    text_ = static_cast<char16_t*>(Memory::allocate(kInitialTextCapacity * sizeof(char16_t)));
    if (!text_) throw std::bad_alloc();
    textCapacity_ = kInitialTextCapacity;
    text_[0] = 0;
    classes_ = static_cast<std::uint16_t*>(Memory::allocate(kClassCount * sizeof(std::uint16_t)));
    if (!classes_) {
        // The destructor does not run when a constructor throws, so the first buffer has to be
        // released by hand here.
        Memory::free(text_);
        throw std::bad_alloc();
    }
    clearSyntax();
    restart();
}

Lexer::~Lexer() {
    Memory::free(text_);
    Memory::free(classes_);
}

// Keeps the syntax and both buffers. Resetting next_ matters: a character read ahead at the old
// position would otherwise become the start of the first new token.
void Lexer::restart() {
    bytesRead_ = 0;
    size_ = stream_->size();
    type_ = 0;
    line_ = 0;
    pushedBack_ = false;
    textLength_ = 0;
    text_[0] = 0;
    next_ = kNotRead;
}

void Lexer::clearSyntax() {
    std::memset(classes_, 0, kClassCount * sizeof(std::uint16_t));
    lineEnds_ = false;
    lineComments_ = false;
    reals_ = false;
}

// Bits are added to those already set, so a character can collect several classes. The clamp keeps
// the index inside the table, and the 32-bit counter lets the loop end even when hi is 0xFFFF.
void Lexer::setClass(std::uint32_t lo, std::uint32_t hi, std::uint16_t bits) {
    if (hi > 0xFFFF) hi = 0xFFFF;
    if (hi < lo) return;
    for (std::uint32_t c = lo; c <= hi; ++c) classes_[c] |= bits;
}

void Lexer::setWordChars(std::uint32_t lo, std::uint32_t hi) { setClass(lo, hi, kWordClass); }
void Lexer::setWordChar(char16_t c) { classes_[c] |= kWordClass; }
void Lexer::setSpaceChars(std::uint32_t lo, std::uint32_t hi) { setClass(lo, hi, kSpaceClass); }
void Lexer::setSpaceChar(char16_t c) { classes_[c] |= kSpaceClass; }
void Lexer::setQuoteChar(char16_t c) { classes_[c] |= kQuoteClass; }
void Lexer::setPlainChar(char16_t c) { classes_[c] = 0; }

void Lexer::enableNumbers() {
    setClass('0', '9', kNumberClass);
    classes_[u'-'] |= kNumberClass;
}

std::int32_t Lexer::readChar() {
    // Reading stops at the size taken by restart(), even if the stream could deliver more.
    if (bytesRead_ >= size_) return -1;
    const std::int32_t lead = stream_->readByte();
    if (lead < 0) return -1;
    ++bytesRead_;
    if (lead < 0x80) return lead;
    std::int32_t extra;
    std::int32_t value;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        throwInvalidToken();
    }
    for (; extra > 0; --extra) {
        // A sequence cut off by the end of the input is as bad as a wrong byte.
        if (bytesRead_ >= size_) throwInvalidToken();
        const std::int32_t b = stream_->readByte();
        if (b < 0) throwInvalidToken();
        // Counted before the check, so bytesRead() includes a byte that is then refused as a
        // continuation.
        ++bytesRead_;
        if ((b & 0xC0) != 0x80) throwInvalidToken();
        // Each continuation byte adds six bits: 0xC3 0xA9 starts with 3, and 3 << 6 | 0x29 gives
        // 0xE9.
        value = (value << 6) | (b & 0x3F);
    }
    return value;
}

// Guards the table against indexes outside it. The end of input has no class, which also stops the
// loops that run while a class matches.
std::uint16_t Lexer::classOf(std::int32_t c) const {
    if (c < 0) return 0;
    if (c >= 0x10000) return kWordClass;
    return classes_[c];
}

void Lexer::appendUnit(char16_t unit) {
    // One unit stays reserved for the closing zero: with a capacity of 256 the buffer holds 255
    // units, and the next one doubles it.
    if (textLength_ + 1 >= textCapacity_) {
        const std::uint32_t capacity = textCapacity_ * 2;
        void* grown = Memory::reallocate(text_, capacity * sizeof(char16_t), false);
        if (!grown) throw std::bad_alloc();
        text_ = static_cast<char16_t*>(grown);
        textCapacity_ = capacity;
    }
    text_[textLength_++] = unit;
    text_[textLength_] = 0;
}

void Lexer::appendChar(std::int32_t c) {
    if (c < 0x10000) {
        appendUnit(static_cast<char16_t>(c));
    } else if (c <= 0x10FFFF) {
        // For U+1F600, v is 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200
        // give 0xDE00.
        const std::int32_t v = c - 0x10000;
        appendUnit(static_cast<char16_t>(0xD800 + (v >> 10)));
        appendUnit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
        // The 4-byte form reaches 21 bits; what lies past U+10FFFF has no
        // UTF-16 form.
        appendUnit(u'\uFFFD');
    }
}

std::int32_t Lexer::lookAhead() {
    // kNotRead differs from the -1 of the end, so an end already seen is returned without touching
    // the stream again.
    if (next_ == kNotRead) next_ = readChar();
    return next_;
}

// type_ is 0 after a restart, when there is no token to give back. The flag holds a single token,
// so a second call before next() changes nothing.
void Lexer::unget() {
    if (type_ != 0) pushedBack_ = true;
}

std::int32_t Lexer::next() {
    // Text and values were not touched since the token was read, so only the type has to be
    // returned.
    if (pushedBack_) {
        pushedBack_ = false;
        return type_;
    }
    textLength_ = 0;
    text_[0] = 0;
    std::int32_t c = lookAhead();
    for (;;) {
        while (c >= 0 && (classOf(c) & kSpaceClass)) {
            // A carriage return takes a directly following line feed with it, so the pair counts
            // as one line. Line breaks are counted only here, which means they must have the white
            // space class.
            if (c == '\r') {
                ++line_;
                c = readChar();
                if (c == '\n') c = readChar();
                if (lineEnds_) {
                    next_ = c;
                    // A lone carriage return gets the same two-unit text as a full pair.
                    appendUnit(u'\r');
                    appendUnit(u'\n');
                    return type_ = kLineEnd;
                }
            } else if (c == '\n') {
                ++line_;
                c = readChar();
                if (lineEnds_) {
                    next_ = c;
                    appendUnit(u'\n');
                    return type_ = kLineEnd;
                }
            } else {
                c = readChar();
            }
        }
        if (c < 0) {
            next_ = -1;
            return type_ = kEnd;
        }
        const std::uint16_t cls = classOf(c);
        if (cls & kNumberClass) return readNumber(c);
        if (cls & kWordClass) {
            do {
                appendChar(c);
                c = readChar();
            } while (c >= 0 && (classOf(c) & (kWordClass | kNumberClass)));
            next_ = c;
            return type_ = kWord;
        }
        if (cls & kQuoteClass) return readQuoted(c);
        if (c == '/' && lineComments_) {
            std::int32_t d = readChar();
            if (d == '/') {
                do {
                    d = readChar();
                } while (d >= 0 && d != '\r' && d != '\n');
                // The line break that ended the comment is not consumed. It goes back through the
                // white space loop, where it is counted and can still become a kLineEnd token.
                c = d;
                continue;
            }
            next_ = d;
            return type_ = '/';
        }
        next_ = readChar();
        // An ordinary character is its own type and leaves the text empty. Its code is never
        // negative, so it cannot be mistaken for one of the named types.
        return type_ = c;
    }
}

std::int32_t Lexer::readNumber(std::int32_t c) {
    bool negative = false;
    if (c == '-') {
        const std::int32_t d = readChar();
        // A minus without a digit behind it is an ordinary character, and the character after it
        // is kept for the next token.
        if (!isDigit(d)) {
            next_ = d;
            return type_ = '-';
        }
        negative = true;
        c = d;
    }
    if (!isDigit(c)) {
        // Only '0'..'9' and '-' get the number class, but an owner may have
        // given it elsewhere by hand: such a character stands for itself.
        next_ = readChar();
        return type_ = c;
    }

    // Unsigned, so long numbers wrap at 32 bits instead of overflowing: 0xffffffff ends up as -1.
    std::uint32_t value = 0;
    // A leading zero adds nothing to the value, so "007" simply goes on in the decimal loop and
    // gives 7; there is no octal form.
    if (c == '0') {
        c = readChar();
        if (c == 'x') {
            // Hexadecimal takes no sign.
            for (;;) {
                c = readChar();
                const std::int32_t h = hexValue(c);
                if (h < 0) break;
                value = value * 16 + static_cast<std::uint32_t>(h);
            }
            intValue_ = static_cast<std::int32_t>(value);
            next_ = c;
            return type_ = kInteger;
        }
    }
    while (isDigit(c)) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        c = readChar();
    }
    if (!reals_ || c != '.') {
        // Negated as unsigned, because 2147483648 has no positive 32-bit signed form while
        // -2147483648 does.
        intValue_ = static_cast<std::int32_t>(negative ? 0u - value : value);
        next_ = c;
        return type_ = kInteger;
    }

    double fraction = 0;
    double scale = 0.1;
    c = readChar();
    while (isDigit(c)) {
        fraction += (c - '0') * scale;
        scale *= 0.1;
        c = readChar();
    }
    bool hasExponent = false;
    bool negativeExponent = false;
    std::int32_t exponent = 0;
    if (c == 'e') {
        hasExponent = true;
        c = readChar();
        if (c == '+' || c == '-') {
            negativeExponent = c == '-';
            c = readChar();
        }
        while (isDigit(c)) {
            exponent = exponent * 10 + (c - '0');
            // Applied after each digit, so the largest intermediate value is 100000 * 10 + 9, well
            // within 32 bits.
            if (exponent > kExponentCap) exponent = kExponentCap;
            c = readChar();
        }
    }
    double real = static_cast<double>(static_cast<std::int32_t>(value)) + fraction;
    // The sign comes after the fraction is added: -2.5 is -(2 + 0.5), not -2 + 0.5.
    if (negative) real = -real;
    if (hasExponent) real *= std::pow(10.0, negativeExponent ? -exponent : exponent);
    realValue_ = real;
    next_ = c;
    return type_ = kReal;
}

std::int32_t Lexer::readEscape(std::int32_t& c) {
    // c is the character after the backslash; on return it is the first
    // character after the escape.  Returns the escaped unit, or -1 when the
    // input ended.
    const std::int32_t e = c;
    switch (e) {
    case 'a':
        c = readChar();
        return 7;
    case 'b':
        c = readChar();
        return 8;
    case 'f':
        c = readChar();
        return 12;
    case 'n':
        c = readChar();
        return 10;
    case 'r':
        c = readChar();
        return 13;
    case 't':
        c = readChar();
        return 9;
    case 'v':
        c = readChar();
        return 11;
    case 'x':
    case 'u': {
        std::int32_t v = 0;
        // Both forms take exactly four digits. The closing quote of a shorter escape is read as a
        // digit and makes it throw.
        for (int i = 0; i < 4; ++i) {
            const std::int32_t h = hexValue(readChar());
            if (h < 0) throw TokenizerFormatException(u"Wrong char hex format.");
            v = v * 16 + h;
        }
        c = readChar();
        return v;
    }
    default:
        break;
    }
    if (isOctal(e)) {
        std::int32_t v = e - '0';
        c = readChar();
        if (isOctal(c)) {
            v = v * 8 + (c - '0');
            c = readChar();
            // A third digit is taken only after a first digit up to 3, which keeps the value at or
            // below 0377, or 255.
            if (e <= '3' && isOctal(c)) {
                v = v * 8 + (c - '0');
                c = readChar();
            }
        }
        return v;
    }
    // Any other character stands for itself, which is how an escaped quote or backslash gets into
    // the text.
    if (e >= 0) c = readChar();
    return e;
}

std::int32_t Lexer::readQuoted(std::int32_t quote) {
    std::int32_t c = readChar();
    while (c >= 0 && c != quote) {
        if (c == '\\') {
            c = readChar();
            const std::int32_t unit = readEscape(c);
            if (unit < 0) break;
            appendChar(unit);
            // readEscape has already put the following character in c; reading here would lose it.
            continue;
        }
        appendChar(c);
        c = readChar();
    }
    // A text cut off by the end of input is returned as it stands, without an error.
    if (c == quote) c = readChar();
    next_ = c;
    return type_ = kQuoted;
}

// Starts with the character kept by the last token, so nothing between that token and the
// delimiter is lost. A pushed-back token is dropped, and neither classes nor escapes apply.
std::int32_t Lexer::readUntil(char32_t delimiter) {
    pushedBack_ = false;
    textLength_ = 0;
    text_[0] = 0;
    std::int32_t c = lookAhead();
    while (c >= 0 && static_cast<char32_t>(c) != delimiter) {
        appendChar(c);
        c = readChar();
    }
    type_ = kQuoted;
    if (c < 0) {
        next_ = -1;
        return -1;
    }
    next_ = readChar();
    return next_;
}

}  // namespace os
