// A tokenizer of UTF-8 byte streams: words, integers, reals, quoted texts,
// line ends and single characters.  What counts as white space, word, number
// or quote is set per UTF-16 code unit by the owner, so one tokenizer serves
// the XML reader, the expression calculator, the voice rule files and JSON.
//
// A character with several classes is taken as white space first, then as a
// number start, then as a word character, then as a quote.  Characters above
// U+FFFF are word characters; the token text holds them as surrogate pairs.
//
// Malformed UTF-8 and bad hexadecimal escapes throw
// os::TokenizerFormatException.
#pragma once

#include <cstdint>

namespace os {

class InputStream;

class Lexer {
public:
    // Token types; any other value is a single ordinary character.
    static constexpr std::int32_t kEnd = -1;
    static constexpr std::int32_t kLineEnd = -2;
    static constexpr std::int32_t kInteger = -3;
    static constexpr std::int32_t kReal = -4;
    static constexpr std::int32_t kWord = -5;
    static constexpr std::int32_t kQuoted = -6;

    // Class bits.
    static constexpr std::uint16_t kSpaceClass = 1;
    static constexpr std::uint16_t kNumberClass = 2;
    static constexpr std::uint16_t kWordClass = 4;
    static constexpr std::uint16_t kQuoteClass = 8;

    // The stream is not owned; its size is taken at every restart.
    explicit Lexer(InputStream& stream);
    ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // Starts over on the stream, which the caller has positioned.
    void restart();

    // Every class cleared; line ends not significant, "//" comments and reals
    // off.
    void clearSyntax();
    // Ranges: hi above 0xFFFF is taken as 0xFFFF; nothing when hi < lo.
    void setWordChars(std::uint32_t lo, std::uint32_t hi);
    void setWordChar(char16_t c);
    void setSpaceChars(std::uint32_t lo, std::uint32_t hi);
    void setSpaceChar(char16_t c);
    void setQuoteChar(char16_t c);
    // Makes c an ordinary character.
    void setPlainChar(char16_t c);
    // '0'..'9' and '-' start numbers.
    void enableNumbers();
    void setLineEndTokens(bool on) { lineEnds_ = on; }
    void setLineComments(bool on) { lineComments_ = on; }
    // Numbers may carry a fraction and, after it, an exponent.
    void setReals(bool on) { reals_ = on; }
    std::uint16_t charClass(char16_t c) const { return classes_[c]; }

    // Reads the next token and returns its type.
    std::int32_t next();
    // The next call of next() returns the current token again.
    void unget();
    // The text becomes every character up to the delimiter, which is
    // consumed; the type becomes kQuoted.  Returns the character after the
    // delimiter, or -1 when the input ended first (the text then holds the
    // rest of the input).
    std::int32_t readUntil(char32_t delimiter);
    // The next character of the stream, -1 at its end.  Accepts the 2-, 3-
    // and 4-byte forms with any payload; other bytes throw "Invalid token".
    std::int32_t readChar();

    std::int32_t type() const { return type_; }
    std::int32_t intValue() const { return intValue_; }
    double realValue() const { return realValue_; }
    // Always terminated by a zero unit.
    const char16_t* text() const { return text_; }
    std::uint32_t textLength() const { return textLength_; }
    // Line ends skipped as white space so far.
    std::int32_t lineNumber() const { return line_; }
    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    static constexpr std::int32_t kNotRead = -2;

    std::uint16_t classOf(std::int32_t c) const;
    void appendChar(std::int32_t c);
    void appendUnit(char16_t unit);
    std::int32_t lookAhead();
    std::int32_t readNumber(std::int32_t c);
    std::int32_t readQuoted(std::int32_t quote);
    std::int32_t readEscape(std::int32_t& c);
    void setClass(std::uint32_t lo, std::uint32_t hi, std::uint16_t bits);

    std::int32_t intValue_ = 0;
    double realValue_ = 0;
    char16_t* text_ = nullptr;
    std::int32_t type_ = 0;
    bool lineEnds_ = false;
    bool lineComments_ = false;
    bool pushedBack_ = false;
    bool reals_ = false;
    std::uint16_t* classes_ = nullptr;
    std::int32_t next_ = kNotRead;
    std::int32_t line_ = 0;
    InputStream* stream_;
    std::uint64_t size_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::uint32_t textLength_ = 0;
    std::uint32_t textCapacity_ = 0;
};

}  // namespace os
