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
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/PointDrawingContext.h"
#include "map/testing/RecordingMapPainter.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "tools/mapwriter/BitSink.h"
#include "tools/mapwriter/FieldCoderWriter.h"
#include "tools/mapwriter/KindIndexWriter.h"
#include "tools/mapwriter/ModelMapWriter.h"
#include "tools/mapwriter/StringSectionWriter.h"
#include "tools/mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using testing::MemorySource;

// Drawing data of two levels with one level entry, precision 31 (bounds as
// stored) and, when ids are given, the additional sections: the ids, then a
// typed object-kind index over them.
w::TinsContent modelContent(std::uint32_t version = 5) {
    w::TinsContent s;
    s.version = version;
    s.box = {-1000, -2000, 0, 1000, 2000, 0};
    s.precision = 31;
    s.bounds = {100, 200, 300, 400};
    s.levels = {w::tinsTreeLevel(s), w::tinsTreeLevel(s)};
    s.levelEntries = {{7, 8}};
    return s;
}

void withSections(w::TinsContent& s, const std::vector<std::uint32_t>& ids) {
    w::KindIndexWriter kinds(true);
    kinds.add(0, 5, 0, static_cast<std::int32_t>(ids.size()));
    s.extraRecord = w::modelSectionsRecord(static_cast<std::uint32_t>(ids.size()));
    s.extraBody = w::modelSectionsBody(ids, kinds.bytes());
}

Bytes modelFile(const w::TinsContent& s, std::uint32_t version = 1) {
    w::MapHeader h = w::modelMapHeader(version);
    h.level = 0x0A11;
    return w::writeModelMap(h, w::writeTins(s).bytes);
}

class ModelMapTest : public ::testing::Test {
protected:
    ModelMapTest() { registerModelAndTextureMapClasses(); }

    // Opens through the registry, as the atlas does.
    std::unique_ptr<Map> open(Bytes bytes, std::uint32_t loadFlags = 0) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\town.y3d");
        return std::unique_ptr<Map>(
            MapFormatRegistry::instance().createMap(new MemorySource(std::move(bytes)), location, loadFlags,
                                                    0, nullptr));
    }
    ModelMap& model(const std::unique_ptr<Map>& map) { return dynamic_cast<ModelMap&>(*map); }

    testing::InstalledVectorMapClasses classes_;
};

TEST_F(ModelMapTest, EachVersionRangeOpensItsClass) {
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
        EXPECT_EQ(std::string(ext ? "ext" : tmc ? "tmc" : "plain"), c.kind);
        EXPECT_NE(dynamic_cast<ModelMap*>(map.get()), nullptr);
    }
}

TEST_F(ModelMapTest, DamagedFilesAreNoModelMaps) {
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
    EXPECT_EQ(view.x, 100);
    EXPECT_EQ(view.y, 200);
    EXPECT_EQ(view.level, 0x11);
    ASSERT_EQ(m.typeRecordCount(), 1u);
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
    EXPECT_TRUE(m.drawingCache().slots.empty());
}

TEST_F(ModelMapTest, EveryModelMapHasNoRoadGraph) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    std::int32_t out = 0;
    EXPECT_EQ(map->getGraphLevel(), 31);
    EXPECT_EQ(map->nextGraphElement(3, out), -1);
    EXPECT_FALSE(map->hasRoutingGraph());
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
    const struct {
        std::vector<std::uint32_t> requests;
        std::uint32_t loaded;
        bool cache;
    } cases[] = {
        {{0x04}, 0x0C, false},      {{0x08}, 0x0C, false},       {{0x10}, 0x10, true},
        {{0x10, 0x04}, 0x1C, true}, {{0x0C, 0x0C}, 0x0C, false}, {{0x01, 0x20}, 0x00, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Map> map = open(modelFile(modelContent()));
        ASSERT_NE(map, nullptr);
        for (std::uint32_t flags : c.requests) EXPECT_TRUE(map->load(flags));
        EXPECT_EQ(model(map).requestedLoadFlags(), c.loaded);
        EXPECT_EQ(model(map).drawingCache().slots.size(), c.cache ? 8192u : 0u);
    }
    // open(0x10) prepares the cache: 8192 empty slots with the mask 8191.
    std::unique_ptr<Map> map = open(modelFile(modelContent()), 0x10);
    ASSERT_NE(map, nullptr);
    const ObjectDrawingCache& cache = model(map).drawingCache();
    ASSERT_EQ(cache.slots.size(), 8192u);
    EXPECT_EQ(cache.mask, 8191u);
    EXPECT_EQ(cache.slots.front(), 0x00FFFFFFu);
    EXPECT_TRUE(cache.bounds.isNull());
}

