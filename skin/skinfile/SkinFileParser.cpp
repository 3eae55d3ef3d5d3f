/*
 * Turns a skin's text into a filled SkinData and, on request, into the services object a factory
 * builds from it. The constructor loads tables of known names, each tied to an index; prepare
 * sizes the output tables to match; parseInto then checks the header and walks the sections, which
 * are written as a name and a body in braces. Section readers and value readers share one
 * forward-only tokenizer, so the order of calls is the grammar of the file. Bad input leaves by
 * exception, and the output may then be half filled.
 */
#include "skin/skinfile/SkinFileParser.h"

#include <new>

#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "skin/skinfile/SkinFileParserExceptions.h"
#include "skin/skinfile/SkinNames.h"
#include "skin/skinfile/SkinVocabulary.h"

namespace skin {

using Tokenizer = SkinFileParserTokenizer;

namespace {
constexpr std::uint32_t kLogPixelMax = 255;
constexpr std::uint32_t kOutlineWidthMax = 10;
constexpr std::uint32_t kByteMax = 255;
constexpr std::uint32_t kOpacityMax = 0xFF;
constexpr std::uint32_t kTypeMax = 0xFFFF;
constexpr std::uint32_t kFontOutlineMin = 1;
// The outline range starts at 1, so a font line with 0 is rejected rather than read as "no
// outline".
constexpr std::uint32_t kFontOutlineMax = 2;
// Far above any text on a screen of the device; a font's glyph bitmaps grow
// with the square of its size, so a damaged size must not reach the font
// engine.
constexpr std::uint32_t kFontSizeMax = 255;

// Turns the false that resize returns on failure into an exception, so that the code after it can
// index the table without checking again.
template <class T>
void resizeOrThrow(os::Vector<T>& table, std::uint32_t size) {
    if (!table.resize(size)) throw std::bad_alloc();
}
}  // namespace

// Ties names to table slots before anything is read. Where a loop passes its counter as the index,
// the position in the name array is the slot, so reordering that array moves the values. The icon
// number vector is kept by address and must outlive the parser.
SkinFileParser::SkinFileParser(os::InputStream& stream, const os::Vector<std::int32_t>& iconNumbers)
    : tokenizer_(stream), iconNumbers_(&iconNumbers) {
    for (const IndexedName& font : kFontNames) fonts_.predefine(os::String(font.name), font.index);
    for (const IndexedName& colour : kColourNames) colours_.predefine(os::String(colour.name), colour.index);
    // Named colours take the slots just after the regular table: entry 0 is at kColourTableSize,
    // entry 1 at kColourTableSize + 1. prepare writes their values by the same sum, so the two
    // loops must change together.
    for (std::uint32_t i = 0; i < kNamedColourCount; ++i) {
        colours_.predefine(os::String(kNamedColours[i].name), static_cast<std::int32_t>(kColourTableSize + i),
                           0xFFFFFFFFu);
    }
    for (const IndexedName& style : kRouteStyleNames)
        routeStyles_.predefine(os::String(style.name), style.index);
    for (std::uint32_t i = 0; i < kGeneralIntegerCount; ++i) {
        generalNumbers_.predefine(kGeneralIntegerNames[i], static_cast<std::int32_t>(i));
    }
    for (std::uint32_t i = 0; i < kGeneralRealCount; ++i) {
        generalFloats_.predefine(kGeneralRealNames[i], static_cast<std::int32_t>(i));
    }
    for (std::uint32_t i = 0; i < kGeneralFlagCount; ++i) {
        generalFlags_.predefine(kGeneralFlagNames[i], static_cast<std::int32_t>(i));
    }
    // readSection casts this index to Section, so the order of kSectionNames must be that of the
    // enum.
    for (std::uint32_t i = 0; i < kSectionCount; ++i)
        sections_.predefine(kSectionNames[i], static_cast<std::int32_t>(i));
}

SkinFileParser::~SkinFileParser() = default;

// Must run before any section is read, because the readers index straight into these tables. The
// icon numbers are passed on as the same pointer, not as a copy.
void SkinFileParser::prepare(graphics::SkinData& out) {
    out.iconNumbers = iconNumbers_;
    resizeOrThrow(out.fonts, kFontTableSize);
    out.fonts[0] = graphics::SkinFontRecord{0, 0, 0, 1};
    // Room for both ranges is made first, since the loop below writes past kColourTableSize.
    resizeOrThrow(out.colours, kColourTableSize + kNamedColourCount);
    for (std::uint32_t i = 0; i < kNamedColourCount; ++i)
        out.colours[kColourTableSize + i] = kNamedColours[i].rgba;
    resizeOrThrow(out.routeStyles, kRouteStyleNameCount);
    resizeOrThrow(out.generalNumbers, kGeneralIntegerCount);
    resizeOrThrow(out.generalFloats, kGeneralRealCount);
    resizeOrThrow(out.generalFlags, kGeneralFlagCount);
}

// Sections are taken in the order they are written, but that order can matter: a colour given by
// name is copied when it is read, so a Pens section sees only what the colour table holds by then.
// data_ points at the caller's object for the length of the call, as the readers have no other way
// to reach it.
void SkinFileParser::parseInto(graphics::SkinData& out) {
    prepare(out);
    data_ = &out;
    readHeader();
    while (tokenizer_.peek() != Tokenizer::kEof) {
        const os::String name = readWord();
        // Taken before empty lines are skipped, so that an error about the name gives its own line
        // and not that of the brace.
        const std::uint32_t nameLine = line();
        skipEmptyLines();
        expect('{');
        skipEmptyLines();
        const std::uint32_t section =
            static_cast<std::uint32_t>(sections_.defineOrFail(name, nameLine).index);
        // The reader stops in front of the closing brace without taking it; the expect below
        // consumes it.
        readSection(section);
        skipEmptyLines();
        expect('}');
        skipEmptyLines();
    }
    // Can only be asked at the end of the file, since a section may still turn up until then.
    sections_.checkComplete(os::String(u"Some skin-file sections are missing"), kSectionCount);
    data_ = nullptr;
}

os::RefPtr<graphics::SkinServices> SkinFileParser::parse(graphics::SkinProvider& provider) {
    parseInto(ownData_);
    graphics::SkinFactory* factory = graphics::SkinFactory::current();
    // Checked after parsing, so a malformed file throws even when there is no factory, and null
    // means that the text was read but nothing could build from it.
    if (!factory) return nullptr;
    return factory->create(provider, ownData_);
}

os::RefPtr<graphics::SkinServices> SkinFileParser::parseFile(os::InputStream& stream,
                                                             const os::Vector<std::int32_t>& iconNumbers,
                                                             graphics::SkinProvider& provider) {
    // The parser and its ownData_ are gone when this returns, so what the factory creates must not
    // go on referring to that data.
    SkinFileParser parser(stream, iconNumbers);
    return parser.parse(provider);
}

// --- Tokens ------------------------------------------------------------------

std::uint32_t SkinFileParser::line() const { return tokenizer_.lineCount() + 1; }

void SkinFileParser::unexpected(std::int32_t expectedKind) const {
    unexpected(Tokenizer::kindName(expectedKind));
}

// Describes the token the tokenizer holds now, so it has to be called before anything else is
// scanned.
void SkinFileParser::unexpected(const os::String& expectedName) const {
    throw UnexpectedTokenException(
        os::String::format(u"Expected token \"%ls\", but got \"%ls\" for term \"%ls\" at line %u",
                           expectedName, Tokenizer::kindName(tokenizer_.kind()), tokenizer_.tokenText(),
                           line()));
}

void SkinFileParser::formatError(const os::String& message) const {
    throw SkinFileParserFormatException(message);
}

// Consumes the token even when it is the wrong kind; there is no way back, only the exception.
void SkinFileParser::expect(std::int32_t kind) {
    if (tokenizer_.scan() != kind) unexpected(kind);
}

// Peeks before it scans, so the first token that is not a line end stays for the caller. Its kind
// is returned.
std::int32_t SkinFileParser::skipEmptyLines() {
    while (tokenizer_.peek() == Tokenizer::kEol) tokenizer_.scan();
    return tokenizer_.kind();
}

// At least one line end is required, then further blank lines are allowed. A closing brace on the
// same line as the last record is therefore an error.
void SkinFileParser::endRecord() {
    expect(Tokenizer::kEol);
    skipEmptyLines();
}

os::String SkinFileParser::readWord() {
    expect(Tokenizer::kWord);
    return os::String(tokenizer_.word(), tokenizer_.wordLength());
}

// The signature words are compared one token at a time without regard to case, so spacing between
// them does not matter. The version must match exactly, and nothing may follow it on its line.
void SkinFileParser::readHeader() {
    for (const os::String& expected : kSignatureWords) {
        const os::String word = readWord();
        if (word.compareRangeNoCase(expected) != 0) {
            formatError(os::String::format(u"Bad skin file signature at line %u", line()));
        }
    }
    version_ = readUnsigned();
    if (version_ != kSkinFileVersion) {
        throw SkinFileParserVersionException(
            os::String::format(u"Not supported file version %u at line %u: must be in range [%u;%u]",
                               version_, line(), kSkinFileVersion, kSkinFileVersion));
    }
    endRecord();
}

// Each reader begins at its first entry or at the closing brace, as parseInto has skipped the
// empty lines. Events and warnings share one reader, told apart by the target table and the flag.
void SkinFileParser::readSection(std::uint32_t section) {
    switch (static_cast<Section>(section)) {
    case Section::General:
        readGeneral();
        break;
    case Section::Fonts:
        readFonts();
        break;
    case Section::Colors:
        readColours();
        break;
    case Section::Pens:
        readPens();
        break;
    case Section::Polygons:
        readPolygons();
        break;
    case Section::Polylines:
        readPolylines();
        break;
    case Section::Points:
        readPoints();
        break;
    case Section::Events:
        readEvents(data_->events, true);
        break;
    case Section::Warns:
        readEvents(data_->warnings, false);
        break;
    case Section::BrandPoints:
        readBrandPoints();
        break;
    case Section::PointsStarsRating:
        readStarPoints();
        break;
    case Section::InterfaceIcons:
        readInterfaceIcons();
        break;
    case Section::InterfaceBrandPoints:
        readInterfaceBrandPoints();
        break;
    case Section::Images3d:
        readImages3d();
        break;
    case Section::GlFogs:
        readFogs();
        break;
    case Section::Gl3dBuildingsOpacities:
        readBuildingOpacities();
        break;
    }
}

// --- Value forms -------------------------------------------------------------

std::int32_t SkinFileParser::readDecimal() {
    expect(Tokenizer::kDecimal);
    return tokenizer_.intValue();
}

std::uint32_t SkinFileParser::readUnsigned() {
    const std::int32_t value = readDecimal();
    // Tested while still signed: after the cast, -1 would be 4294967295 and pass for a large
    // number.
    if (value < 0)
        formatError(
            os::String::format(u"Bad number %d at line %u: expected non-negative value", value, line()));
    return static_cast<std::uint32_t>(value);
}

std::uint8_t SkinFileParser::readByte() {
    const std::uint32_t value = readUnsigned();
    // Checked before narrowing, as 256 would otherwise become 0.
    if (value > kByteMax) {
        formatError(
            os::String::format(u"Bad number %u at line %u: must be in range[0;%u]", value, line(), kByteMax));
    }
    return static_cast<std::uint8_t>(value);
}

// Reads one width or two joined by a slash. "3" gives first 3 and flags 1; "3/5" gives first 3,
// second 5 and flags 3. Bit 2 is what tells a second width of 0 from one that was not written.
graphics::WidthPair SkinFileParser::readWidthPair() {
    graphics::WidthPair pair;
    pair.first = readByte();
    pair.flags = 1;
    if (tokenizer_.peek() == '/') {
        tokenizer_.scan();
        pair.second = readByte();
        pair.flags |= 2;
    }
    return pair;
}

std::uint8_t SkinFileParser::readBoolean() {
    const os::String word = readWord();
    if (word.compareRangeNoCase(kTrueWord) == 0) return 1;
    if (word.compareRangeNoCase(kFalseWord) == 0) return 0;
    formatError(os::String::format(u"Expected boolean \"true\" or \"false\", but got \"%ls\" at line %u",
                                   word, line()));
}

// A whole number is accepted too, so "2" reads as 2.0.
double SkinFileParser::readFloat() {
    const std::int32_t kind = tokenizer_.scan();
    if (kind == Tokenizer::kFloat) return tokenizer_.floatValue();
    if (kind == Tokenizer::kDecimal) return static_cast<double>(tokenizer_.intValue());
    unexpected(Tokenizer::kFloat);
}

// Takes a hex number or the name of a colour. A name yields the value its slot holds at this
// moment, so later changes to that slot do not reach the result.
std::uint32_t SkinFileParser::readColour() {
    const std::int32_t kind = tokenizer_.scan();
    if (kind == Tokenizer::kHex) {
        const std::uint32_t value = static_cast<std::uint32_t>(tokenizer_.intValue());
        // A value whose top byte is zero counts as written without alpha and becomes opaque.
        const std::uint32_t alpha = value < 0x1000000u ? 0xFFu : value >> 24;
        const std::uint32_t red = (value >> 16) & 0xFF, green = (value >> 8) & 0xFF, blue = value & 0xFF;
        // The file has red above blue, the tables have red in the lowest byte: 0x112233 becomes
        // 0xFF332211 and 0x80112233 becomes 0x80332211.
        return red | green << 8 | blue << 16 | alpha << 24;
    }
    if (kind == Tokenizer::kWord) {
        const os::String name(tokenizer_.word(), tokenizer_.wordLength());
        return data_->colours[static_cast<std::uint32_t>(colours_.lookupDefined(name, line()))];
    }
    unexpected(Tokenizer::kHex);
}

std::int32_t SkinFileParser::readFont() {
    const os::String name = readWord();
    return fonts_.lookupDefined(name, line());
}

std::int16_t SkinFileParser::readPenStyle() {
    const os::String name = readWord();
    for (const PenStyleName& pen : kPenStyles) {
        if (name.compareRangeChars(pen.name) == 0) return pen.style;
    }
    formatError(os::String::format(u"Bad pen style name \"%ls\" at line %u", name, line()));
}

std::uint16_t SkinFileParser::readType() {
    expect(Tokenizer::kHex);
    // The cast to unsigned makes a value with the top bit set fail the range check as too large,
    // instead of slipping under it as negative.
    const std::uint32_t value = static_cast<std::uint32_t>(tokenizer_.intValue());
    if (value > kTypeMax) {
        formatError(
            os::String::format(u"Bad TypeXX parameter value 0x%x at line %u: must be in range[0x0;0x%x]",
                               value, line(), kTypeMax));
    }
    return static_cast<std::uint16_t>(value);
}

std::uint32_t SkinFileParser::readOpacity() {
    expect(Tokenizer::kHex);
    const std::uint32_t value = static_cast<std::uint32_t>(tokenizer_.intValue());
    if (value > kOpacityMax) {
        formatError(os::String::format(u"Bad opacity 0x%x at line %u: must be in range[0x0;0x%x]", value,
                                       line(), kOpacityMax));
    }
    return value;
}

std::uint8_t SkinFileParser::readOpacityPercent() {
    const std::uint32_t value = readUnsigned();
    if (value > 100) {
        formatError(os::String::format(u"Bad opacity percent %u at line %u (must be in range [0;%u])", value,
                                       line(), 100u));
    }
    // Scales 0..100 to 0..255 and rounds down: 50 gives 127, 1 gives 2 and 100 gives 255. The
    // product is at most 25500, so it cannot overflow.
    return static_cast<std::uint8_t>(value * 255u / 100u);
}

// --- Sections: general, fonts, colors, pens ------------------------------------

void SkinFileParser::readGeneral() {
    // If the closing brace is missing, the end of the file is not a word, so readWord throws and
    // the loop cannot run on. The other section loops here end the same way.
    while (tokenizer_.peek() != '}') {
        const os::String name = readWord();
        const std::uint32_t nameLine = line();
        // The table that knows the name decides how the value is written: whole number, real or
        // boolean. A name in none of them is an error, so this section cannot add names of its
        // own.
        if (generalNumbers_.contains(name)) {
            const std::uint32_t id =
                static_cast<std::uint32_t>(generalNumbers_.define(name, nameLine)->index);
            std::uint32_t value;
            // These two settings are opacities written in hex up to 0xFF; the other whole numbers
            // are decimal.
            if (id == kInvisibleRouteOpacityId || id == kPassedRouteOpacityId) {
                value = readOpacity();
            } else {
                value = readUnsigned();
                if (id == kLogPixelId && value > kLogPixelMax) {
                    formatError(os::String::format(
                        u"Bad LogPixel parameter value %u at line %u: must be in range[0;%u]", value, line(),
                        kLogPixelMax));
                }
                if (id == kOutlineWidthId && value > kOutlineWidthMax) {
                    formatError(os::String::format(
                        u"Bad OutlineWidth parameter %u at line %u: value must be in range [0;%u]", value,
                        line(), kOutlineWidthMax));
                }
            }
            // The id is both the position in the name list and the slot, which prepare has already
            // made room for.
            data_->generalNumbers[id] = value;
        } else if (generalFloats_.contains(name)) {
            const double value = readFloat();
            data_->generalFloats[static_cast<std::uint32_t>(generalFloats_.define(name, line())->index)] =
                value;
        } else if (generalFlags_.contains(name)) {
            const std::uint8_t value = readBoolean();
            data_->generalFlags[static_cast<std::uint32_t>(generalFlags_.define(name, line())->index)] =
                value;
        } else {
            formatError(os::String::format(u"Bad parameter name \"%ls\" in section \"%ls\" at line %u", name,
                                           kSectionNames[static_cast<std::uint32_t>(Section::General)],
                                           line()));
        }
        endRecord();
    }
    const os::String& setName = kSectionNames[static_cast<std::uint32_t>(Section::General)];
    generalNumbers_.checkComplete(setName, kGeneralIntegerCount);
    generalFloats_.checkComplete(setName, kGeneralRealCount);
    generalFlags_.checkComplete(setName, kGeneralFlagCount);
}

void SkinFileParser::readFonts() {
    while (tokenizer_.peek() != '}') {
        const os::String name = readWord();
        // The call is given the font table and may lengthen it, so the reference holds only while
        // nothing else is added. The reads below take tokens and leave the table alone.
        graphics::SkinFontRecord& font = fonts_.defineOrAppend(name, line(), data_->fonts);
        const std::uint32_t size = readUnsigned();
        if (size > kFontSizeMax) {
            formatError(os::String::format(u"Bad font size %u at line %u: value must be in range [0;%u]",
                                           size, line(), kFontSizeMax));
        }
        // Stored only after the range check, so an oversized value never gets into the record.
        font.size = size;
        font.bold = readBoolean();
        font.antialiased = readBoolean();
        const std::uint32_t outline = readUnsigned();
        if (outline < kFontOutlineMin || outline > kFontOutlineMax) {
            formatError(
                os::String::format(u"Bad font outline size %u at line %u: value must be in range [%u;%u]",
                                   outline, line(), kFontOutlineMin, kFontOutlineMax));
        }
        font.outline = outline;
        endRecord();
    }
    fonts_.checkComplete(kSectionNames[static_cast<std::uint32_t>(Section::Fonts)], kFontNameCount);
}

void SkinFileParser::readColours() {
    while (tokenizer_.peek() != '}') {
        const os::String name = readWord();
        std::uint32_t& colour = colours_.defineOrAppend(name, line(), data_->colours);
        // readColour looks into the same table but does not resize it, so the reference stays good
        // across the call.
        colour = readColour();
        endRecord();
    }
    // The count leaves out the named colours, whose values prepare has already set.
    colours_.checkComplete(kSectionNames[static_cast<std::uint32_t>(Section::Colors)], kColourNameCount);
}

void SkinFileParser::readPens() {
    while (tokenizer_.peek() != '}') {
        const os::String name = readWord();
        graphics::RouteStyle& style = routeStyles_.defineOrAppend(name, line(), data_->routeStyles);
        // The colour comes first on the line, then the width or pair of widths; both must stand on
        // the line of the name, as a line end between them is an unexpected token.
        style.colour = readColour();
        style.width = readWidthPair();
        endRecord();
    }
    routeStyles_.checkComplete(kSectionNames[static_cast<std::uint32_t>(Section::Pens)],
                               kRouteStyleNameCount);
}

}  // namespace skin
