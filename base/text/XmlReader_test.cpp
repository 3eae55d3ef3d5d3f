/*
 * Checks the reader against whole fixture files and against short documents written in the tests.
 * Xml bundles bytes, stream, lexer and reader for one document; walk flattens a document into
 * comparable lines, and xmlMessage reduces a failing walk to its exception text. The cases cover
 * node classification, attribute lookup, element text, and the state left behind by a failed read.
 * The last group calls decodeEntities and xmlEscape directly, including text that holds zero
 * units.
 */
#include "base/text/XmlReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/text/String.h"
#include "base/text/Tokenizer.h"

namespace os {

namespace {

using os::testing::toUtf8;
using namespace std::string_literals;

// A reader over bytes it keeps alive.
struct Xml {
    explicit Xml(std::string b)
        : bytes(std::move(b)),
          input(bytes.data(), static_cast<std::uint32_t>(bytes.size())),
          lexer(input),
          reader(lexer) {
        // The lexer gets its character classes before any token is read; a test can call the
        // reader straight away.
        os::XMLReader::setUpLexer(lexer);
    }
    // Members are initialised in this order, and each one refers to the one before it. The stream
    // must point into this member and not into the constructor argument, which has been moved from
    // and goes away.
    std::string bytes;
    os::CMemoryInputStream input;
    os::Lexer lexer;
    os::XMLReader reader;
};

std::string readFixture(const char* name) {
    std::string file = __FILE__;
    // Fixtures are found next to this source file. Binary mode keeps CR LF pairs as they are in
    // the file. A file that cannot be opened gives an empty string, which then shows up as a
    // mismatch in the calling test.
    std::ifstream in(file.substr(0, file.rfind('/')) + "/testdata/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Walks a document node by node into one line per node: the type, the name
// and every attribute decoded; the elements named in textElements are read
// as text ("name = text"), which also consumes their end tags.
std::vector<std::string> walk(os::XMLReader& reader, const std::set<std::string>& textElements) {
    std::vector<std::string> lines;
    while (reader.readNode()) {
        std::string line = std::to_string(reader.nodeType());
        const std::string name = toUtf8(reader.name());
        if (!name.empty()) line += " " + name;
        for (std::uint32_t i = 0; i < reader.attributeCount(); ++i) {
            // Looking the value up by its own key exercises attribute() and its decoding, whereas
            // attributeAt would give the raw value.
            const os::String key = reader.attributeAt(i).first;
            os::String value;
            EXPECT_TRUE(reader.attribute(key.c_str(), value));
            line += " " + toUtf8(key) + "=" + toUtf8(value);
        }
        // Both name and attributes were copied into locals above, because readElementText clears
        // them in the reader. An empty element such as "<name/>" has another node type and is not
        // read as text, as it has no end tag to consume.
        if (reader.nodeType() == os::XMLReader::kElementStart && textElements.count(name)) {
            os::String text;
            EXPECT_TRUE(reader.readElementText(text));
            line += " = " + toUtf8(text);
        }
        lines.push_back(line);
    }
    return lines;
}

// An element listed here may hold character data only, since readElementText throws when it meets
// a child element.
const std::set<std::string> kTextElements = {"name", "ele", "time", "desc", "sym"};

std::string xmlMessage(const std::string& document, const std::set<std::string>& textElements = {}) {
    Xml xml(document);
    // Only XMLFormatException is turned into text; an unrelated exception leaves this function and
    // fails the test.
    try {
        walk(xml.reader, textElements);
    } catch (const XMLFormatException& e) {
        return toUtf8(e.message());
    }
    // No message of the reader has this form, so a document that parses without an error cannot
    // pass for an expected failure.
    return "(no error)";
}

// --- Documents written by other programs -------------------------------------

TEST(XmlReader, ReadsWaypointFileNodeByNode) {
    Xml xml(readFixture("waypoints.gpx"));
    // Elements read as text have no "3" line of their own, as their end tags are already consumed:
    // "2 name" is followed directly by "3 metadata". The desc literal is split because a
    // hexadecimal escape takes in every hex digit that follows, and "18" would become part of
    // "\x93".
    const std::vector<std::string> expected = {
        "1",
        "2 gpx xmlns=http://www.topografix.com/GPX/1/1 creator=Trailhand 4.2 version=1.1 "
        "xmlns:xsi=http://www.w3.org/2001/XMLSchema-instance",
        "4",
        "2 metadata",
        "2 name = Lakes & Hills",
        "3 metadata",
        "2 wpt lat=46.5197 lon=6.6323",
        "2 ele = 372.5",
        "2 name = Caf\xC3\xA9 du Lac",
        "2 desc = Open 8\xE2\x80\x93"
        "18 <closed Mon>",
        "3 wpt",
        "2 wpt lon=7.4474 lat=46.9480",
        "2 name = Bridge \"Nydegg\"",
        "2 sym = Flag, Blue",
        "3 wpt",
        "3 gpx",
    };
    EXPECT_EQ(walk(xml.reader, kTextElements), expected);
}

// The expected "5" line has no name because the target of a processing instruction is not kept.
// The "6 trkpt" node carries its attributes like a start tag, but no "3 trkpt" line follows it.
TEST(XmlReader, ReadsTrackFileWithCrLfSingleQuotesAndEmptyElements) {
    Xml xml(readFixture("track.gpx"));
    const std::vector<std::string> expected = {
        "1",
        "5",
        "2 gpx version=1.1 creator=LoggerX",
        "2 trk",
        "2 name = Morning run",
        "2 trkseg",
        "2 trkpt lat=52.5200 lon=13.4050",
        "2 ele = 34",
        "2 time = 2024-06-01T06:00:00Z",
        "3 trkpt",
        "6 trkpt lat=52.5210 lon=13.4071",
        "3 trkseg",
        "3 trk",
        "3 gpx",
    };
    EXPECT_EQ(walk(xml.reader, kTextElements), expected);
}

// "Start   A" must keep its three blanks, which depends on the blank being a plain character in
// text syntax. References without a usable value, such as "&unknown;" and "&#0;", come out as
// written.
TEST(XmlReader, ReadsRouteFileKeepingBlanksAndUnknownReferences) {
    Xml xml(readFixture("route.gpx"));
    const std::vector<std::string> expected = {
        "1",
        "4",
        "2 gpx version=1.1 creator=Plan & Go",
        "2 rte",
        "2 name = Z\xC3\xBCrich \xE2\x86\x92 Gen\xC3\xA8ve",
        "2 rtept lat=47.3769 lon=8.5417",
        "2 name = Start   A",
        "3 rtept",
        "2 rtept lat=46.2044 lon=6.1432",
        "2 name = Gen\xC3\xA8ve && more &unknown; &#0; &#; a & b",
        "3 rtept",
        "3 rte",
        "3 gpx",
    };
    EXPECT_EQ(walk(xml.reader, kTextElements), expected);
}

// The message that is only the common prefix comes from one place, the check in readElementText
// that "/" follows "<".
TEST(XmlReader, RejectsMalformedFilesWithTheirMessages) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"bad_attribute.gpx", "An error occurred while parsing the XML. Equality sign was not found."},
        {"bad_symbol_code.gpx", "Incorrect symbol code."},
        {"bad_unclosed_comment.gpx", "An error occurred while parsing the XML. Could not find \">\" symbol"},
        {"bad_nested_text.gpx", "An error occurred while parsing the XML."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xmlMessage(readFixture(c.file), kTextElements), c.message) << c.file;
    }
}

// --- Nodes --------------------------------------------------------------------

TEST(XmlReader, ClassifiesNodes) {
    // "<?xmlx a?>" is no declaration because the target must be exactly three units long. Nodes
    // starting with "<?" or "<!" are expected to have an empty name.
    struct Case {
        const char* document;
        std::int32_t type;
        const char* name;
    } cases[] = {
        {"<br/>", os::XMLReader::kEmptyElement, "br"},
        {"<br />", os::XMLReader::kEmptyElement, "br"},
        {"<br/ >", os::XMLReader::kEmptyElement, "br"},
        {"  text before <a>", os::XMLReader::kElementStart, "a"},
        {"</a>", os::XMLReader::kElementEnd, "a"},
        {"</a junk=1 >", os::XMLReader::kElementEnd, "a"},
        {"<?xml version=\"1.0\"?>", os::XMLReader::kDeclaration, ""},
        {"<?XML version=\"1.0\"?>", os::XMLReader::kDeclaration, ""},
        {"<?php x?>", os::XMLReader::kProcessing, ""},
        {"<?xmlx a?>", os::XMLReader::kProcessing, ""},
        {"<!-- a -->", os::XMLReader::kMarkupDeclaration, ""},
        {"<!DOCTYPE gpx>", os::XMLReader::kMarkupDeclaration, ""},
        {"<a\r\n\tb='1'\n>", os::XMLReader::kElementStart, "a"},
    };
    for (const Case& c : cases) {
        Xml xml(c.document);
        // A fatal assertion is used because the checks after it would otherwise look at a reader
        // that holds no node.
        ASSERT_TRUE(xml.reader.readNode()) << c.document;
        EXPECT_EQ(xml.reader.nodeType(), c.type) << c.document;
        EXPECT_EQ(toUtf8(xml.reader.name()), c.name) << c.document;
    }
}

// No "-->" is looked for: the first read ends after "<!-- a >", and " b -->" then counts as text
// in front of "<c>".
TEST(XmlReader, CommentEndsAtItsFirstClosingBracket) {
    Xml xml("<!-- a > b --><c>");
    ASSERT_TRUE(xml.reader.readNode());
    EXPECT_EQ(xml.reader.nodeType(), os::XMLReader::kMarkupDeclaration);
    // What followed the first ">" is skipped up to the next "<".
    ASSERT_TRUE(xml.reader.readNode());
    EXPECT_EQ(toUtf8(xml.reader.name()), "c");
    EXPECT_FALSE(xml.reader.readNode());
}

// A lone "<" gives kNone and not kUnknown, because the end of the input is noticed before
// classification begins.
TEST(XmlReader, EndOfInputGivesFalseAndClearsTheNode) {
    for (const char* document : {"", "no markup at all", "<"}) {
        Xml xml(document);
        EXPECT_FALSE(xml.reader.readNode()) << document;
        EXPECT_EQ(xml.reader.nodeType(), os::XMLReader::kNone) << document;
    }
    Xml xml("<a x='1'>");
    ASSERT_TRUE(xml.reader.readNode());
    // The reader clears its state before searching for "<", so a false result does not leave the
    // previous element's name and attributes visible.
    EXPECT_FALSE(xml.reader.readNode());
    EXPECT_EQ(xml.reader.attributeCount(), 0u);
    EXPECT_TRUE(xml.reader.name().isEmpty());
}

TEST(XmlReader, AttributesKeepDocumentOrderAndMatchCaseSensitively) {
    // The third attribute shows two permitted forms at once, a quoted name with a blank in it and
    // a value without quotes.
    Xml xml("<wpt lat=\"52.1\" lon='13.2' \"quoted name\"=v note=\"&lt;&#65;&#x42;&gt;\">");
    ASSERT_TRUE(xml.reader.readNode());
    EXPECT_EQ(xml.reader.nodeType(), os::XMLReader::kElementStart);
    ASSERT_EQ(xml.reader.attributeCount(), 4u);
    EXPECT_EQ(toUtf8(xml.reader.attributeAt(0).first), "lat");
    EXPECT_EQ(toUtf8(xml.reader.attributeAt(1).first), "lon");
    EXPECT_EQ(toUtf8(xml.reader.attributeAt(2).first), "quoted name");
    // Stored raw, decoded when asked for.
    EXPECT_EQ(toUtf8(xml.reader.attributeAt(3).second), "&lt;&#65;&#x42;&gt;");

    // Starting with old content shows that a hit replaces the value, and the failed lookup of
    // "LAT" below shows that a miss empties it.
    os::String value(u"stale");
    EXPECT_TRUE(xml.reader.attribute(u"lat", value));
    EXPECT_EQ(toUtf8(value), "52.1");
    EXPECT_TRUE(xml.reader.attribute(u"note", value));
    EXPECT_EQ(toUtf8(value), "<AB>");
    EXPECT_FALSE(xml.reader.attribute(u"LAT", value));
    EXPECT_TRUE(value.isEmpty());
    // A prefix of an existing name must not match "lat".
    EXPECT_FALSE(xml.reader.attribute(u"la", value));
}

// Input that ends too early takes the same branch as a wrong token, so "<a b" and "<a b>" share a
// message. "</a" gets further: its name is read, and only the search for ">" fails.
TEST(XmlReader, MalformedMarkupThrowsItsMessage) {
    const std::string p = "An error occurred while parsing the XML. ";
    struct Case {
        const char* document;
        std::string message;
    } cases[] = {
        {"<a b>", p + "Equality sign was not found."},
        {"<a b", p + "Equality sign was not found."},
        {"<a b=>", p + "Incorrect type (neither word nor string) after equality sign."},
        {"<a b=", p + "Incorrect type (neither word nor string) after equality sign."},
        {"<a =1>", p + "Incorrect type (neither word nor string)."},
        {"<a", p + "Incorrect type (neither word nor string)."},
        {"<a/x>", p + "Closing bracket \">\" was not found."},
        {"<a/", p + "Closing bracket \">\" was not found."},
        {"</>", p + "Incorrect token type."},
        {"</'a'>", p + "Incorrect token type."},
        {"<?'x'?>", p + "Unknown node type."},
        {"<?>", p + "Unknown node type."},
        {"<?", p + "Unknown node type."},
        {"<=a>", p + "Unknown node type."},
        {"<<a>", p + "Unknown node type."},
        {"</a", p + "Could not find \">\" symbol"},
        {"<?xml version='1.0'", p + "Could not find \">\" symbol"},
        {"<!-- never closed", p + "Could not find \">\" symbol"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlMessage(c.document), c.message) << c.document;
}

// A quoted attribute name holding a zero unit could never be asked for by
// name: it is refused, while zero units in values stay readable.
TEST(XmlReader, AttributeNameWithZeroUnitIsRefused) {
    const std::string p = "An error occurred while parsing the XML. ";
    // The s suffix matters: it builds strings with their full length, while a plain literal passed
    // as a character pointer would end at the first zero.
    for (const std::string& document : {"<z\"\0\"=z>"s, "<z a=1 'b\0c'=2/>"s, "<z \"\0\0\0\"=z>"s}) {
        EXPECT_EQ(xmlMessage(document), p + "Incorrect type (neither word nor string).");
    }
    Xml xml("<z a=\"x\0y\"/>"s);
    ASSERT_TRUE(xml.reader.readNode());
    ASSERT_EQ(xml.reader.attributeCount(), 1u);
    os::String value;
    ASSERT_TRUE(xml.reader.attribute(u"a", value));
    // The three units are "x", zero and "y", so the value is not cut at the zero.
    EXPECT_EQ(value.length(), 3u);
    EXPECT_EQ(value.c_str()[1], 0);
}

// The read fails when ">" arrives where "=" was needed after "y". By then "x" has been stored and
// ">" consumed, so the next read continues at "<b/>".
TEST(XmlReader, FailedReadIsClearedByTheNext) {
    Xml xml("<a x='1' y> <b/>");
    EXPECT_THROW(xml.reader.readNode(), XMLFormatException);
    // The partial node is still there until the next read.
    EXPECT_EQ(toUtf8(xml.reader.name()), "a");
    EXPECT_EQ(xml.reader.attributeCount(), 1u);
    ASSERT_TRUE(xml.reader.readNode());
    EXPECT_EQ(xml.reader.nodeType(), os::XMLReader::kEmptyElement);
    EXPECT_EQ(toUtf8(xml.reader.name()), "b");
    EXPECT_EQ(xml.reader.attributeCount(), 0u);
}

TEST(XmlReader, UnclassifiedNodeStaysUnknownAfterItsError) {
    Xml xml("<=a>");
    EXPECT_THROW(xml.reader.readNode(), XMLFormatException);
    EXPECT_EQ(xml.reader.nodeType(), os::XMLReader::kUnknown);
}

TEST(XmlReader, TokenizerErrorsComeThroughAsTheirOwn) {
    // Quoted values go through the tokenizer's escapes: a backslash and an
    // "x" without four hexadecimal digits is the tokenizer's error.
    Xml xml("<link href=\"C:\\xfiles\">");
    // The C++ literal puts a single backslash before "xfiles". Of the characters after the "x",
    // "f" is a hexadecimal digit but "i" is not, so four digits are not reached.
    EXPECT_THROW(xml.reader.readNode(), os::TokenizerFormatException);
}

// --- Text -----------------------------------------------------------------------

TEST(XmlReader, ReadsElementTextAsWritten) {
    struct Case {
        const char* document;
        const char* text;
    } cases[] = {
        {"<n>Tom &amp; Jerry &lt;3</n>", "Tom & Jerry <3"},
        {"<n>  two  blanks\tand\r\nlines </n>", "  two  blanks\tand\r\nlines "},
        {"<n>it's \"quoted\" = /fine/</n>", "it's \"quoted\" = /fine/"},
        {"<n></n>", ""},
        {"<n>end tag name is not checked</other>", "end tag name is not checked"},
    };
    for (const Case& c : cases) {
        Xml xml(c.document);
        ASSERT_TRUE(xml.reader.readNode()) << c.document;
        os::String text(u"stale");
        EXPECT_TRUE(xml.reader.readElementText(text)) << c.document;
        EXPECT_EQ(toUtf8(text), c.text) << c.document;
        // The type is cleared by the text read, so a caller has to decide from nodeType() before
        // reading the text.
        EXPECT_EQ(xml.reader.nodeType(), os::XMLReader::kNone);
        // No further node may turn up, which shows that the closing tag was consumed together with
        // the text.
        EXPECT_FALSE(xml.reader.readNode()) << c.document;
    }
}

// In the first document "child" follows "<" where "/" is required; in the second the input ends
// there; in the third the blank arrives as a token. The fourth passes that check and fails on the
// missing ">". 65536 is the first value that does not fit in 16 bits.
TEST(XmlReader, ElementTextFailures) {
    const std::string p = "An error occurred while parsing the XML.";
    struct Case {
        const char* document;
        std::string message;
    } cases[] = {
        {"<n>before <child>x</child></n>", p},
        {"<n>no closing tag", p},
        {"<n>text< /n>", p},
        {"<n>text</n", p + " The closing symbol \">\" has not been found."},
        {"<n>&#65536;</n>", "Incorrect symbol code."},
    };
    for (const Case& c : cases) {
        Xml xml(c.document);
        ASSERT_TRUE(xml.reader.readNode()) << c.document;
        os::String text;
        try {
            xml.reader.readElementText(text);
            ADD_FAILURE() << "no error: " << c.document;
        } catch (const XMLFormatException& e) {
            EXPECT_EQ(toUtf8(e.message()), c.message) << c.document;
        }
    }
}

// --- References and escaping ---------------------------------------------------

TEST(XmlReader, DecodesReferences) {
    // Hexadecimal and decimal forms must agree: 0x20AC is 8192 + 160 + 12 = 8364. In "&#65abc;"
    // the digits end at "a", leaving 65, and 0xFFFF is the largest code accepted.
    struct Case {
        const char16_t* text;
        const char16_t* decoded;
    } cases[] = {
        {u"Tom &amp; Jerry &lt;3", u"Tom & Jerry <3"},
        {u"&#65;&#x42;", u"AB"},
        {u"&quot;&apos;&gt;&lt;&amp;", u"\"'><&"},
        {u"&#x20AC;&#8364;&#xffff;", u"\u20AC\u20AC\uFFFF"},
        {u"&#00065;", u"A"},
        {u"&#65abc;", u"A"},
        // Zero or no digits, an upper-case X, an unknown or differently cased
        // name: left as written.
        {u"&#0; &#; &#x; &#X41; &#xZ;", u"&#0; &#; &#x; &#X41; &#xZ;"},
        {u"&nbsp; &AMP; &ampx; &; &am;", u"&nbsp; &AMP; &ampx; &; &am;"},
        {u"a & b", u"a & b"},
        {u"no semicolon &amp", u"no semicolon &amp"},
        // Another "&" before the ";" makes the first one plain text.
        {u"a & b &amp; c", u"a & b & c"},
        {u"&&&lt;", u"&&<"},
        {u"&amp;amp;", u"&amp;"},
        {u"", u""},
        {u"plain", u"plain"},
    };
    for (const Case& c : cases) {
        os::String text(c.text);
        os::XMLReader::decodeEntities(text);
        EXPECT_EQ(toUtf8(text), toUtf8(c.decoded)) << toUtf8(c.text);
    }
}

// Zero units inside a reference are part of its name, so no predefined
// name matches; the comparison must stop at the end of the name it tries.
TEST(XmlReader, ReferenceNamesHoldingZeroUnitsStayAsWritten) {
    for (const char16_t* name : {u"lt", u"gt", u"amp", u"apos", u"quot"}) {
        for (std::uint32_t zeros : {1u, 2u, 9u}) {
            // The reference is assembled unit by unit because a zero inside a literal would end
            // the string. For "lt" and one zero, the comparison reaches index 2, finds the end of
            // the name there and reports no match.
            os::String text(u"&");
            text.append(name);
            for (std::uint32_t i = 0; i < zeros; ++i) text.appendChar(0);
            text.appendChar(u';');
            const os::String written = text;
            os::XMLReader::decodeEntities(text);
            EXPECT_TRUE(text.equals(written)) << toUtf8(name) << " with " << zeros << " zeros";
        }
    }
    // The same through an attribute value and element text.
    Xml xml("<a v=\"&quot\0\0\0;&gt;\"><b>&gt\0\0;&lt;</b></a>"s);
    ASSERT_TRUE(xml.reader.readNode());
    os::String value;
    ASSERT_TRUE(xml.reader.attribute(u"v", value));
    // Five units of "&quot", three zeros and ";" stay as nine units, and "&gt;" adds one, so ">"
    // is at index 9.
    EXPECT_EQ(value.length(), 10u);
    EXPECT_EQ(value.c_str()[9], u'>');
    ASSERT_TRUE(xml.reader.readNode());
    ASSERT_TRUE(xml.reader.readElementText(value));
    // "&gt", two zeros and ";" make six units that stay, and the decoded "<" follows at index 6.
    EXPECT_EQ(value.length(), 7u);
    EXPECT_EQ(value.c_str()[6], u'<');
}

// In the third case a valid "&amp;" comes before the bad code. It must still be undecoded
// afterwards, which holds because the result is built in a separate string. The twenty nines throw
// at the fifth digit, when 9999 becomes 99999.
TEST(XmlReader, CharacterCodeBeyondSixteenBitsThrowsAndKeepsTheText) {
    for (const char16_t* bad : {u"&#70000;", u"&#65536;", u"x &amp; &#x10000;", u"&#99999999999999999999;",
                                u"&#xFFFFFFFFFFFFFFFFFFFF;"}) {
        os::String text(bad);
        try {
            os::XMLReader::decodeEntities(text);
            ADD_FAILURE() << "no error: " << toUtf8(bad);
        } catch (const XMLFormatException& e) {
            EXPECT_EQ(toUtf8(e.message()), "Incorrect symbol code.");
        }
        EXPECT_EQ(toUtf8(text), toUtf8(bad));
    }
}

TEST(XmlReader, EscapesForWriting) {
    struct Case {
        const char16_t* text;
        const char16_t* escaped;
    } cases[] = {
        {u"a<b & 'c'", u"a&lt;b &amp; &apos;c&apos;"},
        {u"\"x\" > y", u"&quot;x&quot; &gt; y"},
        {u"<<>>", u"&lt;&lt;&gt;&gt;"},
        {u"plain text", u"plain text"},
        {u"", u""},
        {u"&amp;", u"&amp;amp;"},
    };
    // Text that already looks escaped is escaped again: "&amp;" becomes "&amp;amp;". That is what
    // lets a single decoding return the original.
    for (const Case& c : cases) {
        os::String text(c.text);
        os::xmlEscape(text);
        EXPECT_EQ(toUtf8(text), toUtf8(c.escaped)) << toUtf8(c.text);
        // Escaping then decoding gives the text back.
        os::XMLReader::decodeEntities(text);
        EXPECT_EQ(toUtf8(text), toUtf8(c.text));
    }
}

TEST(XmlReader, EscapeStopsAtEmbeddedZero) {
    const char16_t raw[] = {u'<', 0, u'<', u'x'};
    os::String text(raw, 4);
    os::xmlEscape(text);
    // Only the "<" before the zero grows, from one unit to four, so the length goes from 4 to 7.
    // The zero and the "<x" behind it move up by three and keep their values.
    ASSERT_EQ(text.length(), 7u);
    EXPECT_EQ(toUtf8(os::String(text.c_str(), 4)), "&lt;");
    EXPECT_EQ(text.c_str()[4], 0);
    EXPECT_EQ(text.c_str()[5], u'<');
    EXPECT_EQ(text.c_str()[6], u'x');

    // Nothing before the zero needs escaping, so the growth is 0 and the function returns without
    // resizing, even though a "<" follows the zero.
    const char16_t plain[] = {u'a', 0, u'<'};
    os::String unchanged(plain, 3);
    os::xmlEscape(unchanged);
    EXPECT_EQ(unchanged.length(), 3u);
    EXPECT_EQ(unchanged.c_str()[2], u'<');
}

}  // namespace

}  // namespace os