TEST_F(ModelMapTest, ObjectCountFollowsTheKindIndexOffset) {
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
            withSections(s, {11, 12, 13});
            s.extraRecord = w::modelSectionsRecordWithKindOffset(c.kindOffset);
        }
        std::unique_ptr<Map> map;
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
    std::unique_ptr<TypeCursor> cursor(map->createTypeCursor());
    EXPECT_NE(cursor, nullptr);
    EXPECT_EQ(model(map).keepKindIndexOpen(), 1);

    std::unique_ptr<Map> plain = open(modelFile(modelContent()));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::unique_ptr<TypeCursor>(plain->createTypeCursor()), nullptr);
}

// Level 0 with the geometry coders (33 and 35 for kind 2, 53 and 54 for
// kind 1) and, right after an empty additional-sections record, the
// geometry of a kind-2 object at 0 and of a kind-1 object at byte 16.
struct GeometryMap {
    Bytes file;
    std::uint32_t kind2Bits = 0;
    std::uint32_t kind1Bits = 0;
};

GeometryMap geometryMap() {
    w::TinsContent s = modelContent();
    w::TinsLevelContent level = w::tinsTreeLevel(s);
    using K = w::CoderKind;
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
    body.resize(16);
    body.insert(body.end(), kind1.bytes().begin(), kind1.bytes().end());
    body.resize(32);
    s.levels = {level, w::tinsTreeLevel(s)};
    s.extraRecord = w::modelSectionsRecordWithKindOffset(0);
    s.extraBody = body;
    const w::TinsFile tins = w::writeTins(s);
    GeometryMap out;
    out.file = w::writeModelMap(w::modelMapHeader(1), tins.bytes);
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
        SearchItem info;
        info.kind = c.kind;
        info.resolutionBits = c.resolution;
        info.pointCount = c.count;
        info.firstPoint = os::Point{1000, 2000};
        info.geometryBits = c.kind == 1 ? g.kind1Bits : g.kind2Bits;
        std::vector<os::Point> out(8, os::Point{-7, -7});
        const std::uint32_t n = model(map).readPoints(info, out.data(), c.maximum);
        EXPECT_EQ(n, std::min(c.count, c.maximum));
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
    front.resize(64);
    front.insert(front.end(), strings.bytes.begin(), strings.bytes.end());
    s.extraRecord = w::modelSectionsRecordWithKindOffset(0);
    s.extraBody = std::move(front);
    w::TinsFile tins = w::writeTins(s);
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
    s.tables[0].code = code;
    // Six references of width bits: the contact length counts them all.
    const std::uint32_t length = 6 * width;
    s.tables[5].code = w::PrefixCode::fromLengths({{0, 1}, {length, 1}});

    w::BitSink contacts;
    s.tables[5].code->encode(contacts, length);
    for (std::uint32_t ref : {1u, 2u, 3u, 4u, 5u, 0u}) {
        contacts.put(1, 1);
        contacts.put(ref, static_cast<int>(width - 1));
    }
    contacts.alignToByte();
    w::BitSink named;
    for (auto [ref, value] :
         {std::pair<std::uint32_t, std::vector<std::int32_t>>{0, {1, 2, 0}}, {3, {-3, 4, 0}}}) {
        named.put(1, 1);
        named.put(ref, static_cast<int>(width - 1));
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
        std::unique_ptr<Map> first = open(textMap(2).file, 0x0C);
        if (!first) return nullptr;
        const std::uint32_t width = model(first).strings().referenceWidth();
        texts = textMap(width);
        return open(texts.file, 0x1C);
    }
};

TEST_F(ModelMapTextTest, TitlesComeFromTheStringSectionLoadedOnDemand) {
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
    SearchItem info;
    info.contactsBits = texts.contactBits;
    std::unique_ptr<os::StringMap> contacts(model(map).readContacts(info));
    ASSERT_NE(contacts, nullptr);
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
    info.contactsBits = 0;
    EXPECT_EQ(model(map).readContacts(info), nullptr);
}

