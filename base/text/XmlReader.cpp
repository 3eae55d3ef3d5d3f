/*
 * Turns a token stream into markup nodes, attribute values and element text, and converts between
 * references and plain characters. A caller alternates readNode with readElementText, and both
 * draw on the same lexer, so where one stops is where the other begins. Each sets the white-space
 * classes it needs before taking a token and clears the name, type and attributes left by the
 * previous read. Attribute values are stored raw and decoded on request, while element text is
 * decoded as it is read. Decoding builds a new string; escaping rewrites the string inside its own
 * widened buffer.
 */
#include "base/text/XmlReader.h"

#include <new>
#include <utility>

#include "base/system/Exception.h"
#include "base/text/Tokenizer.h"

namespace os {

namespace {

[[noreturn]] void fail(const char16_t* message) { throw XMLFormatException(message); }

constexpr char16_t kPrefix[] = u"An error occurred while parsing the XML.";

// Setting bit 0x20 folds ASCII case, so "XML" and "xml" both match. The length test comes first
// because three units are then read without further checks.
bool isXmlName(const char16_t* text, std::uint32_t length) {
    if (length != 3) return false;
    const char16_t a = text[0] | 0x20, b = text[1] | 0x20, c = text[2] | 0x20;
    return a == u'x' && b == u'm' && c == u'l';
}

std::int32_t digitValue(char16_t c, bool hex) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (!hex) return -1;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The value of a character reference body ("#65", "#x41"): the leading
// digits are read and the rest ignored; 0 when there are none.  A value past
// 16 bits throws at once, so a long run of digits cannot overflow.
std::uint32_t characterCode(const char16_t* body, std::uint32_t length) {
    // Index 0 is the "#", so decimal digits start at 1 and hexadecimal digits at 2. Only a
    // lower-case "x" selects base 16: in "#X41" the "X" is no digit, and the value stays 0.
    std::uint32_t i = 1;
    bool hex = false;
    if (length > 1 && body[1] == u'x') {
        hex = true;
        i = 2;
    }
    std::uint32_t value = 0;
    for (; i < length; ++i) {
        const std::int32_t d = digitValue(body[i], hex);
        if (d < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        // Testing after each digit keeps the value at or below 0xFFFF before the next
        // multiplication, so the largest intermediate is 0xFFFF * 16 + 15 = 0xFFFFF.
        if (value > 0xFFFF) fail(u"Incorrect symbol code.");
    }
    return value;
}

bool sameName(const char16_t* body, std::uint32_t length, const char16_t* name) {
    std::uint32_t i = 0;
    for (; i < length; ++i) {
        // A body may hold zero units of its own: the name ends at its first.
        if (name[i] == 0 || name[i] != body[i]) return false;
    }
    // The tried name has to end here as well, otherwise "am" would pass for "amp" and an empty
    // body would match every name.
    return name[i] == 0;
}

// The unit a reference body stands for, or 0 when it stays as written.
char16_t referenceValue(const char16_t* body, std::uint32_t length) {
    // The narrowing cast loses nothing, since characterCode throws for a value that needs more
    // than 16 bits.
    if (length > 0 && body[0] == u'#') return static_cast<char16_t>(characterCode(body, length));
    if (sameName(body, length, u"lt")) return u'<';
    if (sameName(body, length, u"gt")) return u'>';
    if (sameName(body, length, u"amp")) return u'&';
    if (sameName(body, length, u"apos")) return u'\'';
    if (sameName(body, length, u"quot")) return u'"';
    return 0;
}

}  // namespace

void XMLReader::useMarkupSyntax() {
    lexer_->setLineEndTokens(false);
    lexer_->setSpaceChar(u'\t');
    lexer_->setSpaceChar(u'\r');
    lexer_->setSpaceChar(u'\n');
    lexer_->setSpaceChar(u' ');
}

void XMLReader::useTextSyntax() {
    lexer_->setLineEndTokens(true);
    lexer_->setSpaceChar(u'\t');
    lexer_->setSpaceChar(u'\r');
    lexer_->setSpaceChar(u'\n');
    // A blank is an ordinary character here, so it belongs to the text. It also becomes a token of
    // its own after "<", which makes "< /n>" fail in readElementText.
    lexer_->setPlainChar(u' ');
}

void XMLReader::clearName() {
    name_.release();
    nodeType_ = kNone;
}

// Characters given no class here, such as "<", ">", "/" and "=", are recognised by the reader as
// tokens whose type equals the character code.
void XMLReader::setUpLexer(Lexer& lexer) {
    lexer.clearSyntax();
    lexer.setWordChars('A', 'Z');
    lexer.setWordChars('a', 'z');
    lexer.setWordChars('0', '9');
    lexer.setWordChar(u'_');
    lexer.setWordChar(u'-');
    lexer.setWordChar(u'.');
    lexer.setWordChar(u':');
    lexer.setWordChars(0x80, 0xFFFF);
    lexer.setQuoteChar(u'"');
    lexer.setQuoteChar(u'\'');
}

// Line-end tokens stay switched off afterwards, so a caller that needs them has to select its
// syntax again.
bool XMLReader::skipTo(char16_t c) {
    lexer_->setLineEndTokens(false);
    for (;;) {
        const std::int32_t type = lexer_->next();
        if (type == Lexer::kEnd) return false;
        if (type == static_cast<std::int32_t>(c)) return true;
    }
}

bool XMLReader::readNode() {
    useMarkupSyntax();
    clearAttributes();
    clearName();
    if (!skipTo(u'<')) return false;
    std::int32_t type = lexer_->next();
    if (type == Lexer::kEnd) return false;
    // Set before the token is judged, so a node that cannot be classified leaves kUnknown behind
    // when the read throws. An input ending right after "<" has already returned and keeps kNone.
    nodeType_ = kUnknown;

    if (type == Lexer::kWord) {
        nodeType_ = kElementStart;
        // The name has to be taken before the next call to next(), which moves the lexer on to
        // another token.
        name_.assign(lexer_->text(), lexer_->textLength());
        for (;;) {
            type = lexer_->next();
            if (type == u'/') {
                nodeType_ = kEmptyElement;
                // Blanks are skipped in markup syntax, so "<br/ >" is accepted as well as "<br/>".
                if (lexer_->next() != u'>') {
                    fail(u"An error occurred while parsing the XML. Closing bracket \">\" was not found.");
                }
                return true;
            }
            if (type == u'>') return true;
            if (type != Lexer::kWord && type != Lexer::kQuoted) {
                fail(u"An error occurred while parsing the XML. Incorrect type (neither word nor string).");
            }
            // A quoted name may hold a zero unit, which no name asked for can
            // hold: such an attribute could never be found.
            for (std::uint32_t i = 0; i < lexer_->textLength(); ++i) {
                if (lexer_->text()[i] == 0) {
                    fail(
                        u"An error occurred while parsing the XML. Incorrect type (neither word nor "
                        u"string).");
                }
            }
            // The pair joins the list only once its value has been read. A failure halfway leaves
            // the earlier attributes in place and no half-filled entry.
            StringPair pair;
            pair.first.assign(lexer_->text(), lexer_->textLength());
            if (lexer_->next() != u'=') {
                fail(u"An error occurred while parsing the XML. Equality sign was not found.");
            }
            type = lexer_->next();
            if (type != Lexer::kWord && type != Lexer::kQuoted) {
                fail(
                    u"An error occurred while parsing the XML. Incorrect type (neither word nor string) "
                    u"after "
                    u"equality sign.");
            }
            pair.second.assign(lexer_->text(), lexer_->textLength());
            // A list that cannot grow drops the pair; reading goes on.
            attributes_.pushBack(std::move(pair));
        }
    } else if (type == u'/') {
        nodeType_ = kElementEnd;
        // The end tag's name is reported but not compared with any start tag; matching them is up
        // to the caller.
        if (lexer_->next() != Lexer::kWord)
            fail(u"An error occurred while parsing the XML. Incorrect token type.");
        name_.assign(lexer_->text(), lexer_->textLength());
    } else if (type == u'?') {
        if (lexer_->next() != Lexer::kWord)
            fail(u"An error occurred while parsing the XML. Unknown node type.");
        // The target only selects the node type. It is not stored, so name() stays empty for these
        // nodes.
        nodeType_ = isXmlName(lexer_->text(), lexer_->textLength()) ? kDeclaration : kProcessing;
    } else if (type == u'!') {
        nodeType_ = kMarkupDeclaration;
    } else {
        fail(u"An error occurred while parsing the XML. Unknown node type.");
    }
    // Element starts have returned from their loop by now. The other kinds discard the rest of the
    // node here, for example "junk=1" in "</a junk=1 >".
    if (!skipTo(u'>')) fail(u"An error occurred while parsing the XML. Could not find \">\" symbol");
    return true;
}

// Reading text wipes the name and attributes of the start tag, so a caller that still needs them
// must copy them first. The node type becomes kNone.
bool XMLReader::readElementText(String& text) {
    useTextSyntax();
    clearAttributes();
    clearName();
    text.release();
    lexer_->readUntil(U'<');
    text.assign(lexer_->text(), lexer_->textLength());
    // Decoding comes before the closing tag is read. If a character code is too large, the
    // exception leaves the undecoded text in the argument and the closing tag still in the input.
    decodeEntities(text);
    // A child element ends up here, because the token after its "<" is a word and not "/". So does
    // input that ends before a closing tag.
    if (lexer_->next() != u'/') fail(kPrefix);
    if (!skipTo(u'>')) {
        fail(u"An error occurred while parsing the XML. The closing symbol \">\" has not been found.");
    }
    return true;
}

bool XMLReader::attribute(const char16_t* name, String& value) const {
    const String wanted(name);
    // The first match wins, so with a duplicated name the later values can be reached only through
    // attributeAt.
    for (const StringPair& pair : attributes_) {
        if (pair.first.equals(wanted)) {
            value = pair.second;
            decodeEntities(value);
            return true;
        }
    }
    value.release();
    return false;
}

void XMLReader::decodeEntities(String& text) {
    const std::uint32_t length = text.length();
    const char16_t* in = text.c_str();
    std::uint32_t amp = 0;
    while (amp < length && in[amp] != u'&') ++amp;
    if (amp == length) return;

    // Built aside so that a bad reference leaves the text as it was.
    String out;
    // The result cannot outgrow the input: the shortest reference, such as "&lt;", takes four
    // units and yields one.
    out.reserve(length);
    std::uint32_t done = 0;
    while (amp < length) {
        // The first "&" or ";" after this "&": another "&" first makes this
        // one plain text and the scan goes on from there, so every unit is
        // looked at a bounded number of times.
        std::uint32_t stop = amp + 1;
        while (stop < length && in[stop] != u'&' && in[stop] != u';') ++stop;
        if (stop == length) break;
        if (in[stop] == u'&') {
            amp = stop;
            continue;
        }
        const char16_t unit = referenceValue(in + amp + 1, stop - amp - 1);
        // On 0 nothing is copied and "done" stays put, so the reference goes out unchanged with
        // the next plain run. The scan resumes after the ";", and decoded output is not scanned
        // again: "&amp;amp;" becomes "&amp;".
        if (unit != 0) {
            out.appendChars(in + done, amp - done);
            out.appendChar(unit);
            done = stop + 1;
        }
        amp = stop + 1;
        while (amp < length && in[amp] != u'&') ++amp;
    }
    // Every replacement moves "done" past at least one ";", so 0 means nothing was replaced and
    // the text can stay as it is.
    if (done == 0) return;
    out.appendChars(in + done, length - done);
    text = std::move(out);
}

void xmlEscape(String& text) {
    const std::uint32_t length = text.length();
    if (length == 0) return;
    // Only the units before an embedded zero are escaped; whatever follows
    // it is kept as it stands after them.
    const char16_t* in = text.c_str();
    std::uint32_t end = 0;
    // Counts the growth per character: a quote goes from 1 unit to 6, "&" to 5 and an angle
    // bracket to 4. The sum is 64-bit so that the size check below cannot wrap.
    std::uint64_t extra = 0;
    for (; end < length && in[end] != 0; ++end) {
        switch (in[end]) {
        case u'"':
        case u'\'':
            extra += 5;
            break;
        case u'&':
            extra += 4;
            break;
        case u'<':
        case u'>':
            extra += 3;
            break;
        default:
            break;
        }
    }
    if (extra == 0) return;
    if (length + extra > 0x7FFFFFFF) throw std::bad_alloc();

    // Widened once and rewritten from the end, so no copy is needed.
    const std::uint32_t widened = length + static_cast<std::uint32_t>(extra);
    text.resize(widened, 0);
    if (text.length() != widened) throw std::bad_alloc();
    // Fetched after the resize, which may move the buffer; "in" must not be used from here on.
    char16_t* p = text.charAt(0);
    std::uint32_t tail = length - end;
    // Source and target overlap, so the tail moves last unit first. For "<", 0, "<", "x" the
    // length grows from 4 to 7 and the three tail units move from 1..3 to 4..6.
    for (std::uint32_t i = 0; i < tail; ++i) p[widened - 1 - i] = p[length - 1 - i];
    std::uint32_t to = widened - tail;
    auto put = [&](const char16_t* s, std::uint32_t n) {
        to -= n;
        for (std::uint32_t k = 0; k < n; ++k) p[to + k] = s[k];
    };
    // "to" stays ahead of "from" by exactly the growth still owed to the units not yet read.
    // Writing backwards therefore cannot overwrite an unread unit, and both reach 0 together.
    for (std::uint32_t from = end; from-- > 0;) {
        const char16_t c = p[from];
        switch (c) {
        case u'"':
            put(u"&quot;", 6);
            break;
        case u'&':
            put(u"&amp;", 5);
            break;
        case u'\'':
            put(u"&apos;", 6);
            break;
        case u'<':
            put(u"&lt;", 4);
            break;
        case u'>':
            put(u"&gt;", 4);
            break;
        default:
            p[--to] = c;
            break;
        }
    }
}

}  // namespace os
