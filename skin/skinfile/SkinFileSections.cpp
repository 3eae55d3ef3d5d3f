// The sections of a skin file that describe map objects, icons and 3D.
#include <new>

#include "skin/skinfile/SkinFileParser.h"
#include "skin/skinfile/SkinNames.h"
#include "skin/skinfile/SkinVocabulary.h"

namespace skin {

using Tokenizer = SkinFileParserTokenizer;

namespace {
// The largest position that fits the signed 16-bit result of readIcon; -1 stays free to mean no
// icon.
constexpr std::int32_t kMaxIconPosition = 32767;
constexpr std::uint32_t kPreferredWidthMax = 65535;
constexpr std::int32_t kPatternMin = -2;
constexpr std::uint32_t kStarsMax = 5;
constexpr std::int32_t kBrandPoiMax = 32767;
constexpr std::int32_t kFogDistanceMin = -1;
constexpr std::int32_t kFogDistanceMax = 100;
constexpr std::uint8_t kLayerNone = 0;
constexpr std::uint8_t kLayerSecond = 2;

// readLayer returns the index of the matching word, so the order here fixes the stored numbers: FS
// is 0, NCA is 1 and NIA is 2.
const char16_t* const kLayerWords[] = {u"FS", u"NCA", u"NIA"};
// Kept in the order of the destination array in readInterfaceIcons, which pairs the two by index;
// reordering one alone would store an icon under the wrong header.
const char16_t* const kInterfaceIconHeaders[] = {u"interfacepoints", u"interfacepolygons",
                                                 u"interfacepolylines"};
}  // namespace

// --- Value forms of the map-object sections --------------------------------------

std::int16_t SkinFileParser::readIcon(bool allowNone) {
    // Turns the icon number written in the file into its position in iconNumbers_: with the
    // numbers 3, 5 and 9, the word 5 gives 1. Where allowNone is set, -1 is returned without a
    // lookup; otherwise it ends in the error below.
    const std::int32_t number = readDecimal();
    if (number == -1 && allowNone) return -1;
    const os::Vector<std::int32_t>& numbers = *iconNumbers_;
    std::uint32_t low = 0, high = numbers.size();
    // Lower-bound search, which relies on iconNumbers_ being in ascending order. It ends with low
    // at the first entry not less than number, or at size() if there is none. For 5 in {3, 5, 9},
    // high drops to 1, then low rises to 1.
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (numbers[mid] < number) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    // The bounds test has to come before numbers[low]: for 10 in {3, 5, 9}, or with an empty
    // table, low equals size(). A number that falls between entries, such as 4, stops at the 5 and
    // is caught by the last comparison.
    if (number < 0 || low >= numbers.size() || numbers[low] != number) {
        formatError(os::String::format(u"Bad icon index %d at line %u", number, line()));
    }
    const std::int32_t position = static_cast<std::int32_t>(low);
    if (position > kMaxIconPosition) {
        formatError(
            os::String::format(u"Bad icon index %d at line %u: its mapped index %d must be less than %d",
                               number, line(), position, kMaxIconPosition));
    }
    return static_cast<std::int16_t>(position);
}

// A second word of -1 is replaced by the first icon, so "5 -1" gives the position of 5 twice,
// while "-1 9" keeps -1 in first. "-1 -1" leaves both at -1.
SkinFileParser::IconPair SkinFileParser::readIconPair() {
    IconPair pair;
    pair.first = readIcon(true);
    pair.second = readIcon(true);
    // The flags are taken before the copy below, so that readPointStyle can still tell whether the
    // second word was -1.
    pair.firstNone = pair.first == -1;
    pair.secondNone = pair.second == -1;
    if (pair.secondNone) pair.second = pair.first;
    return pair;
}

std::uint16_t SkinFileParser::readPreferredWidth() {
    const std::uint32_t value = readUnsigned();
    if (value > kPreferredWidthMax) {
        formatError(os::String::format(u"Bad preferred width %u at line %u: must be in range[0;%u]", value,
                                       line(), kPreferredWidthMax));
    }
    return static_cast<std::uint16_t>(value);
}

std::uint8_t SkinFileParser::readLayer() {
    // The comparison ignores case, so "Nca" is accepted and gives 1.
    const os::String word = readWord();
    for (std::uint8_t i = 0; i < 3; ++i) {
        if (word.compareRangeNoCase(os::String(kLayerWords[i])) == 0) return i;
    }
    formatError(os::String::format(u"Expected icon layer name, but got \"%ls\" at line %u", word, line()));
}

// The words come as both icons, both widths, then the layer. Unlike in readIconPair, a second icon
// of -1 is kept. set has no word in the file and is 1 here, while readPoints leaves it 0.
graphics::IconDescription SkinFileParser::readIconDescription() {
    graphics::IconDescription icon;
    icon.iconA = readIcon(true);
    icon.iconB = readIcon(true);
    icon.widthA = readPreferredWidth();
    icon.widthB = readPreferredWidth();
    icon.layer = readLayer();
    icon.set = 1;
    return icon;
}

std::int8_t SkinFileParser::readPattern() {
    const std::int32_t value = readDecimal();
    if (value < kPatternMin) {
        formatError(os::String::format(u"Bad pattern index %d at line %u (can't be less than %d)", value,
                                       line(), kPatternMin));
    }
    return static_cast<std::int8_t>(value);
}

std::uint8_t SkinFileParser::readStars() {
    const std::uint32_t value = readUnsigned();
    if (value > kStarsMax) {
        formatError(os::String::format(u"Bad stars rating %u at line %u: expected value between 0 and 5",
                                       value, line()));
    }
    return static_cast<std::uint8_t>(value);
}

std::int16_t SkinFileParser::readBrandPoiIndex() {
    const std::int32_t value = readDecimal();
    if (value < 0 || value > kBrandPoiMax) {
        formatError(os::String::format(u"Bad brand POI Idx %d at line %u: value must be in range [0;%d]",
                                       value, line(), kBrandPoiMax));
    }
    return static_cast<std::int16_t>(value);
}

std::int16_t SkinFileParser::readFogDistance() {
    const std::int32_t value = readDecimal();
    if (value < kFogDistanceMin || value > kFogDistanceMax) {
        formatError(
            os::String::format(u"Bad GlFog distance parameter %d at line %u: value must be in range [%d;%d]",
                               value, line(), kFogDistanceMin, kFogDistanceMax));
    }
    return static_cast<std::int16_t>(value);
}

// Accepts two forms. "0x2f00, 0x2f01" is a list and leaves rangeEnd at 0. "0x2f10 0x2f1f" is one
// type with a range end, and that second word is required: a lone type is written with 0x0 after
// it. Callers tell the forms apart by types.size(), which is above 1 for a list.
void SkinFileParser::readTypeList(TypeList& out) {
    // The caller may pass the same list for one record after another, as readInterfaceIcons does,
    // so both parts are cleared first.
    out.types.resize(0);
    out.rangeEnd = 0;
    if (!out.types.pushBack(readType())) throw std::bad_alloc();
    if (tokenizer_.peek() == ',') {
        while (tokenizer_.peek() == ',') {
            tokenizer_.scan();
            if (out.types.size() >= SkinFileParserItemsDictionary::kMaxTableSize) {
                SkinFileParserItemsDictionary::tableFull(out.types.size(), line());
            }
            if (!out.types.pushBack(readType())) throw std::bad_alloc();
        }
        return;
    }
    out.rangeEnd = readType();
}

// Called after the loop of a section that may not be empty. section indexes kSectionNames, so the
// Section values have to follow the order of that table.
void SkinFileParser::requireRecords(std::uint32_t count, std::uint32_t section) const {
    if (count != 0) return;
    formatError(os::String::format(u"No records found in \"%ls\" section. At least one record must present.",
                                   kSectionNames[section]));
}

// --- Sections ----------------------------------------------------------------------

void SkinFileParser::readPolygons() {
    // The default colour is a record of its own, ahead of the styles. The fields below are read in
    // the order of the words on a line, so moving one assignment would shift the values of others.
    data_->defaultPolygonColour = readColour();
    endRecord();
    while (tokenizer_.peek() != '}') {
        graphics::PolygonStyle& style = appendRecord(data_->polygons);
        style.typeBegin = readType();
        style.typeEnd = readType();
        style.patternIndex = readPattern();
        style.c1 = readColour();
        style.c2 = readColour();
        style.c3 = readColour();
        style.c4 = readColour();
        style.c5 = readColour();
        style.font = readFont();
        style.n1 = readDecimal();
        expect('/');
        style.cn = readColour();
        style.c6 = readColour();
        style.c7 = readColour();
        style.n2 = readDecimal();
        endRecord();
    }
}

void SkinFileParser::readPolylines() {
    data_->defaultPolylineColour = readColour();
    endRecord();
    while (tokenizer_.peek() != '}') {
        graphics::PolylineStyle& style = appendRecord(data_->polylines);
        style.typeBegin = readType();
        style.typeEnd = readType();
        style.subBegin = readType();
        style.subEnd = readType();
        style.pen = readPenStyle();
        style.main = readWidthPair();
        style.t1 = readColour();
        expect('/');
        style.t2 = readColour();
        expect('/');
        style.t3 = readColour();
        style.outline = readWidthPair();
        style.outlineColour = readColour();
        style.font = readFont();
        style.c7 = readColour();
        style.c8 = readColour();
        style.flag = readBoolean();
        style.c9 = readColour();
        style.n = readDecimal();
        endRecord();

        // The outline is drawn under the line, so the main width covers both sides of it.
        style.main.first = static_cast<std::uint8_t>(style.main.first + 2 * style.outline.first);
        // An outline colour of 0, which the word none gives, means no outline pen. The widening
        // above applies all the same: main 4 with outline 1 and colour none is stored as 6.
        style.outlinePen = style.outlineColour == 0 ? kPenNone : kPenSolid;
        if (style.outlineColour != 0 && (style.pen == kPenDash || style.pen == kPenDot)) {
            // A dashed line with an outline: a solid line under a dashed outline of the other colour.
            style.outlinePen = style.pen;
            style.pen = kPenSolid;
            // The first outline width becomes 1 whatever the file gave, so this has to follow the
            // widening, which needs the written width. The second width is kept.
            style.outline = graphics::WidthPair{1, style.outline.second, 1};
            // Swaps t1 with the outline colour, so the outline is drawn in the first of the three
            // colours and the line in the written outline colour.
            const std::uint32_t t1 = style.t1;
            style.t1 = style.outlineColour;
            style.outlineColour = t1;
        }
    }
}

void SkinFileParser::readEvents(os::Vector<graphics::EventStyle>& table, bool withFlag) {
    while (tokenizer_.peek() != '}') {
        graphics::EventStyle& style = appendRecord(table);
        // Bit 31 is cleared to leave room for the flag, so -1 is kept as 0x7FFFFFFF. The number 1
        // with a true flag gives 0x80000001.
        const std::uint32_t number = static_cast<std::uint32_t>(readDecimal()) & 0x7FFFFFFFu;
        style.preferredWidth = readPreferredWidth();
        const std::uint32_t flag = withFlag ? readBoolean() : 0u;
        style.numberAndFlag = number | flag << 31;
        endRecord();
    }
}

// Shared by the point, star and brand sections, which pass 0, the rating or the index of the brand
// name as group. The line is read once into style and copied into one record per type, so the
// types of a list share everything else.
void SkinFileParser::readPointStyle(os::Vector<graphics::PointStyle>& table, std::int16_t group) {
    TypeList list;
    readTypeList(list);
    graphics::PointStyle style;
    style.group = group;
    const IconPair p1 = readIconPair();
    const IconPair p2 = readIconPair();
    const IconPair p3 = readIconPair();
    style.p1[0] = p1.first;
    style.p1[1] = p1.second;
    style.p2[0] = p2.first;
    style.p2[1] = p2.second;
    style.p3[0] = p3.first;
    style.p3[1] = p3.second;
    style.f1 = readBoolean();
    style.f2 = readBoolean();
    style.font = readFont();
    style.c1 = readColour();
    style.c2 = readColour();
    style.f3 = readBoolean();
    style.n = readDecimal();
    style.preferredWidth = readPreferredWidth();
    // The first pair alone decides the layers. With "-1 9" its sole icon is in second place, so l1
    // gets the second layer; in the other cases, "-1 -1" included, l1 gets 0 and l2 gets 2.
    if (p1.firstNone && !p1.secondNone) {
        style.l1 = kLayerSecond;
        style.l2 = kLayerNone;
    } else {
        style.l1 = kLayerNone;
        style.l2 = kLayerSecond;
    }
    for (const std::uint16_t type : list.types) {
        graphics::PointStyle& record = appendRecord(table);
        record = style;
        // Set after the copy, which would overwrite them. The range end applies to a lone type; in
        // a list it is 0.
        record.type = type;
        record.rangeEnd = list.types.size() == 1 ? list.rangeEnd : 0;
    }
    endRecord();
}

void SkinFileParser::readPoints() {
    graphics::IconDescription& icon = data_->defaultPointIcon;
    const std::int16_t first = readIcon(false);
    const std::int16_t second = readIcon(false);
    const std::uint16_t width = readPreferredWidth();
    // The initialiser follows the field order, where B comes before A: "3 9 24" gives iconA the
    // position of 3, iconB that of 9 and widthB 24.
    icon = graphics::IconDescription{second, first, width, 0, 0, 0};
    endRecord();
    while (tokenizer_.peek() != '}') readPointStyle(data_->points, 0);
}

void SkinFileParser::readStarPoints() {
    while (tokenizer_.peek() != '}') {
        const std::uint8_t stars = readStars();
        readPointStyle(data_->starPoints, stars);
    }
}

// Brand indices are stored in 16 bits: one more name would wrap to a negative index.
void SkinFileParser::refuseBrandIndexPastInt16(const os::Vector<os::String>& names) {
    constexpr std::uint32_t kMaxBrandIndex = 32767;
    // Called before a name is added, so size() is the index that name would get: 32767 passes and
    // 32768 is refused.
    if (names.size() > kMaxBrandIndex) {
        SkinFileParserItemsDictionary::numberOutOfRange(names.size(), line(), kMaxBrandIndex);
    }
}

void SkinFileParser::readBrandPoints() {
    while (tokenizer_.peek() != '}') {
        os::Vector<os::String>& names = data_->brandNames;
        refuseBrandIndexPastInt16(names);
        // The right side of an assignment is evaluated first, so the word is read before the
        // record is added. Names are not compared with earlier ones, so a repeated brand gets a
        // new index.
        appendRecord(names) = readWord();
        readPointStyle(data_->brandPoints, static_cast<std::int16_t>(names.size() - 1));
    }
}

void SkinFileParser::readInterfaceIcons() {
    graphics::IconDescription* headers[] = {&data_->interfacePoints, &data_->interfacePolygons,
                                            &data_->interfacePolylines};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const os::String word = readWord();
        const os::String expected(kInterfaceIconHeaders[i]);
        if (word.compareRangeNoCase(expected) != 0) {
            formatError(
                os::String::format(u"Expected icon index item name \"%ls\", but got \"%ls\" at line %u",
                                   expected, word, line()));
        }
        *headers[i] = readIconDescription();
        endRecord();
    }
    TypeList list;
    while (tokenizer_.peek() != '}') {
        readTypeList(list);
        const graphics::IconDescription icon = readIconDescription();
        for (const std::uint16_t type : list.types) {
            graphics::InterfaceIcon& record = appendRecord(data_->interfaceIcons);
            record.type = type;
            // A range is stored here as one record with its end, not expanded as in
            // readInterfaceBrandPoints.
            record.rangeEnd = list.types.size() == 1 ? list.rangeEnd : 0;
            record.icon = icon;
        }
        endRecord();
    }
}