TEST_F(ModelMapTextTest, NamedPointsAreDeltasFromTheirBasePoint) {
    TextMap texts;
    std::unique_ptr<Map> map = openTexts(texts);
    ASSERT_NE(map, nullptr);
    SearchItem info;
    info.namedPointsBits = texts.namedBits;
    info.namedPointCount = 2;
    info.namedPointsShift = 4;
    info.basePoint = os::Point{100, 200};
    std::unique_ptr<ObjectPointList> named(model(map).readNamedPoints(info));
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(named->pointCount(), 2u);
    os::Point p;
    os::String text;
    // Not summed: each point is its own delta from the base.
    EXPECT_EQ(named->pointAt(p, 0), (os::Point{100 + 16, 200 + 32}));
    EXPECT_EQ(named->pointAt(p, 1), (os::Point{100 - 48, 200 + 64}));
    EXPECT_EQ(testing::ascii(named->textAt(text, 0)), "Town");
    EXPECT_EQ(testing::ascii(named->textAt(text, 1)), "www");
    info.namedPointCount = 0;
    EXPECT_EQ(model(map).readNamedPoints(info), nullptr);
}

// --- through the renderer ---

class ModelMapDrawingTest : public ModelMapTest {
protected:
    ModelMapDrawingTest() : installed_(painter_) {
        testing::RecordingMapPainter::Object point;
        point.id = 40;
        point.info.kind = 0;
        point.info.typeCode = 9;
        point.info.center = os::Point{150, 250};
        point.info.pointCount = 1;
        testing::RecordingMapPainter::Object area;
        area.id = (3u << 27) | 60;
        area.info.kind = 2;
        area.info.center = os::Point{5000, 5000};
        area.polygon = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
        area.polygonType = 163;
        testing::RecordingMapPainter::Object other = area;
        other.id = 80;
        other.polygonType = 164;
        painter_.objects = {point, area, other};
    }

    testing::RecordingMapPainter painter_;
    testing::InstalledMapPainter installed_;
};

TEST_F(ModelMapDrawingTest, DescribingRefusesIdsOutsideTheData) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    const std::uint32_t size = static_cast<std::uint32_t>(w::writeTins(modelContent()).bytes.size());
    const struct {
        std::uint32_t id;
        bool accepted;
    } cases[] = {
        {0, false}, {size, false}, {size - 1, true}, {(31u << 27) | 40, true}, {(1u << 27) | size, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        painter_.calls.clear();
        SearchItem info;
        EXPECT_EQ(model(map).decodeObjects(c.id, info, os::Point{7, 8}, 0, 0x40), c.accepted);
        EXPECT_EQ(painter_.calls.size(), c.accepted ? 1u : 0u);
        if (!c.accepted) continue;
        EXPECT_EQ(painter_.calls[0].mode, DrawStyle::kDescribe);
        EXPECT_EQ(painter_.calls[0].requestFlags, 0x40u);
        EXPECT_EQ(painter_.calls[0].extraPoint, (os::Point{7, 8}));
        EXPECT_EQ(info.objectId[0], c.id);
        EXPECT_EQ(std::u16string(info.detail.fileName.c_str()), u"town.y3d");
    }
}

TEST_F(ModelMapDrawingTest, ObjectsNearAPointComeAsAListDescribedOnDemand) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    std::unique_ptr<MapObjectList> list(map->findObjectsNear({}, 150, 250, 0, nullptr));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(painter_.calls.size(), 1u);
    // A radius of 0 still searches one unit around the point; without a
    // restricting selection there is no proximity filter.
    EXPECT_EQ(painter_.calls[0].area, (os::Rect{149, 249, 151, 251}));
    EXPECT_FALSE(painter_.calls[0].proximity);
    ASSERT_EQ(list->count(), 1u);
    SearchItem info;
    ASSERT_TRUE(list->get(0, info, 0));
    EXPECT_EQ(info.objectId[0], 40u);
    EXPECT_EQ(info.typeCode, 9);
    EXPECT_FALSE(list->get(1, info, 0));
    EXPECT_EQ(map->findObjectsNear({}, -9000, -9000, 0, nullptr), nullptr);
}

