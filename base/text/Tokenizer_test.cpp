/*
 * Checks the lexer by turning its tokens into short strings and comparing whole lists of them.
 * Most tests pass a table of inputs to checkCases, which builds a new lexer for every input, so no
 * state leaks from one case to the next. The tests that look at line numbers, byte counts,
 * pushback or restart keep a Lexed object of their own and call the lexer directly. The syntax
 * comes from a setup function, and the larger setups build on basicSyntax.
 */
#include "base/text/Tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"

namespace os {

namespace {

using Setup = std::function<void(os::Lexer&)>;

// A lexer over bytes it keeps alive.
struct Lexed {
    // The members must stay declared in this order, since that is the order they are built in: the
    // stream reads from the bytes and the lexer takes the size of the stream in its constructor.
    // The setup may run last because classes matter only once tokens are read.
    explicit Lexed(std::string b, const Setup& setup = nullptr)
        : bytes(std::move(b)), input(bytes.data(), static_cast<std::uint32_t>(bytes.size())), lexer(input) {
        if (setup) setup(lexer);
    }
    std::string bytes;
    os::CMemoryInputStream input;
    os::Lexer lexer;
};

std::string printable(const char16_t* text, std::uint32_t length) {
    std::string out;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        // The backslash is escaped too, so a real backslash in a token cannot be confused with the
        // start of an escape written here.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // Six characters and the closing zero fit: a char16_t never needs more than four
            // hexadecimal digits.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// One token as a short text: "I:12", "R:1.25", "W:abc", "Q:text", "L:\u000d\u000a",
// "E", or "C:" and the character.
std::string describe(const os::Lexer& lexer, std::int32_t type) {
    char buffer[64];
    switch (type) {
    case os::Lexer::kEnd:
        return "E";
    case os::Lexer::kLineEnd:
        return "L:" + printable(lexer.text(), lexer.textLength());
    case os::Lexer::kInteger:
        return "I:" + std::to_string(lexer.intValue());
    case os::Lexer::kReal:
        // Ten significant digits hide the small rounding errors that come from adding up a
        // fraction digit by digit.
        std::snprintf(buffer, sizeof buffer, "R:%.10g", lexer.realValue());
        return buffer;
    case os::Lexer::kWord:
        return "W:" + printable(lexer.text(), lexer.textLength());
    case os::Lexer::kQuoted:
        return "Q:" + printable(lexer.text(), lexer.textLength());
    default: {
        // The cast loses nothing, since characters above U+FFFF are words and do not arrive here
        // as single characters.
        const char16_t c = static_cast<char16_t>(type);
        return "C:" + printable(&c, 1);
    }
    }
}

std::vector<std::string> tokens(os::Lexer& lexer) {
    std::vector<std::string> out;
    // Bounds the loop, so a lexer that never reports its end fails the comparison instead of
    // hanging the test. Inputs must stay below 100 tokens, the end included.
    for (int guard = 0; guard < 100; ++guard) {
        const std::int32_t type = lexer.next();
        out.push_back(describe(lexer, type));
        if (type == os::Lexer::kEnd) break;
    }
    return out;
}

std::vector<std::string> tokens(const std::string& input, const Setup& setup) {
    Lexed lexed(input, setup);
    return tokens(lexed.lexer);
}

// Words of ASCII letters, white space up to the blank, numbers on.
void basicSyntax(os::Lexer& lexer) {
    lexer.setWordChars('a', 'z');
    lexer.setWordChars('A', 'Z');
    // The range takes in tab, carriage return and line feed, so line ends are skipped and counted
    // unless a setup makes them tokens.
    lexer.setSpaceChars(0, ' ');
    lexer.enableNumbers();
}

void realSyntax(os::Lexer& lexer) {
    basicSyntax(lexer);
    lexer.setReals(true);
}

struct Case {
    const char* input;
    std::vector<std::string> expected;
};

void checkCases(const std::vector<Case>& cases, const Setup& setup) {
    // The input is printed on failure, because one source line checks all cases.
    for (const Case& c : cases) EXPECT_EQ(tokens(c.input, setup), c.expected) << "input: " << c.input;
}

// In "1-2" the minus ends the first number and starts the second. In "0X1F" the number stops at X,
// which begins a word that then swallows the digits.
TEST(Lexer, Integers) {
    checkCases(
        {
            {"-12", {"I:-12", "E"}},
            {"- 12", {"C:-", "I:12", "E"}},
            {"-a", {"C:-", "W:a", "E"}},
            {"-", {"C:-", "E"}},
            {"0x1F", {"I:31", "E"}},
            {"0x", {"I:0", "E"}},
            {"0xg", {"I:0", "W:g", "E"}},
            {"0X1F", {"I:0", "W:X1F", "E"}},  // only a lower-case x
            {"-0x10", {"I:16", "E"}},         // hexadecimal takes no sign
            {"0xffFFffFF", {"I:-1", "E"}},
            {"007", {"I:7", "E"}},
            {"4294967297", {"I:1", "E"}},  // wraps at 32 bits
            {"12abc 3", {"I:12", "W:abc", "I:3", "E"}},
            {"1.25", {"I:1", "C:.", "I:25", "E"}},  // reals off
            {"1-2", {"I:1", "I:-2", "E"}},
        },
        basicSyntax);
}

// "-2.5e2" is built as 2 + 0.5, negated, then multiplied by 100. "1e5" has no point, so the number
// ends at once as an integer and the rest is a word.
TEST(Lexer, Reals) {
    checkCases(
        {
            {"1.25", {"R:1.25", "E"}},
            {"-2.5e2", {"R:-250", "E"}},
            {"2.5e-1", {"R:0.25", "E"}},
            {"2.5e+1", {"R:25", "E"}},
            {"3.", {"R:3", "E"}},
            {"0.125x", {"R:0.125", "W:x", "E"}},
            {"1e5", {"I:1", "W:e5", "E"}},      // an exponent only after a fraction
            {"1.5E2", {"R:1.5", "W:E2", "E"}},  // and only with a lower-case e
            {"42", {"I:42", "E"}},
        },
        realSyntax);
}

TEST(Lexer, WordsAndClassPriority) {
    checkCases(
        {
            {"abc123", {"W:abc123", "E"}},
            {"abc-d", {"W:abc-d", "E"}},  // '-' has the number class
            {"abc_d", {"W:abc", "C:_", "W:d", "E"}},
            {"  \t x  ", {"W:x", "E"}},
        },
        basicSyntax);

    // One character with several classes: white space before number before
    // word before quote.
    auto both = [](std::uint16_t extra) {
        // extra is captured by value, because the returned setup runs after the call of both has
        // ended.
        return [extra](os::Lexer& lexer) {
            basicSyntax(lexer);
            if (extra & os::Lexer::kSpaceClass) lexer.setSpaceChar(u'*');
            if (extra & os::Lexer::kWordClass) lexer.setWordChar(u'*');
            if (extra & os::Lexer::kQuoteClass) lexer.setQuoteChar(u'*');
        };
    };
    EXPECT_EQ(tokens("*ab", both(os::Lexer::kSpaceClass | os::Lexer::kWordClass)),
              (std::vector<std::string>{"W:ab", "E"}));
    // As a word character the star belongs to the text on both sides; with the quote class alone,
    // as in the next check, it delimits the text and disappears.
    EXPECT_EQ(tokens("*ab* c", both(os::Lexer::kWordClass | os::Lexer::kQuoteClass)),
              (std::vector<std::string>{"W:*ab*", "W:c", "E"}));
    EXPECT_EQ(tokens("*ab* c", both(os::Lexer::kQuoteClass)), (std::vector<std::string>{"Q:ab", "W:c", "E"}));
    // The number class wins even where no number follows: the minus of "-x" comes out as a single
    // character and is not retried as the start of a word.
    EXPECT_EQ(tokens("-5 -x",
                     [](os::Lexer& lexer) {
                         basicSyntax(lexer);
                         lexer.setWordChar(u'-');
                     }),
              (std::vector<std::string>{"I:-5", "C:-", "W:x", "E"}));
}

TEST(Lexer, NonAsciiCharacters) {
    auto latinWords = [](os::Lexer& lexer) {
        basicSyntax(lexer);
        lexer.setWordChars(0xC0, 0xFF);
    };
    checkCases(
        {
            {"caf\xC3\xA9", {"W:caf\\u00e9", "E"}},
            {"\xE2\x82\xAC", {"C:\\u20ac", "E"}},
            // Above U+FFFF: a word character, kept as a surrogate pair.
            {"a\xF0\x9F\x98\x80z", {"W:a\\ud83d\\ude00z", "E"}},
            // The lenient forms decode to their payload.
            {"\xC1\xA1", {"W:a", "E"}},
        },
        latinWords);

    struct Bad {
        const char* input;
        std::uint64_t bytesRead;
    };
    // The counts include the letter, the blank and every byte read up to the failure. 0xF8 is
    // refused by itself, so the byte after it is never read and the count is 3.
    const Bad bad[] = {
        {"a \x80", 3},      // a lone continuation byte
        {"a \xC3\x41", 4},  // a lead byte with a bad continuation
        {"a \xC3", 3},      // cut off at the end
        {"a \xF8\x80", 3},  // no such lead byte
        {"a \xE2\x82", 4},
    };
    for (const Bad& b : bad) {
        Lexed lexed(b.input, latinWords);
        // The word needs only the blank as its lookahead, so the first call succeeds and the bad
        // bytes are met by the second.
        EXPECT_EQ(lexed.lexer.next(), os::Lexer::kWord);
        try {
            lexed.lexer.next();
            ADD_FAILURE() << "no exception for " << b.input;
        } catch (const os::TokenizerFormatException& e) {
            EXPECT_EQ(os::String(e.message()), os::String(u"Invalid token"));
            EXPECT_EQ(lexed.lexer.bytesRead(), b.bytesRead) << b.input;
        }
    }
}

void quoteSyntax(os::Lexer& lexer) {
    basicSyntax(lexer);
    lexer.setQuoteChar(u'"');
    lexer.setQuoteChar(u'\'');
}

// In the octal case \101 is 65, the letter A; \08 is a zero unit followed by the digit 8; and
// \0777 uses three digits, 077 or 63, a question mark, and leaves the last 7 as text.
TEST(Lexer, QuotedTexts) {
    checkCases(
        {
            {R"("\a\b\f\n\r\t\v")", {"Q:\\u0007\\u0008\\u000c\\u000a\\u000d\\u0009\\u000b", "E"}},
            {R"("\x0041\u00e9\u00E9\x263A")", {"Q:A\\u00e9\\u00e9\\u263a", "E"}},
            {R"("\101\7\08\400\0777")", {"Q:A\\u0007\\u00008 0?7", "E"}},  // \400 takes two digits: 040
            {R"("\q\\\"\'")", {"Q:q\\u005c\"'", "E"}},
            {"\"it's\" 'say \"x\"'", {"Q:it's", "Q:say \"x\"", "E"}},
            {"\"a\r\nb\" c", {"Q:a\\u000d\\u000ab", "W:c", "E"}},
            {"\"open", {"Q:open", "E"}},
            {"\"open\\", {"Q:open", "E"}},
            {"\"caf\xC3\xA9\"", {"Q:caf\\u00e9", "E"}},
        },
        quoteSyntax);

