/*
 * Checks the 3D model maps end to end: small maps are written in memory, opened through the format
 * registry and then asked for values, points, texts, coverage, near objects and search results.
 * The builders return a file together with positions the writer reported, because object ids and
 * the fields of a description are positions in the drawing data. The fixtures build on one base
 * that registers the map classes and opens the bytes; those for texts and drawing first open a
 * probe map to learn the width of a name reference. Expected values follow from the written
 * content, so both must change together.
 */
#include "map/formats/ModelMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/collections/BitSet.h"
#include "map/MapExceptions.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/RasterTextureMap.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/testing/DrawingData.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/PointDrawingContext.h"
#include "map/testing/RecordingWalkContext.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/FieldCoderWriter.h"
#include "mapwriter/KindIndexWriter.h"
#include "mapwriter/ModelMapWriter.h"
#include "mapwriter/StringSectionWriter.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using testing::MemorySource;

// Drawing data of two levels with one level entry, precision 31 (bounds as
// stored) and, when ids are given, the additional sections: the ids, then a
// typed object-kind index over them.
w::TinsContent modelContent(std::uint32_t version = 5) {
    // Holds two levels and no tree, so a walk over it meets no object. Its version is that of the
    // drawing data; the version of the map header is chosen apart from it in modelFile.
    w::TinsContent s;
    s.version = version;
    s.box = {-1000, -2000, 0, 1000, 2000, 0};
    s.precision = 31;
    s.bounds = {100, 200, 300, 400};
    s.levels = {w::tinsTreeLevel(s), w::tinsTreeLevel(s)};
    s.levelEntries = {{7, 8}};
    return s;
}

// Record and kind index both take their count from ids, so they cannot disagree. A second call
// replaces record and body whole, which searchableMap relies on.
void withSections(w::TinsContent& s, const std::vector<std::uint32_t>& ids) {
    w::KindIndexWriter kinds(true);
    kinds.add(0, 5, 0, static_cast<std::int32_t>(ids.size()));
    s.extraRecord = w::modelSectionsRecord(static_cast<std::uint32_t>(ids.size()));
    s.extraBody = w::modelSectionsBody(ids, kinds.bytes());
}

// The low byte of the level, 0x11, is what the initial view of the opened map shows.
Bytes modelFile(const w::TinsContent& s, std::uint32_t version = 1) {
    w::MapHeader h = w::modelMapHeader(version);
    h.level = 0x0A11;
    return w::writeModelMap(h, w::writeTins(s).bytes);
}

class ModelMapTest : public ::testing::Test {
protected:
    // Members are built before a constructor body runs, so classes_ already exists when the model
    // map classes are registered.
    ModelMapTest() { registerModelAndTextureMapClasses(); }

    // Opens through the registry, as the atlas does.
    std::unique_ptr<Map> open(Bytes bytes, std::uint32_t loadFlags = 0) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\town.y3d");
        // Three outcomes are possible: a map, null when the drawing data cannot be read, and an
        // exception when the file fits no known format.
        return std::unique_ptr<Map>(
            MapFormatRegistry::instance().createMap(new MemorySource(std::move(bytes)), location, loadFlags,
                                                    0, nullptr));
    }
    // Dereferences the map, so a test checks for null first. A map of a class other than ModelMap
    // makes the cast throw std::bad_cast.
    ModelMap& model(const std::unique_ptr<Map>& map) { return dynamic_cast<ModelMap&>(*map); }

    testing::InstalledVectorMapClasses classes_;
};