TEST_F(ModelMapDrawingTest, AOnePointObjectsPointDataIsItsPosition) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    FoundObject found;
    found.objectId[0] = 40;
    found.requestValue = FoundObject::kWantPoints;
    ASSERT_TRUE(map->resolveObjectInfo(found));
    ASSERT_NE(found.extras(), nullptr);
    ObjectPoints* points = found.extras()->pointData();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->pointCount(), 1u);
    os::Point p;
    EXPECT_EQ(points->pointAt(p, 0), (os::Point{150, 250}));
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
    EXPECT_TRUE(painter_.calls.empty());

    os::Rect bounds;
    PolygonList polygons;
    context.view.visible = os::Rect{0, 0, 200, 300};
    map->getCoverage(context, bounds, polygons);
    EXPECT_EQ(bounds, (os::Rect{100, 200, 300, 400}));
    EXPECT_EQ(polygons, (PolygonList{{{100, 300}, {100, 200}, {200, 200}, {200, 300}}}));
}

TEST_F(ModelMapDrawingTest, CoverageOfASecondTreeIsItsAreasOfType163) {
    w::TinsContent s = modelContent();
    w::TinsNodeContent leaf;
    leaf.kind = 160;
    s.treeB = leaf;
    s.levels = {w::tinsTreeLevel(s), w::tinsTreeLevel(s)};
    std::unique_ptr<Map> map = open(modelFile(s));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(model(map).block()->rootB(), 0u);
    testing::PointDrawingContext context;
    context.view.visible = os::Rect{100, 100, 300, 300};
    EXPECT_TRUE(map->drawCoverage(context, 5));
    ASSERT_EQ(painter_.calls.size(), 1u);
    EXPECT_EQ(painter_.calls[0].tree, 1);
    EXPECT_TRUE(painter_.calls[0].sink);
    EXPECT_EQ(context.log, (std::vector<std::string>{"fillPolygon 4 5"}));

    os::Rect bounds;
    PolygonList polygons;
    map->getCoverage(context, bounds, polygons);
    EXPECT_EQ(bounds, (os::Rect{0, 0, 200, 200}));
    EXPECT_EQ(polygons, (PolygonList{{{100, 100}, {200, 100}, {200, 200}, {100, 200}}}));
}

TEST_F(ModelMapDrawingTest, CoverageAcrossTheMeridianIsCutWhereEachAreaLies) {
    constexpr std::int32_t east = 1 << 30;
    w::TinsContent s = modelContent();
    w::TinsNodeContent leaf;
    leaf.kind = 160;
    s.treeB = leaf;
    s.levels = {w::tinsTreeLevel(s), w::tinsTreeLevel(s)};
    std::unique_ptr<Map> map = open(modelFile(s));
    ASSERT_NE(map, nullptr);
    // One area just west of the meridian, one just east of it, and a view
    // around the meridian seen from the east.
    painter_.objects[1].polygon = {{-east, 0}, {-east + 500, 0}, {-east + 500, 500}, {-east, 500}};
    painter_.objects[2].polygon = {{east - 300, 0}, {east - 100, 0}, {east - 100, 500}, {east - 300, 500}};
    painter_.objects[2].polygonType = 163;
    testing::PointDrawingContext context;
    context.view.visible = os::Rect{east - 1000, 100, east + 1000, 200};
    os::Rect bounds;
    PolygonList polygons;
    map->getCoverage(context, bounds, polygons);
    ASSERT_EQ(polygons.size(), 2u);
    for (const auto& polygon : polygons) ASSERT_EQ(polygon.size(), 4u);
    os::Rect west, eastern;
    os::Rect::boundsOfPoints(west, polygons[0].data(), 4);
    os::Rect::boundsOfPoints(eastern, polygons[1].data(), 4);
    EXPECT_EQ(west, (os::Rect{-east, 100, -east + 500, 200}));
    EXPECT_EQ(eastern, (os::Rect{east - 300, 100, east - 100, 200}));
    EXPECT_EQ(bounds, (os::Rect{-east, 0, east - 100, 500}));
}