    // Line breaks inside a quoted text are not counted.
    Lexed lexed("\"a\nb\"", quoteSyntax);
    // The break is read by readQuoted, which does not touch the line counter.
    EXPECT_EQ(lexed.lexer.next(), os::Lexer::kQuoted);
    EXPECT_EQ(lexed.lexer.lineNumber(), 0);

    // Each input fails at a different kind of character: the closing quote, a letter past f, the
    // end of input and a minus sign.
    for (const char* input : {R"("\x41")", R"("\u12g4")", R"("\u12)", R"("\x-123")"}) {
        Lexed bad(input, quoteSyntax);
        try {
            bad.lexer.next();
            ADD_FAILURE() << "no exception for " << input;
        } catch (const os::TokenizerFormatException& e) {
            EXPECT_EQ(os::String(e.message()), os::String(u"Wrong char hex format.")) << input;
        }
    }
}

TEST(Lexer, LongTextGrowsItsBuffer) {
    std::string word(1000, 'w');
    std::string quoted = "\"" + std::string(600, 'q') + "\"";
    Lexed lexed(word + " " + quoted, quoteSyntax);
    // The word passes the first capacity of 256 units and makes the buffer double twice, to 1024.
    // The quoted text then fits in the grown buffer, so this also shows that a shorter token
    // replaces a longer one cleanly.
    ASSERT_EQ(lexed.lexer.next(), os::Lexer::kWord);
    EXPECT_EQ(lexed.lexer.textLength(), 1000u);
    EXPECT_EQ(lexed.lexer.text()[1000], 0);
    ASSERT_EQ(lexed.lexer.next(), os::Lexer::kQuoted);
    EXPECT_EQ(lexed.lexer.textLength(), 600u);
    EXPECT_EQ(lexed.lexer.text()[599], u'q');
}

// Only a carriage return followed by a line feed forms a pair; in the opposite order they are two
// line ends. A lone carriage return is reported with the text of a pair.
TEST(Lexer, LineEnds) {
    auto significant = [](os::Lexer& lexer) {
        basicSyntax(lexer);
        lexer.setLineEndTokens(true);
    };
    checkCases(
        {
            {"a\r\nb", {"W:a", "L:\\u000d\\u000a", "W:b", "E"}},
            {"a\rb", {"W:a", "L:\\u000d\\u000a", "W:b", "E"}},
            {"a\nb", {"W:a", "L:\\u000a", "W:b", "E"}},
            {"a\n\rb", {"W:a", "L:\\u000a", "L:\\u000d\\u000a", "W:b", "E"}},
            {"a\r\n\r\n", {"W:a", "L:\\u000d\\u000a", "L:\\u000d\\u000a", "E"}},
        },
        significant);

    Lexed quiet("a\r\nb\rc\nd\n\re", basicSyntax);
    EXPECT_EQ(tokens(quiet.lexer), (std::vector<std::string>{"W:a", "W:b", "W:c", "W:d", "W:e", "E"}));
    // One each for the pair, the lone carriage return and the lone line feed, and two for the line
    // feed followed by a carriage return.
    EXPECT_EQ(quiet.lexer.lineNumber(), 5);

    Lexed counted("a\r\nb\nc", significant);
    // The list is not needed; the call only runs the lexer to its end so that every line is
    // counted.
    tokens(counted.lexer);
    EXPECT_EQ(counted.lexer.lineNumber(), 2);

    // A line feed that is not white space is an ordinary character.
    EXPECT_EQ(tokens("a\nb",
                     [](os::Lexer& lexer) {
                         lexer.setWordChars('a', 'z');
                         lexer.setLineEndTokens(true);
                     }),
              (std::vector<std::string>{"W:a", "C:\\u000a", "W:b", "E"}));
}

TEST(Lexer, LineComments) {
    auto comments = [](os::Lexer& lexer) {
        basicSyntax(lexer);
        lexer.setLineComments(true);
    };
    checkCases(
        {
            {"a // note\nb", {"W:a", "W:b", "E"}},
            {"a//x\r\n//y\nb // end", {"W:a", "W:b", "E"}},
            {"a/b", {"W:a", "C:/", "W:b", "E"}},
            {"a/", {"W:a", "C:/", "E"}},
        },
        comments);
    // With comments off each slash is an ordinary character.
    EXPECT_EQ(tokens("a//b", basicSyntax), (std::vector<std::string>{"W:a", "C:/", "C:/", "W:b", "E"}));

    Lexed lexed("a // x\nb", [&](os::Lexer& lexer) {
        comments(lexer);
        lexer.setLineEndTokens(true);
    });
    // The comment stops in front of the line feed, which therefore still appears as a token.
    EXPECT_EQ(tokens(lexed.lexer), (std::vector<std::string>{"W:a", "L:\\u000a", "W:b", "E"}));
}

TEST(Lexer, UngetAndEnd) {
    Lexed lexed("abc def", basicSyntax);
    lexed.lexer.unget();  // nothing read yet: no effect
    EXPECT_EQ(describe(lexed.lexer, lexed.lexer.next()), "W:abc");
    lexed.lexer.unget();
    EXPECT_EQ(describe(lexed.lexer, lexed.lexer.next()), "W:abc");
    EXPECT_EQ(describe(lexed.lexer, lexed.lexer.next()), "W:def");
    EXPECT_EQ(lexed.lexer.next(), os::Lexer::kEnd);
    // The end is kept as the lookahead, so asking again gives the same answer.
    EXPECT_EQ(lexed.lexer.next(), os::Lexer::kEnd);
    EXPECT_EQ(lexed.lexer.readChar(), -1);
}

TEST(Lexer, ReadUntil) {
    Lexed lexed("key=some value;next", basicSyntax);
    EXPECT_EQ(describe(lexed.lexer, lexed.lexer.next()), "W:key");
    // The "=" was already read ahead as the character that ended the word. readUntil finds it at
    // once, so the text is empty and the first character of the value is returned.
    EXPECT_EQ(lexed.lexer.readUntil(U'='), 's');
    EXPECT_EQ(lexed.lexer.textLength(), 0u);
    EXPECT_EQ(lexed.lexer.readUntil(U';'), 'n');
    EXPECT_EQ(lexed.lexer.type(), os::Lexer::kQuoted);
    EXPECT_EQ(printable(lexed.lexer.text(), lexed.lexer.textLength()), "some value");
    // The character returned by the last readUntil was not consumed; it begins this word.
    EXPECT_EQ(describe(lexed.lexer, lexed.lexer.next()), "W:next");

    Lexed open("text without end", basicSyntax);
    EXPECT_EQ(open.lexer.readUntil(U'>'), -1);
    EXPECT_EQ(printable(open.lexer.text(), open.lexer.textLength()), "text without end");
    EXPECT_EQ(open.lexer.next(), os::Lexer::kEnd);
}

TEST(Lexer, SyntaxRanges) {
    // The input is empty because only the class table is examined here.
    Lexed lexed("", nullptr);
    os::Lexer& lexer = lexed.lexer;
    lexer.setWordChars(0xFFF0, 0x1FFFF);  // taken up to 0xFFFF
    EXPECT_EQ(lexer.charClass(0xFFFF), os::Lexer::kWordClass);
    EXPECT_EQ(lexer.charClass(0xFFEF), 0);
    lexer.setSpaceChars('b', 'a');  // empty range
    EXPECT_EQ(lexer.charClass('a'), 0);
    EXPECT_EQ(lexer.charClass('b'), 0);
    lexer.enableNumbers();
    EXPECT_EQ(lexer.charClass('-'), os::Lexer::kNumberClass);
    EXPECT_EQ(lexer.charClass('9'), os::Lexer::kNumberClass);
    lexer.setWordChar(u'-');
    EXPECT_EQ(lexer.charClass('-'), os::Lexer::kNumberClass | os::Lexer::kWordClass);
    // Takes away both classes set before, not just the last one.
    lexer.setPlainChar(u'-');
    EXPECT_EQ(lexer.charClass('-'), 0);
    lexer.clearSyntax();
    EXPECT_EQ(lexer.charClass('9'), 0);
    EXPECT_EQ(lexer.charClass(0xFFFF), 0);
}

TEST(Lexer, RestartReadsTheStreamAgain) {
    Lexed lexed("one\ntwo", basicSyntax);
    EXPECT_EQ(tokens(lexed.lexer), (std::vector<std::string>{"W:one", "W:two", "E"}));
    EXPECT_EQ(lexed.lexer.lineNumber(), 1);
    // restart() does not move the stream, so the caller has to go back to the beginning first. The
    // syntax survives, which is why the second list equals the first without another setup.
    lexed.input.seek(0, os::kSeekBegin);
    lexed.lexer.restart();
    EXPECT_EQ(lexed.lexer.type(), 0);
    EXPECT_EQ(lexed.lexer.lineNumber(), 0);
    EXPECT_EQ(lexed.lexer.bytesRead(), 0u);
    EXPECT_EQ(tokens(lexed.lexer), (std::vector<std::string>{"W:one", "W:two", "E"}));
}

}  // namespace

}  // namespace os