TEST_F(ModelMapTest, EachVersionRangeOpensItsClass) {
    // Both ends of each range are tried: 1 and 5 for the plain class, 6 and 8 for the tmc one. The
    // neighbours 0 and 9 are refused in the next test.
    const struct {
        std::uint32_t version;
        const char* kind;
    } cases[] = {{1, "plain"}, {5, "plain"}, {6, "tmc"}, {8, "tmc"}, {0x7FFFFFFF, "ext"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::unique_ptr<Map> map = open(modelFile(modelContent(), c.version));
        ASSERT_NE(map, nullptr);
        const bool tmc = dynamic_cast<ModelMapTmc*>(map.get()) != nullptr;
        const bool ext = dynamic_cast<ModelMapTmcExt*>(map.get()) != nullptr;
        // ext is asked first, so an object that passes both casts counts as ext.
        EXPECT_EQ(std::string(ext ? "ext" : tmc ? "tmc" : "plain"), c.kind);
        EXPECT_NE(dynamic_cast<ModelMap*>(map.get()), nullptr);
    }
}

TEST_F(ModelMapTest, DamagedFilesAreNoModelMaps) {
    // The drawing data is whole, so it is the damage in the map file around it that leads to an
    // exception instead of a null map.
    const Bytes tins = w::writeTins(modelContent()).bytes;
    for (w::ModelMapDamage damage :
         {w::ModelMapDamage::Version0, w::ModelMapDamage::Version9, w::ModelMapDamage::Short207,
          w::ModelMapDamage::Word92, w::ModelMapDamage::DataSizePastEnd, w::ModelMapDamage::MinYAboveMaxY}) {
        SCOPED_TRACE(static_cast<int>(damage));
        EXPECT_THROW(open(w::writeBrokenModelMap(damage, tins)), UnknownMapFormatException);
    }
}

TEST_F(ModelMapTest, DrawingDataThatCannotBeReadGivesNoMap) {
    w::TinsContent v9 = modelContent(8);
    Bytes tins = w::writeTins(v9).bytes;
    // Byte 4 belongs to the version, so this turns a valid 8 into 9. The map header stays good,
    // which is why the result is null and not an exception.
    tins[4] = 9;
    EXPECT_EQ(open(w::writeModelMap(w::modelMapHeader(1), tins)), nullptr);
    Bytes magic = w::writeTins(modelContent()).bytes;
    magic[0] = 'X';
    EXPECT_EQ(open(w::writeModelMap(w::modelMapHeader(1), magic)), nullptr);
}

TEST_F(ModelMapTest, OpenTakesItsValuesFromTheDrawingData) {
    w::TinsContent s = modelContent();
    // Bit 4 becomes bit 3 of the header block's flag bits.
    s.flags = 0x90;
    std::unique_ptr<Map> map = open(modelFile(s));
    ASSERT_NE(map, nullptr);
    ModelMap& m = model(map);
    // The header's own bounds (all 0) are not used.
    EXPECT_EQ(map->bounds(), (os::Rect{100, 200, 300, 400}));
    ViewPoint view;
    map->getInitialView(view);
    // The view starts at the lower corner of the bounds, not in their middle, which would be (200,
    // 300).
    EXPECT_EQ(view.x, 100);
    EXPECT_EQ(view.y, 200);
    EXPECT_EQ(view.level, 0x11);
    ASSERT_EQ(m.typeRecordCount(), 1u);
    // The one level entry {7, 8} of modelContent turns up in bytes 8 and 9 of the type record.
    EXPECT_EQ(m.typeRecords()[8], 7);
    EXPECT_EQ(m.typeRecords()[9], 8);
    EXPECT_EQ(m.offset(), 208);
    EXPECT_EQ(m.getHeaderWord268(), 0u);
    EXPECT_TRUE(map->hasModelFlag7());
    EXPECT_TRUE(map->hasModelFlag3());
    EXPECT_FALSE(map->hasAreaList());
    EXPECT_EQ(m.block()->rootA(), w::writeTins(s).rootA);
    // Nothing loaded by open(0).
    EXPECT_EQ(m.requestedLoadFlags(), 0u);
}

TEST_F(ModelMapTest, EveryModelMapHasNoRoadGraph) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    std::int32_t out = 0;
    EXPECT_EQ(map->getGraphLevel(), 31);
    EXPECT_EQ(map->nextGraphElement(3, out), -1);
    EXPECT_FALSE(map->hasRoutingGraph());
    // The outputs start with values other than the expected ones, here and for a and b, so the
    // zeros checked afterwards prove that the calls wrote them.
    os::Point point{5, 5};
    map->getElementPoint(1, point);
    EXPECT_EQ(point, (os::Point{0, 0}));
    std::uint8_t a = 9, b = 9;
    EXPECT_EQ(map->getEdgePair(1, 2, a, b, 0), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(map->hasModelContent());
    EXPECT_TRUE(map->hasModelLayer());
    EXPECT_TRUE(map->hasVectorContent());
}

TEST_F(ModelMapTest, LoadingAsksForNamesAndObjectsAndKeepsWhatItLoaded) {
    // 0x04 and 0x08 load as a pair, so either request gives 0x0C; 0x10 loads alone, and together
    // they make 0x1C. Requests for 0x01 and 0x20 still return true but leave the flags at 0.
    const struct {
        std::vector<std::uint32_t> requests;
        std::uint32_t loaded;
    } cases[] = {
        {{0x04}, 0x0C},       {{0x08}, 0x0C},       {{0x10}, 0x10},
        {{0x10, 0x04}, 0x1C}, {{0x0C, 0x0C}, 0x0C}, {{0x01, 0x20}, 0x00},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Map> map = open(modelFile(modelContent()));
        ASSERT_NE(map, nullptr);
        for (std::uint32_t flags : c.requests) EXPECT_TRUE(map->load(flags));
        EXPECT_EQ(model(map).requestedLoadFlags(), c.loaded);
    }
    // The painter's object cache is ready for the first frame.
    std::unique_ptr<Map> map = open(modelFile(modelContent()), 0x10);
    ASSERT_NE(map, nullptr);
    // The slots are there as soon as the map was opened with 0x10, while the rows stay at 0 as
    // long as nothing was drawn.
    EXPECT_EQ(model(map).painter().cache().slotCount(), 4096u);
    EXPECT_EQ(model(map).painter().cache().rowCount(), 0u);
}

TEST_F(ModelMapTest, ObjectCountFollowsTheKindIndexOffset) {
    // The count is the room between the 32-byte record and the kind index, divided by 4: an offset
    // of 44 gives 3 and 32 gives 0. For 16 an unsigned 16 - 32 would wrap, so 0 is expected there.
    const struct {
        const char* name;
        bool sections;
        std::uint32_t kindOffset;
        std::uint32_t expected;
    } cases[] = {
        {"no sections", false, 0, 0},
        {"three ids", true, 32 + 4 * 3, 3},
        {"no ids", true, 32, 0},
        // Below the record's own size: counting it would give about 10^9.
        {"offset inside the record", true, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w::TinsContent s = modelContent();
        if (c.sections) {
            // The body keeps its three ids in each of these cases and only the record is replaced,
            // which shows that the count follows the offset and not what lies in the body.
            withSections(s, {11, 12, 13});
            s.extraRecord = w::modelSectionsRecordWithKindOffset(c.kindOffset);
        }
        std::unique_ptr<Map> map;
        // Both outcomes are accepted for the bad offset: a refused map, or an opened one with a
        // count of 0. An exception outside MapFormatException still fails the test.
        try {
            map = open(modelFile(s));
        } catch (const MapFormatException&) {
            // A kind index at an offset inside the record is damage of its
            // own; the count is asked of maps that opened.
            continue;
        }
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getObjectCount(), c.expected);
    }
}

TEST_F(ModelMapTest, TheTypeCursorReadsTheKindIndexBehindTheIds) {
    w::TinsContent s = modelContent();
    withSections(s, {11, 12, 13});
    std::unique_ptr<Map> map = open(modelFile(s));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getObjectCount(), 3u);
    // Declared after its map, so it is destroyed before the map is.
    std::unique_ptr<TypeCursor> cursor(map->createTypeCursor());
    EXPECT_NE(cursor, nullptr);
    EXPECT_EQ(model(map).keepKindIndexOpen(), 1);

    std::unique_ptr<Map> plain = open(modelFile(modelContent()));
    ASSERT_NE(plain, nullptr);
    // Without sections there is no kind index to read, and the cursor is null rather than empty.
    EXPECT_EQ(std::unique_ptr<TypeCursor>(plain->createTypeCursor()), nullptr);
}

// Level 0 with the geometry coders (33 and 35 for kind 2, 53 and 54 for
// kind 1) and, right after an empty additional-sections record, the
// geometry of a kind-2 object at 0 and of a kind-1 object at byte 16.
struct GeometryMap {
    Bytes file;
    // Bit positions from the start of the drawing data, the form in which a description carries
    // them in geometryBits.
    std::uint32_t kind2Bits = 0;
    std::uint32_t kind1Bits = 0;
};

GeometryMap geometryMap() {
    w::TinsContent s = modelContent();
    w::TinsLevelContent level = w::tinsTreeLevel(s);
    using K = w::CoderKind;
    // The leading records {7, 8, 9} and {6, 6} differ from the deltas, so a reader that does not
    // skip them first cannot arrive at the expected points.
    level.coders[33] = w::FieldCoderTables::coded(K::Triple, {0, 0, 0}, {{7, 8, 9}});
    level.coders[35] = w::FieldCoderTables::coded(K::Triple, {0, 0, 0}, {{1, 4, 0}, {-2, 5, 0}});
    level.coders[53] = w::FieldCoderTables::coded(K::Pair, {0, 0}, {{6, 6}});
    level.coders[54] = w::FieldCoderTables::coded(K::Pair, {0, 0}, {{3, -1}});
    w::BitSink kind2;
    level.coders[33].encode(kind2, {7, 8, 9});
    level.coders[35].encode(kind2, {1, 4, 0});
    level.coders[35].encode(kind2, {-2, 5, 0});
    kind2.alignToByte();
    w::BitSink kind1;
    level.coders[53].encode(kind1, {6, 6});
    level.coders[54].encode(kind1, {3, -1});
    kind1.alignToByte();
    Bytes body = kind2.bytes();
    // Fills up to byte 16, where the second object starts. resize would also cut a longer first
    // object, so its bits must stay within 16 bytes.
    body.resize(16);
    body.insert(body.end(), kind1.bytes().begin(), kind1.bytes().end());
    body.resize(32);
    s.levels = {level, w::tinsTreeLevel(s)};
    // With a kind offset of 0 the bytes that follow count neither as ids nor as a kind index,
    // which leaves the body free for the geometry.
    s.extraRecord = w::modelSectionsRecordWithKindOffset(0);
    s.extraBody = body;
    const w::TinsFile tins = w::writeTins(s);
    GeometryMap out;
    out.file = w::writeModelMap(w::modelMapHeader(1), tins.bytes);
    // extraAt is the start of the record, whose 32 bytes come before the body. If extraAt were
    // 100, the first object would lie at bit 132 * 8 = 1056 and the second at 148 * 8 = 1184.
    out.kind2Bits = static_cast<std::uint32_t>((tins.extraAt + 32) * 8);
    out.kind1Bits = static_cast<std::uint32_t>((tins.extraAt + 32 + 16) * 8);
    return out;
}