TEST_F(ModelMapDrawingTest, ObjectsNearAskForTheGivenLevelsOrTheObjectsOwn) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    const struct {
        NearLevels levels;
        std::uint8_t level, detail;
    } cases[] = {{{3, 9, 0}, 3, 9}, {{3, 9, 1}, 0, 0}, {{3, 9, 2}, 0, 0}};
    for (const auto& c : cases) {
        painter_.calls.clear();
        std::unique_ptr<MapObjectList> list(map->findObjectsNear(c.levels, 150, 250, 0, nullptr));
        ASSERT_EQ(painter_.calls.size(), 1u);
        EXPECT_EQ(painter_.calls[0].level, c.level) << c.levels.mode;
        EXPECT_EQ(painter_.calls[0].detail, c.detail) << c.levels.mode;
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

TEST_F(ModelMapDrawingTest, DrawingPreparesTheRequestFromTheFrame) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    CollectingContext context;
    context.levelScale = 7;
    context.view.visible = os::Rect{100, 200, 300, 400};
    map->draw(context, 17);
    ASSERT_EQ(painter_.calls.size(), 1u);
    const auto& call = painter_.calls[0];
    EXPECT_TRUE(call.collect);
    EXPECT_EQ(call.lineWidthFactor, 3);
    EXPECT_EQ(call.flagByte, 5);
    EXPECT_EQ(call.levelScale, 7);
    EXPECT_EQ(call.area, (os::Rect{90, 190, 310, 410}));
    // A plain frame: nothing collected, the clip as it is.
    testing::PointDrawingContext plain;
    plain.view.visible = os::Rect{100, 200, 300, 400};
    map->draw(plain, 17);
    ASSERT_EQ(painter_.calls.size(), 2u);
    EXPECT_FALSE(painter_.calls[1].collect);
    EXPECT_EQ(painter_.calls[1].flagByte, 1);
    EXPECT_EQ(painter_.calls[1].area, (os::Rect{100, 200, 300, 400}));
}

TEST_F(ModelMapDrawingTest, DrawingHandsTheDataToTheRenderer) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    testing::PointDrawingContext context;
    map->draw(context, 17);
    ASSERT_EQ(painter_.calls.size(), 1u);
    EXPECT_EQ(painter_.calls[0].what, testing::RecordingMapPainter::What::DrawAndFinish);
    EXPECT_EQ(painter_.calls[0].mode, DrawStyle::kDraw);
    EXPECT_EQ(painter_.calls[0].tree, 0);
    EXPECT_EQ(painter_.calls[0].value, 17);
    // No second tree: the models layer fills the bounds instead.
    map->drawModels(context);
    EXPECT_EQ(painter_.calls.size(), 1u);
    EXPECT_EQ(context.log.size(), 1u);
}

TEST_F(ModelMapTest, WithoutARendererNothingIsDescribedListedOrDrawn) {
    ASSERT_EQ(MapPainter::installed(), nullptr);
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    SearchItem info;
    EXPECT_FALSE(model(map).decodeObjects(40, info, os::Point{0, 0}, 0, 0));
    EXPECT_EQ(map->findObjectsNear({}, 150, 250, 100, nullptr), nullptr);
    testing::PointDrawingContext context;
    map->draw(context, 0);
    EXPECT_TRUE(context.log.empty());
}

// A first tree of two object runs: west (two leaves) and east (one leaf);
// the object ids are the leaves' positions.
struct SearchableMap {
    Bytes file;
    std::vector<std::uint32_t> ids;
};

SearchableMap searchableMap() {
    w::TinsContent s = modelContent();
    w::TinsNodeContent leaf;
    leaf.kind = 160;
    leaf.payload = {1, 2, 3, 4};
    w::TinsNodeContent west;
    west.kind = 6;
    west.children = {leaf, leaf};
    w::TinsNodeContent east;
    east.kind = 6;
    east.children = {leaf};
    w::TinsNodeContent root;
    root.kind = 1;
    root.shrinks = {{0, 0, 0, 600, 0, 0}, {600, 0, 0, 0, 0, 0}};
    root.children = {west, east};
    s.treeA = root;
    s.levels = {w::tinsTreeLevel(s), w::tinsTreeLevel(s)};
    // Pre-order: root, west, its two leaves, east, its leaf.
    const w::TinsFile first = w::writeTins(s);
    SearchableMap out;
    out.ids = {static_cast<std::uint32_t>(first.nodeAt[2]), static_cast<std::uint32_t>(first.nodeAt[3]),
               static_cast<std::uint32_t>(first.nodeAt[5])};
    // The sections lie before the tree, so the positions hold with them.
    withSections(s, out.ids);
    const w::TinsFile second = w::writeTins(s);
    out.ids = {static_cast<std::uint32_t>(second.nodeAt[2]), static_cast<std::uint32_t>(second.nodeAt[3]),
               static_cast<std::uint32_t>(second.nodeAt[5])};
    withSections(s, out.ids);
    out.file = w::writeModelMap(w::modelMapHeader(1), w::writeTins(s).bytes);
    return out;
}

