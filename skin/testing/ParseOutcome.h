// Parses a skin text and names what it raised, for tests that compare messages.
#pragma once

#include <string>

#include "base/collections/Vector.h"
#include "base/streams/MemoryStreams.h"
#include "graphics/skin/SkinData.h"
#include "skin/skinfile/SkinFileParser.h"
#include "skin/skinfile/SkinFileParserExceptions.h"

namespace skin::testing {

// Holds the result of parseText as two plain values, so a test can compare the exception's name
// and message without catching anything itself. Both stay empty after a successful parse.
struct Outcome {
    std::string kind;  // "" when the file parsed
    std::u16string message;
};

inline os::Vector<std::int32_t> iconNumbers(std::initializer_list<std::int32_t> numbers) {
    os::Vector<std::int32_t> out;
    for (std::int32_t n : numbers) out.pushBack(n);
    return out;
}

// Turns the listed parser exceptions into an Outcome; other exceptions pass on to the caller. The
// first matching handler wins, so a base type must not be placed ahead of a type derived from it.
// Nothing here resets data after a failure.
inline Outcome parseText(const std::string& text, graphics::SkinData& data,
                         const os::Vector<std::int32_t>& icons) {
    os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
    SkinFileParser parser(stream, icons);
    try {
        parser.parseInto(data);
        return {};
    } catch (const SkinFileParser::UnexpectedTokenException& e) {
        return {"UnexpectedToken", e.message()};
    } catch (const SkinFileParserVersionException& e) {
        return {"Version", e.message()};
    } catch (const SkinFileParserItemsDictionary::MissingItemsException& e) {
        return {"MissingItems", e.message()};
    } catch (const SkinFileParserTokenizer::Exception& e) {
        return {"Tokenizer", e.message()};
    } catch (const SkinFileParserFormatException& e) {
        return {"Format", e.message()};
    }
}

// Widens unit by unit, which is right for ASCII only: where char is signed, the byte 0xE9 would
// become 0xFFE9.
inline std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace skin::testing