TEST_F(ModelMapTest, PointsAreDeltasShiftedByTheResolution) {
    const GeometryMap g = geometryMap();
    std::unique_ptr<Map> map = open(g.file, 0x1C);
    ASSERT_NE(map, nullptr);
    const struct {
        const char* name;
        std::int32_t kind;
        std::uint8_t resolution;
        std::uint32_t count;
        std::uint32_t maximum;
        std::vector<os::Point> expected;
    } cases[] = {
        // Shift 11: (1, 4) then (-2, 5) from (1000, 2000).
        {"kind 2", 2, 20, 3, 8, {{1000, 2000}, {1000 + 2048, 2000 + 8192}, {1000 - 2048, 2000 + 18432}}},
        {"kind 2 cut by the maximum", 2, 20, 3, 2, {{1000, 2000}, {1000 + 2048, 2000 + 8192}}},
        // Resolution 0 shifts by 31: 3 << 31 wraps to INT_MIN, -1 << 31 is INT_MIN.
        {"kind 1 at resolution 0", 1, 0, 2, 2, {{1000, 2000}, {1000 + INT32_MIN, 2000 + INT32_MIN}}},
        {"other kinds give the first point", 0, 20, 2, 2, {{1000, 2000}}},
        {"one point writes nothing", 2, 20, 1, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The description is made by hand and leaves kRendererGeometry unset, so readPoints takes
        // the points straight from the level's coders and the painter has no part in it.
        ObjectInfo info;
        info.kind = c.kind;
        info.read.resolutionBits = c.resolution;
        info.read.pointCount = c.count;
        info.read.firstPoint = os::Point{1000, 2000};
        info.read.geometryBits = c.kind == 1 ? g.kind1Bits : g.kind2Bits;
        std::vector<os::Point> out(8, os::Point{-7, -7});
        const std::uint32_t n = model(map).readPoints(info, out.data(), c.maximum);
        EXPECT_EQ(n, std::min(c.count, c.maximum));
        // Only as many points as expected are compared. For kind 0 that is one point, although the
        // returned count is 2.
        out.resize(c.expected.size());
        EXPECT_EQ(out, c.expected);
    }
}

// The drawing data with front (at most 64 bytes) at the start of its
// additional-sections body and the string section behind it at byte 64, and
// into header a map header of main language 1033 that names that section.
// front starts at byte extraAt + 32 of the drawing data.
w::TinsFile writeWithTexts(w::TinsContent& s, Bytes front, const w::StringSection& strings,
                           w::MapHeader& header) {
    // Zeros fill front up to 64 bytes, which fixes the place of the string section; a longer front
    // would lose its end.
    front.resize(64);
    front.insert(front.end(), strings.bytes.begin(), strings.bytes.end());
    s.extraRecord = w::modelSectionsRecordWithKindOffset(0);
    s.extraBody = std::move(front);
    w::TinsFile tins = w::writeTins(s);
    // Made only after writeTins, because the place of the string section depends on extraAt. The
    // caller's header is replaced whole, so title and description references must be set after
    // this call.
    header = w::modelMapHeader(1);
    header.language = 1033;
    header.stringSection = static_cast<std::uint32_t>(tins.extraAt + 32 + 64);
    return tins;
}

// A map with texts: the string section (main language 1033) lies in the
// additional-sections body at byte 64, and in front of it the contacts of
// an object (at 0) and two named points (at 16), their references width
// bits wide.  Texts: 0 "Town", 1 "0123", 2 "", 3 "www", 4 "x", 5 "y".
struct TextMap {
    Bytes file;
    std::uint32_t contactBits = 0;
    std::uint32_t namedBits = 0;
};

TextMap textMap(std::uint32_t width) {
    const w::PrefixCode code = testing::asciiTextCode();
    w::StringLanguage main;
    main.sets = {w::BlockSetTexts{{w::TextGroup{{u"Town", u"0123", u"", u"www", u"x", u"y"}, 0}}}};
    const w::StringSection strings = w::StringSectionWriter(code, nullptr).write(main, {}, 0);

    w::TinsContent s = modelContent();
    w::TinsLevelContent level = w::tinsTreeLevel(s);
    level.coders[35] = w::FieldCoderTables::coded(w::CoderKind::Triple, {0, 0, 0}, {{1, 2, 0}, {-3, 4, 0}});
    s.levels = {level, w::tinsTreeLevel(s)};
    // Table 0 has to hold the code the strings were written with, else their texts could not be
    // decoded again.
    s.tables[0].code = code;
    // Six references of width bits: the contact length counts them all.
    const std::uint32_t length = 6 * width;
    // Two symbols of one bit each: 0 for no contacts, and the length in use, which is 24 for a
    // width of 4.
    s.tables[5].code = w::PrefixCode::fromLengths({{0, 1}, {length, 1}});

    w::BitSink contacts;
    s.tables[5].code->encode(contacts, length);
    // Five contacts in the order of their keys and then a sixth, text 0, which must not show up in
    // the result.
    for (std::uint32_t ref : {1u, 2u, 3u, 4u, 5u, 0u}) {
        // A reference is one set bit and then the number in width - 1 bits: with width 4, number 3
        // is written as 1011.
        contacts.put(1, 1);
        contacts.put(ref, static_cast<int>(width - 1));
    }
    contacts.alignToByte();
    w::BitSink named;
    for (auto [ref, value] :
         {std::pair<std::uint32_t, std::vector<std::int32_t>>{0, {1, 2, 0}}, {3, {-3, 4, 0}}}) {
        named.put(1, 1);
        named.put(ref, static_cast<int>(width - 1));
        // The delta follows directly on its reference, the order in which readNamedPoints takes
        // them from the stream.
        level.coders[35].encode(named, value);
    }
    named.alignToByte();
    Bytes body = contacts.bytes();
    body.resize(16);
    body.insert(body.end(), named.bytes().begin(), named.bytes().end());
    w::MapHeader h;
    const w::TinsFile tins = writeWithTexts(s, body, strings, h);
    h.titleRef = 0;
    h.descriptionRef = 3;
    TextMap out;
    out.file = w::writeModelMap(h, tins.bytes);
    out.contactBits = static_cast<std::uint32_t>((tins.extraAt + 32) * 8);
    out.namedBits = static_cast<std::uint32_t>((tins.extraAt + 32 + 16) * 8);
    return out;
}

class ModelMapTextTest : public ModelMapTest {
protected:
    // The reference width is the section's: learnt from a first build.
    std::unique_ptr<Map> openTexts(TextMap& texts) {
        // The string section is the same for each width, so a first build with a width of 2 is
        // enough to learn the real one. Its contacts are not read, so it does not matter that 2
        // bits are too few for them.
        std::unique_ptr<Map> first = open(textMap(2).file, 0x0C);
        if (!first) return nullptr;
        const std::uint32_t width = model(first).strings().referenceWidth();
        texts = textMap(width);
        return open(texts.file, 0x1C);
    }
};

TEST_F(ModelMapTextTest, TitlesComeFromTheStringSectionLoadedOnDemand) {
    // The width of 4 has no effect here: the titles are referred to from the map header and not
    // from the contact bits.
    std::unique_ptr<Map> map = open(textMap(4).file);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(model(map).requestedLoadFlags(), 0u);
    os::LocalizedNames names, descriptions, extra;
    map->getTitles(names, descriptions, extra);
    EXPECT_EQ(model(map).requestedLoadFlags(), 0x0Cu);
    EXPECT_EQ(testing::ascii(names.get(1033)), "Town");
    EXPECT_EQ(testing::ascii(descriptions.get(1033)), "www");
}

TEST_F(ModelMapTextTest, ContactsStopAfterFiveAndLeaveEmptyTextsOut) {
    TextMap texts;
    std::unique_ptr<Map> map = openTexts(texts);
    ASSERT_NE(map, nullptr);
    ObjectInfo info;
    info.read.contactsBits = texts.contactBits;
    std::unique_ptr<os::StringMap> contacts(model(map).readContacts(info));
    ASSERT_NE(contacts, nullptr);
    // Text 2 is empty and gets no entry, yet the texts behind it keep their own keys: five
    // references give four entries, and "www" is still the fax and does not move up.
    const struct {
        const char16_t* key;
        const char* text;
    } expected[] = {{u"PHONE_ID", "0123"}, {u"FAX_ID", "www"}, {u"WEBPAGE_ID", "x"}, {u"EMAIL_ID", "y"}};
    EXPECT_EQ(contacts->count(), 4u);
    for (const auto& e : expected) {
        os::String text;
        ASSERT_TRUE(contacts->get(os::String(e.key), text)) << testing::ascii(os::String(e.key));
        EXPECT_EQ(testing::ascii(text), e.text);
    }
    // Bit position 0 means that the object has no contacts, and the result is null rather than an
    // empty map.
    info.read.contactsBits = 0;
    EXPECT_EQ(model(map).readContacts(info), nullptr);
}

TEST_F(ModelMapTextTest, NamedPointsAreDeltasFromTheirBasePoint) {
    TextMap texts;
    std::unique_ptr<Map> map = openTexts(texts);
    ASSERT_NE(map, nullptr);
    ObjectInfo info;
    info.read.namedPointsBits = texts.namedBits;
    info.read.namedPointCount = 2;
    info.read.namedPointsShift = 4;
    info.read.basePoint = os::Point{100, 200};
    std::unique_ptr<ObjectPointList> named(model(map).readNamedPoints(info));
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(named->pointCount(), 2u);
    os::Point p;
    os::String text;
    // Not summed: each point is its own delta from the base.
    EXPECT_EQ(named->pointAt(p, 0), (os::Point{100 + 16, 200 + 32}));
    // With shift 4 the delta (-3, 4) becomes (-48, 64). Added to the first point instead of the
    // base it would end at (68, 296).
    EXPECT_EQ(named->pointAt(p, 1), (os::Point{100 - 48, 200 + 64}));
    EXPECT_EQ(testing::ascii(named->textAt(text, 0)), "Town");
    EXPECT_EQ(testing::ascii(named->textAt(text, 1)), "www");
    info.read.namedPointCount = 0;
    EXPECT_EQ(model(map).readNamedPoints(info), nullptr);
}

// --- through the map's painter ---

// The sample drawing data of the painter's tests as a 3D model map.
class ModelMapDrawingTest : public ModelMapTest {
protected:
    // width_ is declared before sample_ and is therefore set first, which matters because the
    // sample is written with it. The base class has registered the map classes by then, and
    // nameWidth needs them to open its probe.
    ModelMapDrawingTest() : width_(nameWidth()), sample_(testing::sampleDrawing(5, width_)) {}

    // The name width a 3D model map reads its objects' names with.
    std::uint32_t nameWidth() {
        std::unique_ptr<Map> probe = open(modelFile(modelContent()), 0x1C);
        return probe ? model(probe).strings().referenceWidth() : 0;
    }

    std::unique_ptr<Map> openSample() {
        w::MapHeader h = w::modelMapHeader(1);
        h.level = 0x0A11;
        // Names and objects loaded, as the atlas loads a map it draws.
        return open(w::writeModelMap(h, sample_.tins), 0x1C);
    }
    // The position of a leaf in the drawing data is also the id of its object, so it can be passed
    // to decodeObjects or compared with the ids of a list.
    std::uint32_t leaf(testing::SampleDrawing::Leaf which) const { return sample_.leaves[which]; }

    std::uint32_t width_;
    testing::SampleDrawing sample_;
};

// The expected places of the sample's objects are counted from half the upper x bound of the box.
constexpr std::int32_t kSampleHalf = testing::DrawingData::kBox[3] / 2;

TEST_F(ModelMapDrawingTest, DescribingRefusesIdsOutsideTheData) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    // Writes the same content again just for its length. Ids are held against the size of the
    // drawing data, not against that of the file with its map header.
    const std::uint32_t size = static_cast<std::uint32_t>(w::writeTins(modelContent()).bytes.size());
    const struct {
        // size - 1 is accepted although no object starts there, as the check is on the range
        // alone. Bits above the low 27 take no part in it: (31 << 27) | 40 passes and (1 << 27) |
        // size does not.
        std::uint32_t id;
        bool accepted;
    } cases[] = {
        {0, false}, {size, false}, {size - 1, true}, {(31u << 27) | 40, true}, {(1u << 27) | size, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ObjectInfo info;
        EXPECT_EQ(model(map).decodeObjects(c.id, info, os::Point{7, 8}, 0, 0x40), c.accepted);
        if (!c.accepted) {
            // A refused id leaves the description as it was built.
            EXPECT_EQ(info.objectRef[2], 0u);
            continue;
        }
        EXPECT_EQ(info.objectRef[2], c.id);
        EXPECT_EQ(std::u16string(info.read.detail.fileName.c_str()), u"town.y3d");
    }
}

TEST_F(ModelMapDrawingTest, ObjectsNearAPointComeAsAListDescribedOnDemand) {
    std::unique_ptr<Map> map = openSample();
    ASSERT_NE(map, nullptr);
    // Two points of the group.
    const struct {
        os::Point at;
        std::uint16_t type;
    } cases[] = {{{kSampleHalf + 10, 20}, 100}, {{kSampleHalf + 30, 40}, 101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Radius 0 still searches one unit to each side. That is enough to meet a point at exactly
        // this place, and too little for the other point, which is 20 units away in x and y.
        std::unique_ptr<MapObjectList> list(map->findObjectsNear({}, c.at.x, c.at.y, 0, nullptr));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1u);
        ObjectInfo info;
        ASSERT_TRUE(list->get(0, info, 0x1000));
        EXPECT_EQ(info.kind, 0);
        EXPECT_EQ(info.typeCode, c.type);
        EXPECT_EQ(info.position, c.at);
        // The list holds one object, so index 1 is just past its end and get() refuses it.
        EXPECT_FALSE(list->get(1, info, 0));
    }
    EXPECT_EQ(map->findObjectsNear({}, 9000, 9000, 0, nullptr), nullptr);
}

TEST_F(ModelMapDrawingTest, ASelectionKeepsTheObjectsNearAPointToItsTypes) {
    std::unique_ptr<Map> map = openSample();
    ASSERT_NE(map, nullptr);
    // Two metres around a place between the first two points reach all three
    // points and the line that starts near them.
    const os::Point between{kSampleHalf + 20, 30};
    const auto typesNear = [&](ObjectSelection* selection) {
        std::vector<std::uint16_t> types;
        std::unique_ptr<MapObjectList> list(map->findObjectsNear({}, between.x, between.y, 2, selection));
        // The list is null when nothing is near, hence the test of the pointer in the loop
        // condition.
        for (std::uint32_t i = 0; list && i < list->count(); ++i) {
            ObjectInfo info;
            if (list->get(i, info, 0)) types.push_back(info.typeCode);
        }
        return types;
    };
    // Without a selection the line of type 20 comes along with the three points. The comparison
    // also fixes the order of the ids in the list.
    EXPECT_EQ(typesNear(nullptr), (std::vector<std::uint16_t>{20, 100, 101, 102}));
    ObjectTypeSet only101;
    ASSERT_TRUE(only101.add(0, 101, 0));
    EXPECT_EQ(typesNear(&only101), (std::vector<std::uint16_t>{101}));
    ObjectTypeSet lines;
    // The type number matches but the kind does not: the object of type 101 is a point, kind 0, so
    // a set that admits 101 for kind 1 finds nothing.
    ASSERT_TRUE(lines.add(1, 101, 0));
    EXPECT_TRUE(typesNear(&lines).empty());
}

TEST_F(ModelMapDrawingTest, AOnePointObjectsPointDataIsItsPosition) {
    std::unique_ptr<Map> map = openSample();
    ASSERT_NE(map, nullptr);
    std::unique_ptr<MapObjectList> list(map->findObjectsNear({}, kSampleHalf + 30, 40, 0, nullptr));
    ASSERT_NE(list, nullptr);
    FoundObject found;
    // The id is read from the list without calling get(), so resolveObjectInfo is the first to
    // describe this object.
    found.objectKey[0] = dynamic_cast<ModelObjectList&>(*list).ids()[0];
    // Only the points are asked for. As the object has a single one, the position is used and
    // readPoints is not reached.
    found.setPartsMask(FoundObject::kWantPoints);
    ASSERT_TRUE(map->resolveObjectInfo(found));
    ASSERT_NE(found.handleObject(), nullptr);
    ObjectPoints* points = found.handleObject()->pointData();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->pointCount(), 1u);
    os::Point p;
    EXPECT_EQ(points->pointAt(p, 0), (os::Point{kSampleHalf + 30, 40}));
}