class RequestFilter : public SearchRecordFilter {
public:
    explicit RequestFilter(std::vector<std::uint32_t> admitted) : bits(os::BitSet::create(3)) {
        for (std::uint32_t p : admitted) bits.set(p, true);
    }
    const os::BitSet* filter(SearchRequest&) override { return &bits; }
    const os::BitSet* refreshFilter(SearchRequest&) override { return &bits; }
    os::BitSet bits;
};

class ModelMapSearchTest : public ModelMapTest {
protected:
    ModelMapSearchTest() : installed_(painter_), map_(searchableMap()) {
        const std::int32_t xs[] = {-300, -150, 200};
        for (std::size_t i = 0; i < 3; ++i) {
            testing::RecordingMapPainter::Object object;
            object.id = map_.ids[i];
            object.info.center = os::Point{xs[i] << 10, 0};
            painter_.objects.push_back(object);
        }
    }

    std::vector<std::uint32_t> search(Map& map, SearchRecordFilter* filter, std::int32_t x,
                                      bool* cursor = nullptr) {
        SearchRequest request;
        request.center = os::Point{x << 10, 0};
        request.filterProvider = filter;
        std::unique_ptr<FoundObjectStream> found(map.searchObjects(request));
        if (cursor) *cursor = found != nullptr;
        std::vector<std::uint32_t> out;
        if (!found) return out;
        for (FoundObject* f = found->current(); f; f = found->next()) out.push_back(f->objectId[0]);
        return out;
    }

    testing::RecordingMapPainter painter_;
    testing::InstalledMapPainter installed_;
    SearchableMap map_;
};

