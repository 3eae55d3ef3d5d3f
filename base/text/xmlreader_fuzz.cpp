// The XML reader over arbitrary bytes, set up as the exchange-file readers
// set up their tokenizer: bad markup must end in the reader's or the
// tokenizer's exception, never in a crash, a hang or an unbounded allocation.
// Escaping any text and decoding it again must give the text back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "base/text/Tokenizer.h"
#include "base/text/XmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    os::CMemoryInputStream input(data, static_cast<std::uint32_t>(size));
    os::Lexer lexer(input);
    os::XMLReader::setUpLexer(lexer);
    os::XMLReader reader(lexer);
    try {
        // Every node consumes at least one byte; the bound only guards the
        // harness.
        for (std::size_t i = 0; i <= size + 1; ++i) {
            if (!reader.readNode()) break;
            os::String value;
            for (std::uint32_t a = 0; a < reader.attributeCount(); ++a) {
                if (!reader.attribute(reader.attributeAt(a).first.c_str(), value)) std::abort();
            }
            reader.attribute(u"lat", value);
            if (reader.nodeType() == os::XMLReader::kElementStart && (reader.name().length() & 1)) {
                reader.readElementText(value);
            }
        }
    } catch (const os::XMLFormatException&) {
    } catch (const os::TokenizerFormatException&) {
    }

    os::String text = os::fromLatin1(reinterpret_cast<const char*>(data), static_cast<std::ptrdiff_t>(size));
    const int zero = text.find(0);
    if (zero >= 0) text = text.substr(0, static_cast<std::uint32_t>(zero));
    os::String escaped = text;
    os::xmlEscape(escaped);
    os::XMLReader::decodeEntities(escaped);
    if (!escaped.equals(text)) std::abort();
    try {
        os::XMLReader::decodeEntities(text);
    } catch (const os::XMLFormatException&) {
    }
    return 0;
}