TEST_F(ModelMapDrawingTest, ALinesPointsAreDecodedAgainFromItsDescription) {
    std::unique_ptr<Map> map = openSample();
    ASSERT_NE(map, nullptr);
    ObjectInfo info;
    ASSERT_TRUE(
        model(map).decodeObjects(leaf(testing::SampleDrawing::kSplitLine), info, os::Point{0, 0}, 0, 0x1002));
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.typeCode, 20);
    ASSERT_EQ(info.read.pointCount, 3u);
    std::vector<os::Point> points(3);
    // info goes in as decodeObjects left it: the level, the count and the place of the geometry in
    // it are what leads readPoints back to the line.
    EXPECT_EQ(model(map).readPoints(info, points.data(), 3), 3u);
    EXPECT_EQ(points, (std::vector<os::Point>{{kSampleHalf + 100, 100},
                                              {kSampleHalf + 300, 500},
                                              {kSampleHalf + 900, 700}}));
}

TEST_F(ModelMapDrawingTest, CoverageWithoutASecondTreeIsTheBounds) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    testing::PointDrawingContext context;
    // Inside the bounds {100, 200, 300, 400}: the whole clip is filled.
    context.view.visible = os::Rect{120, 220, 280, 380};
    EXPECT_TRUE(map->drawCoverage(context, 0xFF00FF00u));
    EXPECT_EQ(context.log, (std::vector<std::string>{"fillSurface " + std::to_string(0xFF00FF00u)}));
    // Partly outside: only the bounds are filled.
    context.log.clear();
    context.view.visible = os::Rect{0, 0, 280, 380};
    EXPECT_TRUE(map->drawCoverage(context, 7));
    EXPECT_EQ(context.log, (std::vector<std::string>{"fillPolygon 4 7"}));
    EXPECT_EQ(context.lastPolygon, (std::vector<os::Point>{{100, 200}, {300, 200}, {300, 400}, {100, 400}}));

    os::Rect bounds;
    PolygonList polygons;
    // The clip cuts the bounds {100, 200, 300, 400} to x 100 to 200 and y 200 to 300, while the
    // reported bounds keep the full rectangle. The expected list also fixes the order in which the
    // clipper gives the corners.
    context.view.visible = os::Rect{0, 0, 200, 300};
    map->getCoverage(context, bounds, polygons);
    EXPECT_EQ(bounds, (os::Rect{100, 200, 300, 400}));
    EXPECT_EQ(polygons, (PolygonList{{{100, 300}, {100, 200}, {200, 200}, {200, 300}}}));
}

