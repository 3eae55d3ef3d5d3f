// The tokenizer with every feature on, and the expression calculator, fed
// with arbitrary bytes: a bad token must end in the tokenizer's exception,
// a bad statement in a failed compile, never in a crash or an endless loop.
#include <cstddef>
#include <cstdint>

#include "base/calculator/Calculator.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/text/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    os::CMemoryInputStream input(data, static_cast<std::uint32_t>(size));
    os::Lexer lexer(input);
    lexer.setWordChars('A', 'Z');
    lexer.setWordChars('a', 'z');
    lexer.setWordChars(0x80, 0xFFFF);
    lexer.setSpaceChars(0, ' ');
    lexer.setQuoteChar(u'"');
    lexer.setQuoteChar(u'\'');
    lexer.enableNumbers();
    lexer.setReals(size % 2 == 0);
    lexer.setLineComments(true);
    lexer.setLineEndTokens(size % 3 == 0);
    try {
        // Every token consumes at least one byte; the bound only guards the
        // harness.
        for (std::size_t i = 0; i <= size + 1; ++i) {
            const std::int32_t type = lexer.next();
            if (type == os::Lexer::kEnd) break;
            if (type == os::Lexer::kWord && lexer.textLength() > 3) {
                lexer.unget();
                lexer.next();
                if (lexer.readUntil(U'"') < 0) break;
            }
        }
    } catch (const os::TokenizerFormatException&) {
    }

    // The calculator evaluates by recursion as deep as the statement nests;
    // its one reader of outside text, the catalogue header, holds at most
    // 5119 bytes, so longer statements are not asked of it here.
    const std::size_t statementSize = size < 5119 ? size : 5119;
    os::Calculator calculator;
    os::String text =
        os::fromLatin1(reinterpret_cast<const char*>(data), static_cast<std::ptrdiff_t>(statementSize));
    if (calculator.compile(text)) {
        calculator.setVariable(u"n", static_cast<std::int32_t>(size));
        try {
            calculator.evaluate();
        } catch (const os::CalculatorException&) {
        }
    }
    return 0;
}
