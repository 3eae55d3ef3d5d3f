/*
 * Splits a UTF-8 stream into numbers, words, line ends and single symbols, for a caller that pulls
 * one token at a time. Bytes are decoded to characters, a class table picks the scanner by the
 * token's first character, and the scanner leaves the value in a member and returns the kind. Each
 * scanner reads one character past its token and parks it in lookahead_, where the next scan
 * starts. Peeking scans ahead and holds the token for the next scan call, so the members then
 * already describe the peeked token.
 */
#include "skin/skinfile/SkinFileParserTokenizer.h"

#include <new>

#include "base/streams/Stream.h"

namespace skin {

namespace {
constexpr std::uint8_t kBlank = 1;
constexpr std::uint8_t kNumberStart = 2;
constexpr std::uint8_t kWordChar = 4;
constexpr std::uint8_t kComment = 8;
constexpr std::uint32_t kInitialWordCapacity = 256;
constexpr std::int32_t kByteOrderMark = 0xFEFF;

// False for the -1 that marks the end of input, so digit loops stop there without a test of their
// own; hexDigit behaves alike.
bool isDigit(std::int32_t c) { return c >= '0' && c <= '9'; }

int hexDigit(std::int32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

SkinFileParserTokenizer::SkinFileParserTokenizer(os::InputStream& stream) : stream_(&stream) {
    wordCapacity_ = kInitialWordCapacity;
    word_.reset(new char16_t[wordCapacity_]);
    // Has to come before fillClassTable, because it clears the class table and floatsAllowed_, and
    // after word_ is allocated, because it writes the terminator.
    reset();
    fillClassTable();
}

SkinFileParserTokenizer::~SkinFileParserTokenizer() = default;

void SkinFileParserTokenizer::reset() {
    consumed_ = 0;
    streamSize_ = static_cast<std::uint32_t>(stream_->size());
    // kNothing tells scanToken that lookahead_ holds no character yet.
    kind_ = kNothing;
    peeked_ = 0;
    lineCount_ = 0;
    wordLength_ = 0;
    word_[0] = 0;
    floatsAllowed_ = 0;
    for (std::uint8_t& c : classes_) c = 0;
}

void SkinFileParserTokenizer::fillClassTable() {
    for (char c : {' ', '\t', '\r', '\n'}) classes_[static_cast<std::uint8_t>(c)] |= kBlank;
    // Digits and the minus sign carry both classes: they start a number, yet may also stand inside
    // a word, as in "a-1".
    for (int c = '0'; c <= '9'; ++c) classes_[c] |= kNumberStart | kWordChar;
    classes_[int{'-'}] |= kNumberStart | kWordChar;
    for (int c = 'A'; c <= 'Z'; ++c) classes_[c] |= kWordChar;
    for (int c = 'a'; c <= 'z'; ++c) classes_[c] |= kWordChar;
    classes_[int{'_'}] |= kWordChar;
    classes_[int{'#'}] |= kComment;
    floatsAllowed_ = 1;
}

std::uint8_t SkinFileParserTokenizer::classOf(std::int32_t c) const {
    if (c < 0) return 0;
    // Characters beyond the table count as letters, so names may be written in other scripts.
    if (c >= 256) return kWordChar;
    return classes_[c];
}

void SkinFileParserTokenizer::badSymbol() const {
    throw Exception(os::String::format(u"Tokenizer problem: bad symbol at line %llu",
                                       static_cast<std::uint64_t>(lineCount_)));
}

std::int32_t SkinFileParserTokenizer::readByteCounted() {
    // Reading stops at the size the stream gave at reset, and consumed_ counts only bytes really
    // delivered.
    if (consumed_ >= streamSize_) return -1;
    const std::int32_t b = stream_->readByte();
    if (b >= 0) ++consumed_;
    return b;
}

// Decodes one character, or returns -1 at the end of input. The lead byte gives the number of
// continuation bytes and the top bits, and each further byte adds six bits: C3 A9 gives 3, then (3
// << 6) | 0x29 = 0xE9.
std::int32_t SkinFileParserTokenizer::readChar() {
    const bool atStart = consumed_ == 0;
    if (consumed_ >= streamSize_) return -1;
    const std::int32_t lead = readByteCounted();
    if (lead < 0) return -1;
    if (lead < 0x80) return lead;
    int more;
    std::int32_t c;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        c = lead & 0x07;
    } else {
        badSymbol();
    }
    for (int i = 0; i < more; ++i) {
        const std::int32_t next = readByteCounted();
        // Input that ends inside a character is an error here, not a normal end of file.
        if (next < 0 || (next & 0xC0) != 0x80) badSymbol();
        c = (c << 6) | (next & 0x3F);
    }
    // A byte-order mark that an editor put in front of the file is no part of the text.
    if (atStart && c == kByteOrderMark) return readChar();
    return c;
}

void SkinFileParserTokenizer::appendWordChar(std::int32_t c) {
    if (wordLength_ >= kMaxWordLength) badSymbol();
    // Needs room for the character and the terminator. With a capacity of 256 the buffer doubles
    // when the 256th character arrives: 255 + 2 > 256.
    if (wordLength_ + 2 > wordCapacity_) {
        const std::uint32_t capacity = wordCapacity_ * 2;
        std::unique_ptr<char16_t[]> grown(new char16_t[capacity]);
        for (std::uint32_t i = 0; i < wordLength_; ++i) grown[i] = word_[i];
        word_ = std::move(grown);
        wordCapacity_ = capacity;
    }
    word_[wordLength_++] = static_cast<char16_t>(c & 0xFFFF);
    word_[wordLength_] = 0;
}

std::int32_t SkinFileParserTokenizer::scan() {
    if (peeked_) {
        // Hands out the token that peek has already scanned, with its value still in the members.
        peeked_ = 0;
        return kind_;
    }
    kind_ = scanToken();
    return kind_;
}

std::int32_t SkinFileParserTokenizer::peek() {
    if (!peeked_) {
        // Replaces the text and value of the token before it, so a caller must take those before
        // peeking.
        kind_ = scanToken();
        peeked_ = 1;
    }
    return kind_;
}

std::int32_t SkinFileParserTokenizer::scanToken() {
    wordLength_ = 0;
    word_[0] = 0;
    std::int32_t c;
    // Only the first token reads its own first character; later ones find it in lookahead_. After
    // the end of input that is -1, so further calls keep returning kEof.
    if (kind_ == kNothing) {
        c = readChar();
        if (c < 0) {
            lookahead_ = -1;
            return kEof;
        }
    } else {
        c = lookahead_;
    }
    for (;;) {
        for (;;) {
            if (c < 0) {
                lookahead_ = -1;
                return kEof;
            }
            if (c == ' ' || c == '\t') {
                c = readChar();
                continue;
            }
            if (c == '\r') {
                // Counted before the next token is scanned, so lineCount_ already includes this
                // line end when kEol is returned. "\r\n", a lone "\r" and a lone "\n" each make
                // one.
                ++lineCount_;
                c = readChar();
                if (c == '\n') c = readChar();
                lookahead_ = c;
                return kEol;
            }
            if (c == '\n') {
                ++lineCount_;
                lookahead_ = readChar();
                return kEol;
            }
            break;
        }
        const std::uint8_t cls = classOf(c);
        // Must be tested before kWordChar, as digits carry both bits and would otherwise be
        // scanned as words.
        if (cls & kNumberStart) return scanNumber(c);
        if (cls & kWordChar) return scanWord(c);
        if (cls & kComment) {
            // Stops in front of the line break, so a line with a comment still yields its kEol.
            do {
                c = readChar();
            } while (c >= 0 && c != '\r' && c != '\n');
            continue;
        }
        // A symbol with no class is its own kind, the character code, so the named kinds must stay
        // clear of such codes.
        lookahead_ = readChar();
        return c;
    }
}

std::int32_t SkinFileParserTokenizer::scanNumber(std::int32_t c) {
    bool negative = false;
    if (c == '-') {
        const std::int32_t next = readChar();
        // A minus with no digit behind it is returned as a symbol, and the character read after it
        // becomes the lookahead.
        if (!isDigit(next)) {
            lookahead_ = next;
            return '-';
        }
        negative = true;
        c = next;
    }
    // Unsigned arithmetic: values wrap in 32 bits as the file format allows.
    std::uint32_t value = 0;
    // A leading zero is consumed here in any case; without an "x" the digit loop below carries on,
    // so "007" gives 7.
    if (c == '0' && !negative) {
        c = readChar();
        if (c == 'x') {
            c = readChar();
            for (int d = hexDigit(c); d >= 0; d = hexDigit(c)) {
                value = value * 16u + static_cast<std::uint32_t>(d);
                c = readChar();
            }
            lookahead_ = c;
            // The 32 bits are kept as they are, so 0xFFFFFFFF is stored as -1.
            intValue_ = static_cast<std::int32_t>(value);
            return kHex;
        }
    }
    while (isDigit(c)) {
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
        c = readChar();
    }
    // The digits before the point are already in value, so "-1.25" adds 2 * 0.1 and 5 * 0.01 to 1
    // and negates the sum last. No digit is required after the point: "3." is 3.0.
    if (floatsAllowed_ && c == '.') {
        double fraction = 0.0;
        double step = 0.1;
        c = readChar();
        while (isDigit(c)) {
            fraction += (c - '0') * step;
            step *= 0.1;
            c = readChar();
        }
        double result = static_cast<double>(value) + fraction;
        if (negative) result = -result;
        floatValue_ = result;
        lookahead_ = c;
        return kFloat;
    }
    // Negating while unsigned keeps the wrap well defined: "-5" becomes 4294967291, which is
    // stored as -5.
    intValue_ = static_cast<std::int32_t>(negative ? 0u - value : value);
    lookahead_ = c;
    return kDecimal;
}

std::int32_t SkinFileParserTokenizer::scanWord(std::int32_t c) {
    while (c >= 0 && (classOf(c) & (kNumberStart | kWordChar))) {
        appendWordChar(c);
        c = readChar();
    }
    lookahead_ = c;
    return kWord;
}

os::String SkinFileParserTokenizer::kindName(std::int32_t kind) {
    switch (kind) {
    case kNothing:
        return os::String(u"nothing");
    case kEof:
        return os::String(u"EOF");
    case kEol:
        return os::String(u"EOL");
    case kDecimal:
        return os::String(u"decimal");
    case kHex:
        return os::String(u"hex");
    case kFloat:
        return os::String(u"float");
    case kWord:
        return os::String(u"word");
    default:
        // Symbol kinds are character codes, so the kind itself can be printed.
        return os::String::format(u"%c", kind);
    }
}

// Describes the current token from the member its kind filled; the other value members may still
// hold those of earlier tokens.
os::String SkinFileParserTokenizer::tokenText() const {
    switch (kind_) {
    case kNothing:
        return os::String(u"<nothing>");
    case kEof:
        return os::String(u"<EOF>");
    case kEol:
        return os::String(u"<EOL>");
    case kDecimal:
        return os::String::format(u"%d", intValue_);
    case kHex:
        return os::String::format(u"0x%X", intValue_);
    case kFloat:
        return os::String::format(u"%g", floatValue_);
    case kWord:
        return os::String(word_.get(), wordLength_);
    default:
        return os::String::format(u"%c", kind_);
    }
}

}  // namespace skin