// A second tree of plain polygons (the map's coverage) under a split node.
Bytes coverageMap(const std::vector<std::vector<std::array<std::int32_t, 2>>>& polygons,
                  const std::array<std::int32_t, 6>& box) {
    testing::DrawingData d;
    // Set before the polygons are made, because each of them is given the lower corner of this box
    // as its base.
    d.content().box = box;
    w::TinsNodeContent split;
    split.kind = 6;
    for (const auto& polygon : polygons)
        split.children.push_back(d.plainPolygon(polygon, {box[0], box[1], 0}, 0));
    d.content().treeB = split;
    return w::writeModelMap(w::modelMapHeader(1), d.write().bytes);
}

TEST_F(ModelMapDrawingTest, CoverageOfASecondTreeIsItsPlainPolygons) {
    std::unique_ptr<Map> map =
        open(coverageMap({{{100, 100}, {200, 100}, {200, 200}, {100, 200}}}, testing::DrawingData::kBox),
             0x1C);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(model(map).block()->rootB(), 0u);
    testing::PointDrawingContext context;
    // Starts in the middle of the polygon. drawCoverage hands the polygon on whole all the same,
    // and only getCoverage cuts it at x 150.
    context.view.visible = os::Rect{150, 0, 300, 300};
    EXPECT_TRUE(map->drawCoverage(context, 5));
    EXPECT_EQ(context.log, (std::vector<std::string>{"fillPolygon 4 5"}));
    EXPECT_EQ(context.lastPolygon, (std::vector<os::Point>{{100, 100}, {200, 100}, {200, 200}, {100, 200}}));

    os::Rect bounds;
    PolygonList polygons;
    map->getCoverage(context, bounds, polygons);
    EXPECT_EQ(bounds, (os::Rect{100, 100, 200, 200}));
    EXPECT_EQ(polygons, (PolygonList{{{150, 100}, {200, 100}, {200, 200}, {150, 200}}}));
}