TEST_F(ModelMapSearchTest, ObjectsComeNearestFirstFromTheWrittenTree) {
    std::unique_ptr<Map> map = open(map_.file);
    ASSERT_NE(map, nullptr);
    const std::vector<std::uint32_t>& ids = map_.ids;
    EXPECT_EQ(search(*map, nullptr, -160), (std::vector<std::uint32_t>{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(search(*map, nullptr, 400), (std::vector<std::uint32_t>{ids[2], ids[1], ids[0]}));
    // The search loaded both parts.
    EXPECT_EQ(model(map).requestedLoadFlags(), 0x1Cu);
}

TEST_F(ModelMapSearchTest, TheRequestsFilterDecides) {
    std::unique_ptr<Map> map = open(map_.file);
    ASSERT_NE(map, nullptr);
    RequestFilter none({});
    bool cursor = true;
    EXPECT_TRUE(search(*map, &none, 0, &cursor).empty());
    EXPECT_FALSE(cursor);
    RequestFilter one({2});
    EXPECT_EQ(search(*map, &one, -300, &cursor), (std::vector<std::uint32_t>{map_.ids[2]}));
    EXPECT_TRUE(cursor);
}

TEST_F(ModelMapSearchTest, TheIdTableIsRebuiltAfterAMemoryRelease) {
    std::unique_ptr<Map> map = open(map_.file);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(model(map).objectIds().empty());
    const std::vector<std::uint32_t> first = search(*map, nullptr, 0);
    ASSERT_EQ(model(map).objectIds().size(), 3u);
    EXPECT_EQ(model(map).releaseIds(0xFFFFFFFFu), 3u * 8u);
    EXPECT_TRUE(model(map).objectIds().empty());
    EXPECT_EQ(search(*map, nullptr, 0), first);
    EXPECT_EQ(model(map).objectIds().size(), 3u);
}

TEST_F(ModelMapSearchTest, ACursorKeepsTheIdTableFromAMemoryRelease) {
    std::unique_ptr<Map> map = open(map_.file);
    ASSERT_NE(map, nullptr);
    SearchRequest request;
    std::unique_ptr<FoundObjectStream> found(map->searchObjects(request));
    ASSERT_NE(found, nullptr);
    os::CacheBase* holder = os::MemoryPressure::holderOf(model(map).idTableHolder());
    EXPECT_GT(holder->busyCount(), 0);
    // The registry passes over a busy holder: the cursor's table stays.
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(model(map).objectIds().size(), 3u);
    ASSERT_NE(found->current(), nullptr);
    found.reset();
    EXPECT_EQ(holder->busyCount(), 0);
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_TRUE(model(map).objectIds().empty());
}

TEST_F(ModelMapTest, NoSearchWithoutAdditionalSections) {
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    SearchRequest request;
    EXPECT_EQ(std::unique_ptr<FoundObjectStream>(map->searchObjects(request)), nullptr);
}

TEST_F(ModelMapDrawingTest, TheObjectsCategoriesFillTheAdditionalIndex) {
    // The area (id 3 << 27 | 60) is in category 2 with a street; the other
    // objects have no category and stay out.
    painter_.objects[1].references = DescribedObjectReferences{0, 2, 5, 0};
    painter_.objects[1].info.pointCount = 3;
    painter_.objects[1].info.flags = SearchItem::kRendererGeometry;
    painter_.objects[1].points = {{10, 20}, {-5, 40}, {30, 0}};
    std::unique_ptr<Map> map = open(modelFile(modelContent()));
    ASSERT_NE(map, nullptr);
    AdditionalIndex index(0, {os::String(u"Bank"), os::String(u"Cafe")}, &model(map));
    const CategoryEntry* bank = nullptr;
    const CategoryEntry* cafe = nullptr;
    for (std::uint32_t i = 0; i < index.categories().count(); ++i) {
        const CategoryEntry* e = index.categories().entry(i);
        (e->position == 1 ? bank : cafe) = e;
    }
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(cafe, nullptr);
    EXPECT_TRUE(bank->objects.empty());
    ASSERT_EQ(cafe->objects.size(), 1u);
    EXPECT_EQ(cafe->objects[0].kind, 2);
    // The bounds of its points, which the renderer decodes.
    EXPECT_EQ(cafe->bounds, (os::Rect{-5, 0, 30, 40}));
    EXPECT_EQ(cafe->streets.count(), 1u);
    // Every object was described with the flags of the contribution.
    for (const auto& call : painter_.calls)
        if (call.objectId != 0 && call.requestFlags != 0x1000) EXPECT_EQ(call.requestFlags, 0x1402u);
}

// A map with an address directory and code lists: texts 0 "Town", 1 "Main",
// 2 "   ", 3 "Hill", 4 "A1", 5 "B2", 6 "C3"; city 1 "Town", districts 1
// "   " and 2 "Hill" in it, street 1 "Main".  The additional-sections body
// holds three lists of further names (at bytes 0, 8 and 16: A1; B2 C3; C3)
// and then the string section.
struct CodeListMap {
    Bytes file;
    std::uint32_t listsAt = 0;
};

CodeListMap codeListMap(std::uint32_t width) {
    const w::PrefixCode code = testing::asciiTextCode();
    w::StringLanguage main;
    main.sets = {
        w::BlockSetTexts{{w::TextGroup{{u"Town", u"Main", u"   ", u"Hill", u"A1", u"B2", u"C3"}, 0}}}};
    const w::StringSection strings = w::StringSectionWriter(code, nullptr).write(main, {}, 0);

    w::TinsContent s = modelContent();
    s.tables[0].code = code;
    s.textWidth = width;
    s.address[0] = {{0, -1}};
    s.address[1] = {{0, -1}};
    s.address[2] = {{0, 0}};
    s.address[4] = {{0, 1}};
    s.address[7] = {{0, 2}, {0, 3}};
    Bytes body;
    for (const std::vector<std::uint32_t>& refs :
         {std::vector<std::uint32_t>{4}, std::vector<std::uint32_t>{5, 6}, std::vector<std::uint32_t>{6}}) {
        w::BitSink list;
        for (std::size_t i = 0; i < refs.size(); ++i) {
            list.put(refs[i], static_cast<int>(width - 1));
            list.put(i + 1 < refs.size() ? 1 : 0, 1);
        }
        list.alignToByte();
        body.insert(body.end(), list.bytes().begin(), list.bytes().end());
        body.resize(body.size() + 8 - body.size() % 8);
    }
    w::MapHeader h;
    const w::TinsFile tins = writeWithTexts(s, body, strings, h);
    CodeListMap out;
    out.file = w::writeModelMap(h, tins.bytes);
    out.listsAt = static_cast<std::uint32_t>(tins.extraAt + 32);
    return out;
}

TEST_F(ModelMapDrawingTest, CodeListsGoToTheAddressElementWhoseNameTheObjectBears) {
    std::unique_ptr<Map> first = open(codeListMap(2).file, 0x0C);
    ASSERT_NE(first, nullptr);
    const CodeListMap fixture = codeListMap(model(first).strings().referenceWidth());
    std::unique_ptr<Map> map = open(fixture.file, 0x1C);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(model(map).directory(), nullptr);

    const struct {
        const char16_t* name;
        bool ownName;
        DescribedObjectReferences refs;
        std::uint32_t list;
    } objects[] = {
        // A code list reference of its own, another name, no name flag: left out.
        {u"Main", true, {0, 0, 1, 7}, 16},
        {u"Other", true, {0, 0, 1, 0}, 16},
        {u"Main", false, {0, 0, 1, 0}, 16},
        // The street's name once its control code is gone.
        {u"Ma\x01in", true, {0, 0, 1, 0}, 0},
        // A district named by three spaces hands over to its city.
        {u"Town", true, {1, 0, 0, 0}, 8},
        {u"Hill", true, {2, 0, 0, 0}, 16},
    };
    painter_.objects.clear();
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        testing::RecordingMapPainter::Object object;
        object.id = 40 + 4 * static_cast<std::uint32_t>(i);
        object.info.displayName = os::String(objects[i].name);
        object.info.flags = objects[i].ownName ? SearchItem::kOwnName : 0;
        object.info.pointCount = 1;
        object.info.furtherNames.byte = fixture.listsAt + objects[i].list;
        object.references = objects[i].refs;
        painter_.objects.push_back(object);
    }
    AdditionalIndex index(0, {os::String(u"Bank")}, &model(map));

    const auto texts = [&index](std::int32_t level, std::uint32_t record) {
        std::vector<std::string> out;
        const AddressCodeLists::Codes* codes = index.codes().find(level, record);
        if (!codes) return std::vector<std::string>{"none"};
        for (const auto& names : *codes) out.push_back(testing::ascii(names.get(1033)));
        return out;
    };
    EXPECT_EQ(texts(5, 1), (std::vector<std::string>{"A1"}));
    EXPECT_EQ(texts(3, 1), (std::vector<std::string>{"B2", "C3"}));
    EXPECT_EQ(texts(4, 2), (std::vector<std::string>{"C3"}));
    EXPECT_EQ(texts(4, 1), (std::vector<std::string>{"none"}));
    // No object had a category.
    for (std::uint32_t i = 0; i < index.categories().count(); ++i)
        EXPECT_TRUE(index.categories().entry(i)->objects.empty());
}

TEST_F(ModelMapDrawingTest, TheExtendedClassLeavesCodesAndIndexToTheRenderer) {
    std::unique_ptr<Map> map = open(modelFile(modelContent(), 0x7FFFFFFF));
    ASSERT_NE(map, nullptr);
    auto& ext = dynamic_cast<ModelMapTmcExt&>(*map);
    std::vector<os::LocalizedNames> names;
    EXPECT_FALSE(ext.readObjectCodesChecked(SearchItem(), names));
    EXPECT_EQ(painter_.codeReads, 1u);
    AdditionalIndex index(0, {os::String(u"Cafe")}, &ext);
    EXPECT_EQ(painter_.contributions, 1u);
    EXPECT_TRUE(painter_.calls.empty());
}

// The most derived class of a created map, by the class's registry name.
MapClass classOf(Map& map) {
    if (dynamic_cast<RasterTextureMap*>(&map)) return MapClass::RasterTextureMap;
    if (dynamic_cast<ModelMapTmcExt*>(&map)) return MapClass::ModelMapTmcExt;
    if (dynamic_cast<ModelMapTmc*>(&map)) return MapClass::ModelMapTmc;
    if (dynamic_cast<ModelMap*>(&map)) return MapClass::ModelMap;
    if (dynamic_cast<ClassicVectorMapV23*>(&map)) return MapClass::ClassicVectorMapV23;
    if (dynamic_cast<ClassicVectorMapTmc*>(&map)) return MapClass::ClassicVectorMapTmc;
    if (dynamic_cast<ClassicVectorMap*>(&map)) return MapClass::ClassicVectorMap;
    if (dynamic_cast<RoutingVectorMapTmc*>(&map)) return MapClass::RoutingVectorMapTmc;
    if (dynamic_cast<RoutingVectorMap*>(&map)) return MapClass::RoutingVectorMap;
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
        location.streamSource = new MemorySource(Bytes(16, 0));
        std::unique_ptr<Map> map(entry.createMap(location));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(location.streamSource, nullptr);
        EXPECT_EQ(classOf(*map), entry.mapClass());
    }
}

TEST_F(ModelMapTest, OpenTakesStampFlagsAndDateFromTheHeader) {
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
    house.footprints = {{{10, 20}, {13, 24}}};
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