void SkinFileParser::readInterfaceBrandPoints() {
    TypeList list;
    while (tokenizer_.peek() != '}') {
        os::Vector<os::String>& names = data_->interfaceBrandNames;
        refuseBrandIndexPastInt16(names);
        appendRecord(names) = readWord();
        const std::int16_t brand = static_cast<std::int16_t>(names.size() - 1);
        readTypeList(list);
        // Both ends are 32 bits wide although types have 16: for a range ending at 0xffff, a
        // 16-bit counter would wrap to 0 and the loop below would not end.
        std::uint32_t first = list.types[0];
        std::uint32_t last = first;
        // A range end of 0 means no range, so "0x10 0x0" yields the single type 0x10. Otherwise
        // the end must be greater than the start, so "0x10 0x10" is refused.
        if (list.types.size() == 1 && list.rangeEnd != 0) {
            if (first >= list.rangeEnd) {
                formatError(os::String::format(
                    u"Bad TypeXX parameters range at line %u: TypeBegin = %u must be less than TypeEnd = %u",
                    line(), first, static_cast<std::uint32_t>(list.rangeEnd)));
            }
            last = list.rangeEnd;
        }
        graphics::InterfaceBrandIcon proto;
        proto.brand = brand;
        // The word order differs from readIconDescription: the two brand POI numbers stand between
        // the icons and the widths, and there is no layer word.
        proto.icon.iconA = readIcon(true);
        proto.icon.iconB = readIcon(true);
        proto.brandPoiA = readBrandPoiIndex();
        proto.brandPoiB = readBrandPoiIndex();
        proto.icon.widthA = readPreferredWidth();
        proto.icon.widthB = readPreferredWidth();
        proto.icon.set = 1;
        proto.icon.layer = 0;
        if (list.types.size() > 1) {
            for (const std::uint16_t type : list.types) {
                graphics::InterfaceBrandIcon& record = appendRecord(data_->interfaceBrandIcons);
                record = proto;
                record.type = type;
            }
        } else {
            // A range becomes one record per type, both ends included.
            for (std::uint32_t type = first; type <= last; ++type) {
                graphics::InterfaceBrandIcon& record = appendRecord(data_->interfaceBrandIcons);
                record = proto;
                record.type = static_cast<std::uint16_t>(type);
            }
        }
        endRecord();
    }
}