TEST_F(ModelMapDrawingTest, CoverageAcrossTheMeridianIsCutWhereEachAreaLies) {
    // The meridian lies at plus and minus 2^30, so a step across it changes x by 2^31.
    constexpr std::int32_t east = 1 << 30;
    std::unique_ptr<Map> map =
        open(coverageMap({{{-east, 0}, {-east + 500, 0}, {-east + 500, 500}, {-east, 500}},
                          {{east - 300, 0}, {east - 100, 0}, {east - 100, 500}, {east - 300, 500}}},
                         {-east, 0, 0, east, 1000, 0}),
             0x1C);
    ASSERT_NE(map, nullptr);
    // A view around the meridian seen from the east.
    testing::PointDrawingContext context;
    // Reaches 1000 units past the meridian, where the first area lies with x from -2^30. Moved by
    // 2^31, the clip covers -2^30 - 1000 to -2^30 + 1000 and takes in the whole width of that
    // area; the second area needs no move.
    context.view.visible = os::Rect{east - 1000, 100, east + 1000, 200};
    os::Rect bounds;
    PolygonList polygons;
    map->getCoverage(context, bounds, polygons);
    ASSERT_EQ(polygons.size(), 2u);
    // Checked before boundsOfPoints reads four points of each polygon. The boxes are compared
    // instead of the points, so the corner at which the clipper starts does not matter.
    for (const auto& polygon : polygons) ASSERT_EQ(polygon.size(), 4u);
    os::Rect west, eastern;
    os::Rect::boundsOfPoints(west, polygons[0].data(), 4);
    os::Rect::boundsOfPoints(eastern, polygons[1].data(), 4);
    EXPECT_EQ(west, (os::Rect{-east, 100, -east + 500, 200}));
    EXPECT_EQ(eastern, (os::Rect{east - 300, 100, east - 100, 200}));
    // The y range shows that the bounds are not cut: it runs from 0 to 500, against 100 to 200 in
    // the polygons.
    EXPECT_EQ(bounds, (os::Rect{-east, 0, east - 100, 500}));
}

TEST_F(ModelMapDrawingTest, ObjectsNearAskForTheGivenLevelsOrTheObjectsOwn) {
    using L = testing::SampleDrawing;
    std::unique_ptr<Map> map = openSample();
    ASSERT_NE(map, nullptr);
    // The levels' detail bytes are 20, 12 and 4, each with its own named
    // line through (64, 64).
    const struct {
        // The first and the last case differ only in the mode: with 0 the numbers 3 and 9 are
        // used, with 1 they are dropped for the default level.
        NearLevels levels;
        std::vector<L::Leaf> lines;
    } cases[] = {
        {{3, 9, 0}, {L::kLevel1Line, L::kLevel2Line}},
        {{0, 25, 0}, {L::kLevel0Line, L::kLevel1Line, L::kLevel2Line}},
        {{13, 20, 0}, {L::kLevel0Line}},
        // The objects' own level (the default) is too coarse for every level.
        {{3, 9, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels.mode);
        std::unique_ptr<MapObjectList> list(map->findObjectsNear(c.levels, 64, 64, 0, nullptr));
        std::vector<std::uint32_t> want;
        for (L::Leaf line : c.lines) want.push_back(leaf(line));
        if (want.empty()) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(dynamic_cast<ModelObjectList&>(*list).ids(), want);
    }
}

// A frame that asks the renderer to collect, with the skin's line width
// factor, a flag byte and a search margin.
class CollectingContext : public testing::PointDrawingContext {
public:
    bool collectsObjects() const override { return true; }
    std::int32_t lineWidthFactor() const override { return 3; }
    std::uint8_t drawFlags() const override { return 5; }
    std::int32_t searchMargin() const override { return 10; }
};

TEST(ModelMapRequestTest, TheFramePreparesARequest) {
    CollectingContext context;
    context.levelScale = 7;
    context.view.visible = os::Rect{100, 200, 300, 400};
    DrawStyle style;
    prepareDrawStyle(style, context);
    EXPECT_EQ(style.context, &context);
    EXPECT_EQ(style.lineWidthFactor, 3);
    EXPECT_EQ(style.levelScale, 7);
    EXPECT_EQ(style.area, (os::Rect{90, 190, 310, 410}));
    // A plain frame: the clip as it is.
    testing::PointDrawingContext plain;
    plain.view.visible = os::Rect{100, 200, 300, 400};
    // The same style is filled a second time, which also shows that the area is set afresh and not
    // added to the one before.
    prepareDrawStyle(style, plain);
    EXPECT_EQ(style.area, (os::Rect{100, 200, 300, 400}));
}

TEST_F(ModelMapDrawingTest, DrawingWalksTheFirstTreeInTheFrame) {
    using L = testing::SampleDrawing;
    std::unique_ptr<Map> map = openSample();
    ASSERT_NE(map, nullptr);
    testing::RecordingWalkContext context;
    // 12 is the detail byte of level 1, and of the three named lines through (64, 64) only the one
    // of that level is reached.
    context.levelZoom = 12;
    context.recorded.insert(sample_.leaves.begin(), sample_.leaves.end());
    map->draw(context, 17);
    std::vector<std::uint32_t> reached;
    // The lookups are narrowed to the leaves of the sample, so other offsets that the walk asks
    // for do not count.
    for (std::uint32_t offset : context.lookups)
        if (std::count(sample_.leaves.begin(), sample_.leaves.end(), offset)) reached.push_back(offset);
    EXPECT_EQ(reached, (std::vector<std::uint32_t>{leaf(L::kLevel1Line), leaf(L::kSplitLine),
                                                   leaf(L::kSplitArea), leaf(L::kSplitPlain)}));
    // No second tree: the models layer fills the bounds instead of walking.
    context.lookups.clear();
    map->drawModels(context);
    EXPECT_TRUE(context.lookups.empty());
}

TEST_F(ModelMapTest, DataWithoutATreeDescribesListsAndDrawsNothing) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    ObjectInfo info;
    // True although there is no object: the id is within the data and the request was run. The
    // zero type and point count are what tells the caller that nothing was found.
    EXPECT_TRUE(model(map).decodeObjects(40, info, os::Point{0, 0}, 0, 0x1002));
    EXPECT_EQ(info.typeCode, 0);
    EXPECT_EQ(info.read.pointCount, 0u);
    EXPECT_EQ(map->findObjectsNear({}, 150, 250, 100, nullptr), nullptr);
    testing::PointDrawingContext context;
    map->draw(context, 0);
    EXPECT_TRUE(context.log.empty());
}

// A first tree of two object runs: west (two lines) and east (one line);
// the object ids are the lines' positions, each line a short stroke up from
// (x, 0).
struct SearchableMap {
    Bytes file;
    std::vector<std::uint32_t> ids;
};

// The lines stand around x = 2^19 in steps of 1024: line(-300) is at 524288 - 307200 = 217088 and
// line(200) at 524288 + 204800 = 729088.
constexpr std::int32_t kSearchOrigin = 1 << 19;

