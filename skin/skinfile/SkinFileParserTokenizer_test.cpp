/*
 * Drives the tokenizer over short in-memory inputs and checks token kinds, texts, line counts and
 * error messages. For the token table a loop scans to the end of file and joins the results into
 * one line of text, with a letter for the kind and escapes for what is not printable ASCII. The
 * other tests call scan and peek by hand where they look at the state between calls. Errors are
 * compared by message, which carries the count of line ends consumed.
 */
#include "skin/skinfile/SkinFileParserTokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/streams/MemoryStreams.h"
#include "skin/skinfile/SkinFileParserExceptions.h"

namespace skin {
namespace {

using Tokenizer = SkinFileParserTokenizer;

std::string utf8(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = *text.charAt(i);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            // The escape takes 7 bytes: two characters, four digits and the ending zero.
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

std::string render(const Tokenizer& t) {
    switch (t.kind()) {
    case Tokenizer::kEof:
        return "EOF";
    case Tokenizer::kEol:
        return "EOL";
    case Tokenizer::kDecimal:
        return "D:" + utf8(t.tokenText());
    case Tokenizer::kHex:
        return "H:" + utf8(t.tokenText());
    case Tokenizer::kFloat:
        return "F:" + utf8(t.tokenText());
    case Tokenizer::kWord:
        return "W:" + utf8(t.tokenText());
    // A single character is shown by its code, so { gives C:123. kNothing has no case of its own
    // and would appear as C:0, which no row expects.
    default:
        return "C:" + std::to_string(t.kind());
    }
}

// Every token up to and including the first EOF, separated by blanks.
std::string tokens(const std::string& input) {
    // The stream gets a pointer and a length and the tokenizer does not own the stream, so both
    // input and stream are declared to outlive t.
    os::CMemoryInputStream stream(input.data(), static_cast<std::uint32_t>(input.size()));
    Tokenizer t(stream);
    std::string out;
    // The bound ends the loop if end of file never comes; the text then lacks its EOF and the
    // comparison fails. A row may hold at most 64 tokens, EOF included.
    for (int i = 0; i < 64; ++i) {
        t.scan();
        if (!out.empty()) out += ' ';
        out += render(t);
        if (t.kind() == Tokenizer::kEof) break;
    }
    return out;
}

struct TokenCase {
    const char* input;
    const char* expected;
};

TEST(SkinFileParserTokenizer, TokenTable) {
    // Several rows fix the limits. Numbers wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1,
    // 0x100000000 gives 0. A minus sign or a capital X prevents a hex number, so -0x10 is 0 and
    // the word x10. U+1F600 keeps its low 16 bits, F600. A byte order mark is dropped at the start
    // of the input but forms a word later on.
    const TokenCase cases[] = {
        {"", "EOF"},
        {"abc-12_x", "W:abc-12_x EOF"},
        {"12abc", "D:12 W:abc EOF"},
        {"- x", "C:45 W:x EOF"},
        {"a-b -b", "W:a-b C:45 W:b EOF"},
        {"0x1F 0xff", "H:0x1F H:0xFF EOF"},
        {"0X1F", "D:0 W:X1F EOF"},
        {"0x", "H:0x0 EOF"},
        {"0xg", "H:0x0 W:g EOF"},
        {"3.25", "F:3.25 EOF"},
        {"-0.5", "F:-0.5 EOF"},
        {".5", "C:46 D:5 EOF"},
        {"7.", "F:7 EOF"},
        {"-0x10", "D:0 W:x10 EOF"},
        {"-12 007", "D:-12 D:7 EOF"},
        {"-2147483648", "D:-2147483648 EOF"},
        {"4294967297", "D:1 EOF"},
        {"0x100000000 0xFFFFFFFF", "H:0x0 H:0xFFFFFFFF EOF"},
        {"{a,b}/=", "C:123 W:a C:44 W:b C:125 C:47 C:61 EOF"},
        {" \t a\t", "W:a EOF"},
        {"a # note\r\nb", "W:a EOL W:b EOF"},
        {"#only a comment", "EOF"},
        {"a\rb\nc\r\nd\n\re", "W:a EOL W:b EOL W:c EOL W:d EOL EOL W:e EOF"},
        {"\xC3\xA9", "C:233 EOF"},
        {"\xD0\x96x", "W:\\u0416x EOF"},
        {"\xF0\x9F\x98\x80", "W:\\uF600 EOF"},
        {"\xEF\xBB\xBFOrvalis Skin", "W:Orvalis W:Skin EOF"},
        {"a \xEF\xBB\xBF", "W:a W:\\uFEFF EOF"},
    };
    for (const TokenCase& c : cases) EXPECT_EQ(tokens(c.input), c.expected) << '"' << c.input << '"';
}

TEST(SkinFileParserTokenizer, CountsLineEndsAndRepeatsEofAtTheEnd) {
    // CR LF ends one line, the lone CR another, and LF followed by CR two more: 1 + 1 + 2 = 4. The
    // comment yields no token, but the line end after it does.
    const std::string input = "a # note\r\nb\rc\n\rd";
    os::CMemoryInputStream stream(input.data(), static_cast<std::uint32_t>(input.size()));
    Tokenizer t(stream);
    EXPECT_EQ(t.kind(), Tokenizer::kNothing);
    EXPECT_EQ(t.scan(), Tokenizer::kWord);
    EXPECT_EQ(t.scan(), Tokenizer::kEol);
    EXPECT_EQ(t.lineCount(), 1u);
    EXPECT_EQ(t.scan(), Tokenizer::kWord);
    EXPECT_EQ(t.scan(), Tokenizer::kEol);
    EXPECT_EQ(t.scan(), Tokenizer::kWord);
    EXPECT_EQ(t.scan(), Tokenizer::kEol);
    EXPECT_EQ(t.scan(), Tokenizer::kEol);  // LF then CR: two line ends
    EXPECT_EQ(t.lineCount(), 4u);
    EXPECT_EQ(t.scan(), Tokenizer::kWord);
    EXPECT_EQ(std::u16string(t.word()), u"d");
    // Scanning past the end goes on giving end of file and adds nothing to the line count.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.scan(), Tokenizer::kEof);
    EXPECT_EQ(t.lineCount(), 4u);
}

TEST(SkinFileParserTokenizer, PeekKeepsTheTokenForTheNextScan) {
    const std::string input = "first 12 second";
    os::CMemoryInputStream stream(input.data(), static_cast<std::uint32_t>(input.size()));
    Tokenizer t(stream);
    EXPECT_EQ(t.peek(), Tokenizer::kWord);
    EXPECT_EQ(t.peek(), Tokenizer::kWord);  // the second peek scans nothing
    EXPECT_EQ(t.scan(), Tokenizer::kWord);
    EXPECT_EQ(std::u16string(t.word()), u"first");
    EXPECT_EQ(t.peek(), Tokenizer::kDecimal);
    // After a peek the getters already show the pending token; the scan that takes it leaves the
    // value as it is.
    EXPECT_EQ(t.intValue(), 12);
    EXPECT_EQ(t.scan(), Tokenizer::kDecimal);
    EXPECT_EQ(t.intValue(), 12);
    EXPECT_EQ(t.scan(), Tokenizer::kWord);
    EXPECT_EQ(std::u16string(t.word()), u"second");
}

TEST(SkinFileParserTokenizer, LongWordsGrowTheBufferUpToTheCap) {
    const std::string longWord(300, 'w');
    EXPECT_EQ(tokens(longWord + " x"), "W:" + longWord + " W:x EOF");

    // A word exactly at the cap must pass; the input after it has one letter more, 65537, and must
    // be refused.
    const std::string largest(Tokenizer::kMaxWordLength, 'w');
    os::CMemoryInputStream fits(largest.data(), static_cast<std::uint32_t>(largest.size()));
    Tokenizer accepted(fits);
    EXPECT_EQ(accepted.scan(), Tokenizer::kWord);
    EXPECT_EQ(accepted.wordLength(), Tokenizer::kMaxWordLength);

    const std::string tooLong = "a\n" + largest + "w";
    os::CMemoryInputStream stream(tooLong.data(), static_cast<std::uint32_t>(tooLong.size()));
    Tokenizer refused(stream);
    // These two scans take the a and the line end, which brings the line count to 1 before the
    // long word starts.
    refused.scan();
    refused.scan();
    try {
        refused.scan();
        FAIL() << "a word past the cap was accepted";
    } catch (const SkinFileParserTokenizerException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"Tokenizer problem: bad symbol at line 1");
    }
}

struct BadCase {
    const char* input;
    const char16_t* message;
};

TEST(SkinFileParserTokenizer, BadUtf8NamesTheLineEndsConsumed) {
    // The rows cover a continuation byte without a lead byte, the lead bytes F8 and FF, sequences
    // cut off by the end of input, a lead byte followed by a plain letter, and a bad sequence
    // inside a comment, whose bytes are decoded too.
    const BadCase cases[] = {
        {"\x80", u"Tokenizer problem: bad symbol at line 0"},
        {"a\nb\n\x80", u"Tokenizer problem: bad symbol at line 2"},
        {"\xF8\x80\x80\x80\x80", u"Tokenizer problem: bad symbol at line 0"},
        {"\xFF", u"Tokenizer problem: bad symbol at line 0"},
        {"ab\xC3", u"Tokenizer problem: bad symbol at line 0"},
        {"\xE2\x82", u"Tokenizer problem: bad symbol at line 0"},
        {"\xC3\x41", u"Tokenizer problem: bad symbol at line 0"},
        {"a\r\n# note \xE0\x80", u"Tokenizer problem: bad symbol at line 1"},
    };
    for (const BadCase& c : cases) {
        const std::string input = c.input;
        os::CMemoryInputStream stream(input.data(), static_cast<std::uint32_t>(input.size()));
        Tokenizer t(stream);
        try {
            // Valid tokens before the bad byte come out first; the longest row needs five scans to
            // reach it.
            for (int i = 0; i < 16; ++i) {
                if (t.scan() == Tokenizer::kEof) break;
            }
            ADD_FAILURE() << "no error for \"" << c.input << '"';
        } catch (const SkinFileParserFormatException& e) {
            // The handler catches the base type, and the cast checks that the object thrown still
            // has the tokenizer's own type.
            EXPECT_NE(dynamic_cast<const SkinFileParserTokenizerException*>(&e), nullptr);
            EXPECT_EQ(std::u16string(e.message()), c.message) << '"' << c.input << '"';
        }
    }
}

TEST(SkinFileParserTokenizer, KindNamesAndTokenTexts) {
    const std::pair<std::int32_t, const char16_t*> names[] = {
        {Tokenizer::kNothing, u"nothing"},
        {Tokenizer::kEof, u"EOF"},
        {Tokenizer::kEol, u"EOL"},
        {Tokenizer::kDecimal, u"decimal"},
        {Tokenizer::kHex, u"hex"},
        {Tokenizer::kFloat, u"float"},
        {Tokenizer::kWord, u"word"},
        {'{', u"{"},
        {'/', u"/"},
    };
    for (const auto& [kind, name] : names) EXPECT_EQ(std::u16string(Tokenizer::kindName(kind).c_str()), name);

    const std::string input = "\n";
    os::CMemoryInputStream stream(input.data(), 1);
    Tokenizer t(stream);
    // Kinds with no text of their own are shown in angle brackets, and this already holds before
    // the first scan.
    EXPECT_EQ(std::u16string(t.tokenText().c_str()), u"<nothing>");
    t.scan();
    EXPECT_EQ(std::u16string(t.tokenText().c_str()), u"<EOL>");
    t.scan();
    EXPECT_EQ(std::u16string(t.tokenText().c_str()), u"<EOF>");
}

}  // namespace
}  // namespace skin
