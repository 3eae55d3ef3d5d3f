// A small pull reader for the XML of the exchange files (GPX tracks and
// waypoints): one markup node at a time with its name and attributes, and the
// text content of an element up to its closing tag.  It reads through the
// owner's tokenizer, which decides what a word and a quoted string are; the
// reader only switches the white-space classes between markup and text.
//
// Malformed markup throws ::XMLFormatException with a fixed message; the
// tokenizer's own errors come through as os::TokenizerFormatException.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace os {

class Lexer;

class XMLReader {
public:
    // Node types.
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kDeclaration = 1;        // <?xml ... ?>
    static constexpr std::int32_t kElementStart = 2;       // <name ...>
    static constexpr std::int32_t kElementEnd = 3;         // </name>
    static constexpr std::int32_t kMarkupDeclaration = 4;  // <!-- -->, <!DOCTYPE>
    static constexpr std::int32_t kProcessing = 5;         // <?target ... ?>
    static constexpr std::int32_t kEmptyElement = 6;       // <name .../>
    static constexpr std::int32_t kUnknown = 7;            // while a node is classified

    // The lexer is not owned; its word and quote classes are the owner's.
    explicit XMLReader(Lexer& lexer) : lexer_(&lexer) {}
    // Gives a lexer the classes XML names and values need: names of letters,
    // digits, '_', '-', '.', ':' and every character from 0x80, values quoted
    // with '"' or '\''.
    static void setUpLexer(Lexer& lexer);
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // False at the end of the input (no further "<").
    bool readNode();
    // After an element start: the character data up to the next "<" with
    // references decoded, then the closing tag is consumed.  An element with
    // child elements cannot be read this way (it throws).
    bool readElementText(String& text);
    // Exact, case-sensitive name; the value comes decoded.  When absent the
    // value is emptied and the result is false.
    bool attribute(const char16_t* name, String& value) const;

    void clearAttributes() { attributes_.clearAndFree(); }
    void clearName();
    // Reads tokens, line ends not significant, up to the given single
    // character (true) or the end of the input (false).
    bool skipTo(char16_t c);

    // Character and the five predefined entity references, in place.
    static void decodeEntities(String& text);

    std::int32_t nodeType() const { return nodeType_; }
    const String& name() const { return name_; }
    std::uint32_t attributeCount() const { return attributes_.size(); }
    // Raw name and value of attribute i (i < attributeCount()).
    const StringPair& attributeAt(std::uint32_t i) const { return attributes_[i]; }

private:
    void useMarkupSyntax();
    void useTextSyntax();

    Lexer* lexer_;
    String name_;
    std::int32_t nodeType_ = kNone;
    Vector<StringPair> attributes_;
};

// Escapes the five markup characters in place for writing.
void xmlEscape(String& text);

}  // namespace os