SearchableMap searchableMap() {
    testing::DrawingData d;
    const auto line = [&d](std::int32_t x) {
        const std::int32_t at = kSearchOrigin + (x << 10);
        return d.polyline(30, 0, false, {{at, 0}, {at, 4}}, {0, 0}, 0, {});
    };
    w::TinsNodeContent west;
    west.kind = 6;
    west.children = {line(-300), line(-150)};
    w::TinsNodeContent east;
    east.kind = 6;
    east.children = {line(200)};
    w::TinsNodeContent root;
    root.kind = 1;
    // One shrink for each child, in the order of the children: west gives up 2^19 at its upper x
    // side and east at its lower one, which leaves each run the side its lines are on.
    root.shrinks = {{0, 0, 0, kSearchOrigin, 0, 0}, {kSearchOrigin, 0, 0, 0, 0, 0}};
    root.children = {west, east};
    d.content().treeA = root;
    // Pre-order: root, west, its two lines, east, its line.
    const w::TinsFile first = d.write();
    SearchableMap out;
    out.ids = {static_cast<std::uint32_t>(first.nodeAt[2]), static_cast<std::uint32_t>(first.nodeAt[3]),
               static_cast<std::uint32_t>(first.nodeAt[5])};
    // The sections lie before the tree, so the positions move with them:
    // write once more with ids of the same size.
    withSections(d.content(), out.ids);
    const w::TinsFile second = d.write();
    out.ids = {static_cast<std::uint32_t>(second.nodeAt[2]), static_cast<std::uint32_t>(second.nodeAt[3]),
               static_cast<std::uint32_t>(second.nodeAt[5])};
    // The third write is the final one. Putting the right ids in place of the earlier ones does
    // not change the size of the sections, so the positions found by the second write still hold.
    withSections(d.content(), out.ids);
    out.file = w::writeModelMap(w::modelMapHeader(1), d.write().bytes);
    return out;
}

class RequestFilter : public SearchRecordFilter {
public:
    // A bit stands for a place in the map's id list, not for an id: bit 2 admits ids[2]. The three
    // bits match the three objects of searchableMap.
    explicit RequestFilter(std::vector<std::uint32_t> admitted) : bits(os::BitSet::create(3)) {
        for (std::uint32_t p : admitted) bits.set(p, true);
    }
    const os::BitSet* filter(SearchRequest&) override { return &bits; }
    const os::BitSet* refreshFilter(SearchRequest&) override { return &bits; }
    os::BitSet bits;
};

class ModelMapSearchTest : public ModelMapTest {
protected:
    ModelMapSearchTest() : map_(searchableMap()) {}

    // Runs the iterator to its end and returns the ids in the order they came. An empty result can
    // mean no iterator at all or one without objects; cursor tells the two apart.
    std::vector<std::uint32_t> search(Map& map, SearchRecordFilter* filter, std::int32_t x,
                                      bool* cursor = nullptr) {
        SearchRequest request;
        // x counts in the same steps of 1024 from kSearchOrigin as the lines of the map.
        request.center = os::Point{kSearchOrigin + (x << 10), 0};
        request.filter = filter;
        std::unique_ptr<FoundObjectIterator> found(map.searchObjects(request));
        if (cursor) *cursor = found != nullptr;
        std::vector<std::uint32_t> out;
        if (!found) return out;
        for (FoundObject* f = found->current(); f; f = found->next()) out.push_back(f->objectKey[0]);
        return out;
    }

    SearchableMap map_;
};