void SkinFileParser::readImages3d() {
    data_->default3dColour = readColour();
    endRecord();
    while (tokenizer_.peek() != '}') {
        graphics::Image3dStyle& style = appendRecord(data_->images3d);
        style.typeBegin = readType();
        style.typeEnd = readType();
        const std::uint32_t colour = readColour();
        const std::uint32_t opacity = readOpacity();
        // The opacity word replaces the alpha byte that came with the colour. Even none, stored as
        // 0, becomes opaque black with an opacity of 0xff.
        style.colour = (colour & 0x00FFFFFFu) | opacity << 24;
        style.n1 = readDecimal();
        style.n2 = readDecimal();
        endRecord();
    }
}

void SkinFileParser::readFogs() {
    while (tokenizer_.peek() != '}') {
        graphics::FogRecord& fog = appendRecord(data_->fogs);
        fog.d1 = readFogDistance();
        fog.d2 = readFogDistance();
        fog.colour = readColour();
        fog.n = readDecimal();
        fog.u = readUnsigned();
        endRecord();
    }
    // Unlike the event sections, this one needs at least one record.
    requireRecords(data_->fogs.size(), static_cast<std::uint32_t>(Section::GlFogs));
}

void SkinFileParser::readBuildingOpacities() {
    while (tokenizer_.peek() != '}') {
        graphics::BuildingOpacity& opacity = appendRecord(data_->buildingOpacities);
        // Percentages are stored on a scale of 0 to 255 with the fraction dropped: 50 gives 127
        // and 1 gives 2.
        opacity.o1 = readOpacityPercent();
        opacity.o2 = readOpacityPercent();
        opacity.u = readUnsigned();
        endRecord();
    }
    requireRecords(data_->buildingOpacities.size(),
                   static_cast<std::uint32_t>(Section::Gl3dBuildingsOpacities));
}

}  // namespace skin
