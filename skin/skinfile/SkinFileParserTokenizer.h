// Turns the UTF-8 bytes of a skin file into tokens: end of file, end of line,
// decimal, hexadecimal and floating-point numbers, words and single
// characters.  It knows nothing of the grammar; it counts lines so that every
// message of the parser can name one.
#pragma once

#include <cstdint>
#include <memory>

#include "base/system/Exception.h"
#include "base/text/String.h"
#include "skin/skinfile/SkinFileParserExceptions.h"

namespace os {
class InputStream;
}

namespace skin {

class SkinFileParserTokenizer {
public:
    using Exception = SkinFileParserTokenizerException;

    // Token kinds; any other kind is a single character and its code.
    static constexpr std::int32_t kNothing = 0;
    static constexpr std::int32_t kEof = 1;
    static constexpr std::int32_t kEol = 2;
    static constexpr std::int32_t kDecimal = 3;
    static constexpr std::int32_t kHex = 4;
    static constexpr std::int32_t kFloat = 5;
    static constexpr std::int32_t kWord = 6;

    // A word longer than this is refused as a bad symbol: a file of one huge
    // word must not make the word buffer take all memory.
    static constexpr std::uint32_t kMaxWordLength = 65536;

    // The stream is not owned and nothing is read yet.
    explicit SkinFileParserTokenizer(os::InputStream& stream);
    ~SkinFileParserTokenizer();
    SkinFileParserTokenizer(const SkinFileParserTokenizer&) = delete;
    SkinFileParserTokenizer& operator=(const SkinFileParserTokenizer&) = delete;

    // The next token (or the one peek left pending); its kind.
    std::int32_t scan();
    // The next token without taking it; repeated peeks scan once.
    std::int32_t peek();

    std::int32_t kind() const { return kind_; }
    std::int32_t intValue() const { return intValue_; }
    double floatValue() const { return floatValue_; }
    const char16_t* word() const { return word_.get(); }
    std::uint32_t wordLength() const { return wordLength_; }
    // Line ends consumed so far (messages add 1).
    std::uint32_t lineCount() const { return lineCount_; }

    // "nothing", "EOF", "EOL", "decimal", "hex", "float", "word", else the character.
    static os::String kindName(std::int32_t kind);
    // How the current token is shown in messages.
    os::String tokenText() const;

private:
    void reset();
    void fillClassTable();
    std::uint8_t classOf(std::int32_t c) const;
    std::int32_t readByteCounted();
    std::int32_t readChar();
    std::int32_t scanToken();
    std::int32_t scanNumber(std::int32_t c);
    std::int32_t scanWord(std::int32_t c);
    void appendWordChar(std::int32_t c);
    [[noreturn]] void badSymbol() const;

    std::int32_t kind_ = kNothing;
    std::int32_t intValue_ = 0;
    double floatValue_ = 0.0;
    std::unique_ptr<char16_t[]> word_;
    std::uint32_t wordLength_ = 0;
    std::uint32_t wordCapacity_ = 0;
    std::uint8_t floatsAllowed_ = 0;
    std::uint8_t peeked_ = 0;
    std::uint8_t classes_[256] = {};
    std::int32_t lookahead_ = -1;
    std::uint32_t lineCount_ = 0;
    os::InputStream* stream_;
    std::uint32_t streamSize_ = 0;
    std::uint32_t consumed_ = 0;
};

}  // namespace skin