TEST_F(ModelMapSearchTest, ObjectsComeNearestFirstFromTheWrittenTree) {
    std::unique_ptr<Map> map = open(map_.file);
    ASSERT_NE(map, nullptr);
    const std::vector<std::uint32_t>& ids = map_.ids;
    // From -160 the lines at -300, -150 and 200 are 140, 10 and 360 steps away; from 400, in the
    // next check, they are 700, 550 and 200 steps away.
    EXPECT_EQ(search(*map, nullptr, -160), (std::vector<std::uint32_t>{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(search(*map, nullptr, 400), (std::vector<std::uint32_t>{ids[2], ids[1], ids[0]}));
    // The search loaded both parts.
    EXPECT_EQ(model(map).requestedLoadFlags(), 0x1Cu);
}

TEST_F(ModelMapSearchTest, TheRequestsFilterDecides) {
    std::unique_ptr<Map> map = open(map_.file);
    ASSERT_NE(map, nullptr);
    RequestFilter none({});
    // Starts as true, so the false checked below must come from the search.
    bool cursor = true;
    EXPECT_TRUE(search(*map, &none, 0, &cursor).empty());
    EXPECT_FALSE(cursor);
    RequestFilter one({2});
    // The line of ids[0] stands exactly at -300, yet only ids[2] is admitted, and it is found
    // although it is 500 steps away.
    EXPECT_EQ(search(*map, &one, -300, &cursor), (std::vector<std::uint32_t>{map_.ids[2]}));
    EXPECT_TRUE(cursor);
}

TEST_F(ModelMapSearchTest, TheIdTableIsRebuiltAfterAMemoryRelease) {
    std::unique_ptr<Map> map = open(map_.file);
    ASSERT_NE(map, nullptr);
    // Opening the map does not build the table; the first search does.
    EXPECT_TRUE(model(map).objectIds().empty());
    const std::vector<std::uint32_t> first = search(*map, nullptr, 0);
    ASSERT_EQ(model(map).objectIds().size(), 3u);
    // The return value is the number of bytes given back, here 8 for each of the three objects.
    EXPECT_EQ(model(map).releaseIds(0xFFFFFFFFu), 3u * 8u);
    EXPECT_TRUE(model(map).objectIds().empty());
    EXPECT_EQ(search(*map, nullptr, 0), first);
    EXPECT_EQ(model(map).objectIds().size(), 3u);
}

TEST_F(ModelMapSearchTest, ACursorKeepsTheIdTableFromAMemoryRelease) {
    std::unique_ptr<Map> map = open(map_.file);
    ASSERT_NE(map, nullptr);
    SearchRequest request;
    // Must stay alive across the first release, since it is the iterator that keeps the holder
    // busy.
    std::unique_ptr<FoundObjectIterator> found(map->searchObjects(request));
    ASSERT_NE(found, nullptr);
    os::CacheBase* holder = os::MemoryPressure::holderOf(model(map).idTableHolder());
    EXPECT_GT(holder->busyCount(), 0);
    // The registry passes over a busy holder: the cursor's table stays.
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(model(map).objectIds().size(), 3u);
    ASSERT_NE(found->current(), nullptr);
    // Dropping the iterator ends its hold on the table, and the same release that passed it over
    // before now empties it.
    found.reset();
    EXPECT_EQ(holder->busyCount(), 0);
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_TRUE(model(map).objectIds().empty());
}

TEST_F(ModelMapTest, NoSearchWithoutAdditionalSections) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    SearchRequest request;
    EXPECT_EQ(std::unique_ptr<FoundObjectIterator>(map->searchObjects(request)), nullptr);
}

TEST_F(ModelMapDrawingTest, TheObjectsCategoriesFillTheAdditionalIndex) {
    // A named line in category 2 with a street; a named line without
    // category stays out.
    testing::DrawingData d(5, width_);
    w::TinsNodeContent split;
    split.kind = 6;
    // The smallest and largest x and y lie on the second and third point, so the bounds {-50, 0,
    // 300, 400} cannot come from the first point alone.
    split.children = {d.polyline(25, 0, false, {{100, 200}, {-50, 400}, {300, 0}}, {0, 0}, 0, 3,
                                 std::array<std::uint32_t, 4>{0, 2, 5, 0}),
                      d.polyline(26, 0, false, {{10, 10}, {20, 20}}, {0, 0}, 0, 4)};
    d.content().treeA = split;
    std::unique_ptr<Map> map = open(w::writeModelMap(w::modelMapHeader(1), d.write().bytes), 0x1C);
    ASSERT_NE(map, nullptr);
    // Handing the map to the constructor is enough to fill the index: the entries are checked
    // without a further call.
    AdditionalIndex index(0, {os::String(u"Bank"), os::String(u"Cafe")}, &model(map));
    const CategoryEntry* bank = nullptr;
    const CategoryEntry* cafe = nullptr;
    // The entries are picked by their position and not by their place in the list. Positions start
    // at 1, so Bank is 1 and Cafe is 2, the category of the first line.
    for (std::uint32_t i = 0; i < index.categories().count(); ++i) {
        const CategoryEntry* e = index.categories().entry(i);
        (e->position == 1 ? bank : cafe) = e;
    }
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(cafe, nullptr);
    EXPECT_TRUE(bank->objects.empty());
    ASSERT_EQ(cafe->objects.size(), 1u);
    EXPECT_EQ(cafe->objects[0].kind, 1);
    EXPECT_EQ(cafe->objects[0].typeCode, 25);
    // The bounds of its points, which the painter decodes again.
    EXPECT_EQ(cafe->bounds, (os::Rect{-50, 0, 300, 400}));
    EXPECT_EQ(cafe->streets.count(), 1u);
}

TEST_F(ModelMapDrawingTest, TheExtendedClassFilesItsObjectsThroughThePaintersListing) {
    testing::DrawingData d(5, width_);
    w::TinsNodeContent split;
    split.kind = 6;
    split.children = {d.polyline(25, 0, false, {{100, 200}, {300, 0}}, {0, 0}, 0, 3,
                                 std::array<std::uint32_t, 4>{0, 1, 0, 0})};
    d.content().treeA = split;
    std::unique_ptr<Map> map = open(w::writeModelMap(w::modelMapHeader(0x7FFFFFFF), d.write().bytes), 0x1C);
    ASSERT_NE(map, nullptr);
    auto& ext = dynamic_cast<ModelMapTmcExt&>(*map);
    std::vector<os::LocalizedNames> names;
    // No object id, and an object without a code list: no further names.
    EXPECT_FALSE(ext.readObjectCodesChecked(ObjectInfo(), names));
    ObjectInfo item;
    // Node 1 is the line under the split node. Writing the same content again gives the same
    // positions, so this is the id of that object in the opened map as well.
    item.objectRef[2] = ext.block()->rootA() != 0 ? static_cast<std::uint32_t>(d.write().nodeAt[1]) : 0;
    EXPECT_FALSE(ext.readObjectCodesChecked(item, names));
    EXPECT_TRUE(names.empty());
    AdditionalIndex index(0, {os::String(u"Cafe")}, &ext);
    ASSERT_EQ(index.categories().count(), 1u);
    ASSERT_EQ(index.categories().entry(0)->objects.size(), 1u);
    EXPECT_EQ(index.categories().entry(0)->bounds, (os::Rect{100, 0, 300, 200}));
}

// The most derived class of a created map, by the class's registry name.
MapClass classOf(Map& map) {
    // The order counts: a cast to a base class also succeeds for an object of a derived class, so
    // a derived class must be asked for before its base. A new class belongs in front of the one
    // it derives from.
    if (dynamic_cast<RasterTextureMap*>(&map)) return MapClass::RasterTextureMap;
    if (dynamic_cast<ModelMapTmcExt*>(&map)) return MapClass::ModelMapTmcExt;
    if (dynamic_cast<ModelMapTmc*>(&map)) return MapClass::ModelMapTmc;
    if (dynamic_cast<ModelMap*>(&map)) return MapClass::ModelMap;
    if (dynamic_cast<ClassicVectorMapV23*>(&map)) return MapClass::ClassicVectorMapV23;
    if (dynamic_cast<ClassicVectorMapTmc*>(&map)) return MapClass::ClassicVectorMapTmc;
    if (dynamic_cast<ClassicVectorMap*>(&map)) return MapClass::ClassicVectorMap;
    if (dynamic_cast<RoutingVectorMapTmc*>(&map)) return MapClass::RoutingVectorMapTmc;
    if (dynamic_cast<RoutingVectorMap*>(&map)) return MapClass::RoutingVectorMap;
    // Also the answer for a class that is not asked for above. The test below skips the Atlas
    // entries, so such a class would fail its comparison there.
    return MapClass::Atlas;
}

TEST(MapClassRegistrationTest, EveryRegistryEntryCreatesItsClass) {
    testing::InstalledVectorMapClasses classes;
    registerModelAndTextureMapClasses();
    const MapFormatRegistry& registry = MapFormatRegistry::instance();
    for (std::uint32_t i = 0; i < registry.count(); ++i) {
        MapFileFormat& entry = *registry.at(i);
        SCOPED_TRACE(static_cast<int>(entry.mapClass()));
        // The atlas installs its own factory.
        if (entry.mapClass() == MapClass::Atlas) continue;
        MapFileLocation location;
        location.path = os::String(u"\\maps\\any");
        // Sixteen zero bytes are no readable map, but this only creates the object of each class
        // and does not open it.
        location.streamSource = new MemorySource(Bytes(16, 0));
        std::unique_ptr<Map> map(entry.createMap(location));
        ASSERT_NE(map, nullptr);
        // The pointer in the location is cleared once the source has been taken over, so the
        // location no longer refers to it.
        EXPECT_EQ(location.streamSource, nullptr);
        EXPECT_EQ(classOf(*map), entry.mapClass());
    }
}

TEST_F(ModelMapTest, OpenTakesStampFlagsAndDateFromTheHeader) {
    // The third case sets each flag bit except 26 and so shows that none of the others hides the
    // layer. The names follow bit 0 of the options in the opposite sense: a set bit means no
    // names.
    const struct {
        const char* name;
        std::uint32_t flags;    // word 68
        std::uint32_t options;  // word 72
        bool layerHidden;
        bool names;
    } cases[] = {
        {"plain", 0, 0, false, true},
        {"model layer hidden", 1u << 26, 0, true, true},
        {"other flag bits", ~(1u << 26), 0, false, true},
        {"no names", 0, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w::MapHeader h = w::modelMapHeader(1);
        h.stamp = 0x5EED1234u;
        h.flags = c.flags;
        h.options = c.options;
        h.year = 2026;
        h.month = 12;
        h.day = 16;
        std::unique_ptr<Map> map = open(w::writeModelMap(h, w::writeTins(modelContent()).bytes));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getStamp(), 0x5EED1234u);
        EXPECT_EQ(map->isModelLayerHidden(), c.layerHidden);
        EXPECT_EQ(model(map).namesFlag(), c.names);
        std::uint16_t year = 0;
        std::uint8_t month = 0, day = 0;
        map->getDate(year, month, day);
        EXPECT_EQ(year, 2026);
        EXPECT_EQ(month, 12);
        EXPECT_EQ(day, 16);
    }
}

TEST_F(ModelMapTest, ModelRecordsComeFromTheDrawingData) {
    w::TinsContent s = modelContent();
    w::TinsModelContent house;
    house.id = 77;
    // One footprint with two points; the smallest and largest x and y of both give the expected
    // bounds {10, 20, 13, 24}.
    house.footprints = {{{10, 20}, {13, 24}}};
    // Model content is also what hasAreaList() answers to: it is false for the map in
    // OpenTakesItsValuesFromTheDrawingData, which is written without models.
    s.models = std::vector<w::TinsModelContent>{house};
    std::unique_ptr<Map> map = open(modelFile(s));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->hasAreaList());
    ModelRecordList list;
    map->getModelRecords(list, 0);
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records[0].modelId, 77);
    EXPECT_EQ(list.records[0].bounds, os::Rect(10, 20, 13, 24));
}

}  // namespace
}  // namespace map
