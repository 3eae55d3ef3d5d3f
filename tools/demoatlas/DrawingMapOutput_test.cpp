// The town's drawing map read back as the program opens it: a 3D model map
// whose node tree, entered through the drawing data's own walk, leads to
// every object the tool wrote, each decoded by the leaf decoders with the
// coders of its level into its type, points and name.
#include "tools/demoatlas/DrawingMapOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/text/String.h"
#include "map/decode/GroupCodes.h"
#include "map/decode/GroupSections.h"
#include "map/decode/LeafDecoders.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/MapObjectSink.h"
#include "map/formats/ModelMap.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/GroupObjectDoubles.h"
#include "map/testing/GroupSectionFixture.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo {
namespace {

namespace w = map::writer;

// An object as decoded, comparable with what the tool wrote.
struct Decoded {
    std::uint8_t level = 0;
    std::uint8_t leafKind = 0;
    std::uint32_t type = 0;
    std::uint8_t height = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    std::u16string name;

    auto key() const { return std::tie(level, leafKind, type, height, points, name); }
    friend bool operator<(const Decoded& a, const Decoded& b) { return a.key() < b.key(); }
    friend bool operator==(const Decoded& a, const Decoded& b) { return a.key() == b.key(); }
};

Decoded expectedOf(const DrawnObject& o) {
    Decoded d{o.level, o.leafKind, o.type, o.height, {}, o.name};
    for (const Node& p : o.points) d.points.emplace_back(p.x, p.y);
    return d;
}

std::int64_t twiceArea(const std::vector<os::Point>& p, const std::uint16_t* tri) {
    const os::Point a = p.at(tri[0]), b = p.at(tri[1]), c = p.at(tri[2]);
    return (std::int64_t{b.x} - a.x) * (std::int64_t{c.y} - a.y) -
           (std::int64_t{b.y} - a.y) * (std::int64_t{c.x} - a.x);
}

std::int64_t twiceRingArea(const std::vector<os::Point>& p) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const os::Point& a = p[i];
        const os::Point& b = p[(i + 1) % p.size()];
        sum += std::int64_t{a.x} * b.y - std::int64_t{b.x} * a.y;
    }
    return sum;
}

class DrawingMapReader {
public:
    explicit DrawingMapReader(std::vector<std::uint8_t> bytes) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\drawing.y3d");
        map_.reset(MapFormatRegistry::instance().createMap(new map::testing::MemorySource(std::move(bytes)),
                                                           location, 0x1C, 0, nullptr));
        model_ = dynamic_cast<ModelMap*>(map_.get());
        // The names read back as written: in the main language.
        if (model_ != nullptr) model_->setLanguage(kGerman);
    }

    ModelMap* model() const { return model_; }

    // Every object under the root's levels of detail; the root's children
    // are read with level 0's coders, what lies under child i with level
    // i + 1's.
    std::vector<Decoded> readAll() {
        TinsDataBlock& block = *model_->block();
        block.beginWalk(false, true);
        bool created = false;
        TinsNode* root = block.enterChild(0, 0, 0, false, false, created);
        EXPECT_EQ(root->kind, 3);
        auto* levels = static_cast<TinsLongNode*>(root);
        levelShifts_.clear();
        for (std::uint32_t i = 0; i < levels->childCount; ++i) {
            levelShifts_.push_back(32u - levels->b[i]);
            details_.push_back(levels->a[i]);
            visit(block, i, i + 1);
            block.leave(true);
        }
        block.leave(true);
        return out_;
    }

    // The text of a name id of the string section; empty for -1.
    std::u16string nameAt(std::int32_t id) {
        if (id < 0) return u"";
        os::String text;
        model_->readName(id, text, nullptr);
        return std::u16string(text.c_str(), text.length());
    }

    // The name id of a text, -1 when the map has none such.
    std::int32_t idOf(const std::u16string& text) {
        for (std::int32_t id = 0;; ++id) {
            os::String found;
            model_->readName(id, found, nullptr);
            if (found.isEmpty() && id > 0) return -1;
            if (std::u16string(found.c_str(), found.length()) == text) return id;
        }
    }

    std::vector<std::uint8_t> details_;
    // The group objects met on the way, with their level.
    std::vector<std::pair<std::uint32_t, map::testing::RecordedObject>> groups_;

private:
    void visit(TinsDataBlock& block, std::uint32_t index, std::uint32_t level) {
        auto* parent = static_cast<TinsInnerNode*>(block.path().back());
        const std::uint32_t position = parent->positions[index];
        bool created = false;
        TinsNode* node = block.enterChild(index, level, 0, false, false, created);
        if (node->kind == 8) return readGroup(block, *static_cast<TinsInnerNode*>(node), level);
        if (node->isInner()) {
            EXPECT_TRUE(node->kind == 1 || node->kind == 6) << int(node->kind);
            EXPECT_LE(node->childCount, 33);
            for (std::uint32_t i = 0; i < node->childCount; ++i) {
                visit(block, i, level);
                block.leave(block.path().back() != node);
            }
            return;
        }
        // Leaves lie under a node whose box is the data's own: their origin.
        const auto& box = block.contentBox();
        const os::Point3 origin{box[0], box[1], 0};
        os::BitReader bits = os::BitReader::BitReaderAt(*block.mainStream(), position, node->childCount);
        decodeLeaf(block, bits, node->kind, level, origin);
    }

    // A group node on the path: its cells read in full, on the level's grid
    // (its shift, the data's low corner) with the map's own code set.
    void readGroup(TinsDataBlock& block, TinsInnerNode& group, std::uint32_t level) {
        const std::uint32_t shift = levelShifts_.at(level - 1);
        MapDecodeContext ctx;
        ctx.setOrigin(block.contentBox()[0], block.contentBox()[1], 32 - shift);
        const GroupCodeSet codes = groupCodesOf(block, 0);
        GroupSectionReader reader(ctx, codes, block.points(),
                                  static_cast<std::uint32_t>(block.pointCapacity()) * 3, nullptr, nullptr);
        MapDrawParams params;
        params.data = &block;
        params.visibilityMode = MapDrawParams::kTestEach;
        params.levelIndex = static_cast<std::uint8_t>(level);
        params.shift = static_cast<std::uint8_t>(shift);
        params.mergeRefinements = true;
        ctx.mergeRefinements = true;
        PointBufferScope buffer(ctx, reader.pointBuffer(), reader.pointCapacity());
        map::testing::RecordingConsumer<GroupConsumerKind::Search> consumer;
        GroupReader::readChildren(ctx, group, params, codes, reader.placeholder(), consumer);
        for (const map::testing::RecordedObject& o : consumer.log) groups_.push_back({level, o});
    }

    std::u16string nameOf(const MapNameRecord& record) { return nameAt(record.nameId); }

    void decodeLeaf(TinsDataBlock& block, os::BitReader& bits, std::uint8_t kind, std::uint32_t level,
                    const os::Point3& origin) {
        const TinsLevelRecord& schema = block.levelRecord(level);
        const std::uint32_t shift = levelShifts_.at(level - 1);
        const LeafDecodeScope scope{schema, block, shift};
        MapNameRecord name;
        if (kind == 164) {
            Decoded d{static_cast<std::uint8_t>(level), kind, 0, 0, {}, u""};
            d.type = static_cast<std::uint32_t>(schema.typeCode().decode(bits));
            EXPECT_EQ(schema.objectFlags().decode(bits), 0);
            if (bits.read(1)) d.height = schema.readHeight(bits);
            const std::uint32_t n = static_cast<std::uint16_t>(schema.vertexCount().decode(bits));
            std::vector<os::Point3> vertices(n);
            os::Point3 first;
            LeafDecoders::readVertices(first, bits, vertices.data(), n, scope, origin);
            std::vector<os::Point> ring;
            for (const os::Point3& v : vertices) {
                ring.push_back(v.xy());
                d.points.emplace_back(v.x, v.y);
            }
            const std::uint32_t triangles = static_cast<std::uint16_t>(schema.indexCount().decode(bits));
            std::vector<std::uint16_t> indices(3 * triangles);
            std::uint16_t rings[4] = {};
            EXPECT_EQ(TriangleIndices::readRings(bits, scope, rings, 4, indices.data(), 3 * triangles, 0),
                      1u);
            EXPECT_EQ(rings[0], n);
            // The triangles cover the ring exactly, each turning as it does.
            EXPECT_EQ(triangles, n - 2);
            std::int64_t covered = 0;
            for (std::uint32_t t = 0; t < triangles; ++t) {
                const std::int64_t a = twiceArea(ring, &indices[3 * t]);
                EXPECT_GT(a, 0);
                covered += a;
            }
            EXPECT_EQ(covered, twiceRingArea(ring));
            LeafDecoders::readNameRecord(bits, scope, name, false, 0);
            d.name = nameOf(name);
            if (name.nameId >= 0) {
                // The label point lies inside the ring's bounds.
                const os::Point label{static_cast<std::int32_t>(first.x + (name.anchor.x << shift)),
                                      static_cast<std::int32_t>(first.y + (name.anchor.y << shift))};
                const auto [minX, maxX] =
                    std::minmax_element(ring.begin(), ring.end(),
                                        [](const os::Point& a, const os::Point& b) { return a.x < b.x; });
                const auto [minY, maxY] =
                    std::minmax_element(ring.begin(), ring.end(),
                                        [](const os::Point& a, const os::Point& b) { return a.y < b.y; });
                EXPECT_TRUE(label.x >= minX->x && label.x <= maxX->x && label.y >= minY->y &&
                            label.y <= maxY->y);
            }
            out_.push_back(d);
        } else if (kind == 162) {
            Decoded d{static_cast<std::uint8_t>(level), kind, 0, 0, {}, u""};
            d.type = static_cast<std::uint32_t>(schema.typeCode().decode(bits));
            bits.read(1);
            const std::uint32_t n = static_cast<std::uint16_t>(schema.vertexCount().decode(bits));
            std::vector<os::Point> points(n);
            os::Rect bounds;
            LeafDecoders::readLine2D(bits, points.data(), n, scope, origin.xy(), bounds);
            for (const os::Point& p : points) d.points.emplace_back(p.x, p.y);
            LeafDecoders::readNameRecord(bits, scope, name, false, 1);
            d.name = nameOf(name);
            out_.push_back(d);
        } else if (kind == 161) {
            const std::uint32_t n = schema.pointCount().decode(bits);
            EXPECT_GE(n, 1u);
            EXPECT_LE(n, 32u);
            os::Point at = origin.xy();
            for (std::uint32_t i = 0; i < n; ++i) {
                Decoded d{static_cast<std::uint8_t>(level), kind, 0, 0, {}, u""};
                d.type = static_cast<std::uint32_t>(schema.typeCode().decode(bits));
                LeafDecoders::readNameRecord(bits, scope, name, i == 0, 3);
                at = {static_cast<std::int32_t>(at.x + (name.anchor.x << shift)),
                      static_cast<std::int32_t>(at.y + (name.anchor.y << shift))};
                d.points.emplace_back(at.x, at.y);
                d.name = nameOf(name);
                out_.push_back(d);
            }
        } else {
            ADD_FAILURE() << "leaf kind " << int(kind);
        }
    }

    std::unique_ptr<Map> map_;
    ModelMap* model_ = nullptr;
    std::vector<std::uint32_t> levelShifts_;
    std::vector<Decoded> out_;
};

class DrawingMapOutputTest : public ::testing::Test {
protected:
    DrawingMapOutputTest() { registerModelAndTextureMapClasses(); }
    map::testing::InstalledVectorMapClasses classes_;
};

TEST_F(DrawingMapOutputTest, EveryObjectReadsBackWithItsTypePointsAndName) {
    const Model model = generateTown(1);
    const DrawingMap written = writeTownDrawingMap(model, 0);
    DrawingMapReader reader(written.bytes);
    ASSERT_NE(reader.model(), nullptr);
    std::vector<Decoded> decoded = reader.readAll();
    std::vector<Decoded> expected;
    for (const DrawnObject& o : written.objects) expected.push_back(expectedOf(o));
    std::sort(decoded.begin(), decoded.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(decoded.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decoded[i].level, expected[i].level);
        EXPECT_EQ(decoded[i].leafKind, expected[i].leafKind);
        EXPECT_EQ(decoded[i].type, expected[i].type);
        EXPECT_EQ(decoded[i].height, expected[i].height);
        EXPECT_EQ(decoded[i].points, expected[i].points);
        EXPECT_TRUE(decoded[i].name == expected[i].name);
    }
    // The levels of detail fall from the nearest.
    EXPECT_EQ(reader.details_, (std::vector<std::uint8_t>{31, 24, 20, 11}));
}

// The drawing map names its objects in the language the map is set to, as
// the town's classic map does: German, English, and with no language chosen
// English first; a name without an English form stays German.
TEST_F(DrawingMapOutputTest, NamesFollowTheMapsLanguage) {
    const Model model = generateTown(1);
    const DrawingMap written = writeTownDrawingMap(model, 0);
    DrawingMapReader reader(written.bytes);
    ASSERT_NE(reader.model(), nullptr);
    std::vector<const Names*> named;
    for (const Poi& poi : model.pois) named.push_back(&poi.name);
    for (const Area& area : model.areas) named.push_back(&area.name);
    std::size_t translated = 0;
    for (const std::uint16_t language : {kGerman, kEnglish, std::uint16_t{0xFFFF}}) {
        SCOPED_TRACE(language);
        reader.model()->setLanguage(language);
        for (const Names* names : named) {
            if (names->de.empty()) continue;
            // The map's name id of the German text.
            reader.model()->setLanguage(kGerman);
            const std::int32_t id = reader.idOf(names->de);
            reader.model()->setLanguage(language);
            if (id < 0) continue;
            const bool english = language != kGerman && !names->en.empty();
            EXPECT_TRUE(reader.nameAt(id) == (english ? names->en : names->de));
            if (english && names->en != names->de) ++translated;
        }
    }
    EXPECT_GT(translated, 10u);
}

// Motorways are drawn under their numbers, in the motorway's shield; the
// ring road, which has numbers too, keeps its street name so that it is
// written along the road.
TEST_F(DrawingMapOutputTest, MotorwaysCarryShieldedNumbersAndNamedRoadsTheirNames) {
    const Model model = generateTown(1);
    const DrawingMap written = writeTownDrawingMap(model, 0);
    std::u16string motorwayRef, ringName;
    for (const Road& r : model.roads) {
        if (r.kind == RoadKind::Motorway) motorwayRef = r.ref;
        if (r.kind == RoadKind::Primary) ringName = r.name.de;
    }
    ASSERT_FALSE(motorwayRef.empty());
    ASSERT_FALSE(ringName.empty());
    std::size_t motorways = 0, primaries = 0;
    for (const DrawnObject& o : written.objects) {
        if (o.leafKind != 162) continue;
        if (o.type == roadLineType(RoadKind::Motorway)) {
            ++motorways;
            EXPECT_TRUE(o.name == u"\x01" + motorwayRef);
        } else if (o.type == roadLineType(RoadKind::Primary)) {
            ++primaries;
            EXPECT_TRUE(o.name == ringName);
        } else if (o.type == roadLineType(RoadKind::MotorwayLink)) {
            EXPECT_TRUE(o.name.empty());
        }
    }
    EXPECT_GT(motorways, 0u);
    EXPECT_GT(primaries, 0u);
}

// The program's own walk: the map painter over each level in turn hands a
// sink every object of the level with its type and points, and areas with
// triangles that cover them.
class LevelSink : public MapObjectSink {
public:
    explicit LevelSink(std::int32_t level) : level_(level) {}
    std::int32_t chooseLevel() override { return level_; }
    bool wantsKind(std::uint8_t) override { return true; }
    void onPolyline(std::uint16_t type, std::uint8_t cls, bool, const os::Point* points, std::uint32_t count,
                    std::uint32_t) override {
        EXPECT_EQ(cls, 0);
        add(162, type, points, count);
    }
    void onArea(std::uint16_t type, const os::Point* points, std::uint32_t count, const os::Rect&,
                const TriangleRecord* triangles) override {
        add(164, type, points, count);
        ASSERT_NE(triangles, nullptr);
        EXPECT_EQ(triangles->count, 3 * (count - 2));
        const std::vector<os::Point> ring(points, points + count);
        std::int64_t covered = 0;
        for (std::uint32_t t = 0; t < triangles->count; t += 3)
            covered += twiceArea(ring, triangles->indices + t);
        EXPECT_EQ(covered, twiceRingArea(ring));
    }
    void onPoint(std::uint16_t type, const os::Point& point) override { add(161, type, &point, 1); }

    std::vector<Decoded> objects;

private:
    void add(std::uint8_t kind, std::uint16_t type, const os::Point* points, std::uint32_t count) {
        Decoded d{static_cast<std::uint8_t>(level_ + 1), kind, type, 0, {}, u""};
        for (std::uint32_t i = 0; i < count; ++i) d.points.emplace_back(points[i].x, points[i].y);
        objects.push_back(std::move(d));
    }
    std::int32_t level_;
};

TEST_F(DrawingMapOutputTest, ThePainterWalksEachLevelIntoASink) {
    const Model model = generateTown(1);
    const DrawingMap written = writeTownDrawingMap(model, 0);
    DrawingMapReader reader(written.bytes);
    ASSERT_NE(reader.model(), nullptr);
    for (std::int32_t level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        LevelSink sink(level);
        MapDrawParams params;
        params.data = reader.model()->block();
        params.visibilityMode = MapDrawParams::kNoCulling;
        params.sink = &sink;
        MapPainter painter;
        painter.draw(params);
        std::vector<Decoded> expected;
        for (const DrawnObject& o : written.objects) {
            if (o.level != level + 1) continue;
            Decoded d = expectedOf(o);
            d.height = 0;
            d.name.clear();
            expected.push_back(std::move(d));
        }
        std::sort(sink.objects.begin(), sink.objects.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(sink.objects == expected) << sink.objects.size() << " objects, not " << expected.size();
    }
}

// What each level holds, by the model: points only near, buildings near (in
// group sections) and at the town's level, roads from there on (where the
// routing maps draw none), fewer of them further out.  The near level's
// group objects are not in its leaves too.
TEST_F(DrawingMapOutputTest, LevelsHoldWhatTheirViewsShow) {
    const Model model = generateTown(1);
    const DrawingMap written = writeTownDrawingMap(model, 0);
    std::set<std::tuple<int, int, std::uint32_t>> kinds;  // level, leaf kind, type
    std::size_t buildings = 0, pois = 0, named = 0;
    // A ring as a set of points, for finding an area whichever way it runs.
    using Shape = std::pair<std::uint32_t, std::set<std::pair<std::int32_t, std::int32_t>>>;
    const auto shapeOf = [](std::uint32_t type, const std::vector<Node>& points) {
        Shape s{type, {}};
        for (const Node& p : points) s.second.insert({p.x, p.y});
        return s;
    };
    std::set<Shape> nearAreas;
    for (const DrawnObject& o : written.objects) {
        kinds.insert({o.level, o.leafKind, o.type});
        if (o.type == kBuildingAreaType && o.leafKind == 164 && o.level == 2) {
            ++buildings;
            EXPECT_GE(o.height, 1);
        }
        if (o.leafKind == 164 && o.level == 1) nearAreas.insert(shapeOf(o.type, o.points));
        if (o.leafKind == 161) ++pois;
        if (!o.name.empty()) ++named;
        EXPECT_GE(o.points.size(), o.leafKind == 164 ? 3u : o.leafKind == 162 ? 2u : 1u);
    }
    EXPECT_EQ(buildings, model.buildings.size());
    // Named on the near level and on the town's.
    EXPECT_EQ(pois, 2 * model.pois.size());
    EXPECT_GT(named, 0u);
    std::size_t nearBuildings = 0;
    std::set<std::uint32_t> groupTypes;
    for (const DrawnGroupObject& o : written.groupObjects) {
        groupTypes.insert(o.type);
        if (o.type == kBuildingAreaType) {
            ++nearBuildings;
            EXPECT_GE(o.height, 1);
        }
        EXPECT_EQ(nearAreas.count(shapeOf(o.type, o.points)), 0u) << "drawn twice near: type " << o.type;
    }
    EXPECT_EQ(nearBuildings, model.buildings.size());
    // Areas only: the near level's roads are the routing map's.
    EXPECT_EQ(groupTypes, (std::set<std::uint32_t>{kBuildingAreaType, areaType(Area::Kind::Water)}));
    const auto has = [&](int level, int kind, std::uint32_t type) {
        return kinds.count({level, kind, type}) > 0;
    };
    const bool river = !model.waterways.empty();
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(has(level, 164, kLandAreaType));
        // The town's one lake lies in the near level's group sections.
        EXPECT_EQ(has(level, 164, areaType(Area::Kind::Water)), level > 1);
        EXPECT_EQ(has(level, 164, areaType(Area::Kind::Park)), level < 4);
        EXPECT_EQ(has(level, 164, kBuildingAreaType), level == 2);
        EXPECT_EQ(has(level, 161, poiCategoryType(PoiCategory::Cafe).typeCode), level <= 2);
        EXPECT_EQ(has(level, 162, kRiverLineType), level < 4 && river);
        EXPECT_EQ(has(level, 162, roadLineType(RoadKind::Residential)), level == 2);
        EXPECT_EQ(has(level, 162, roadLineType(RoadKind::Tertiary)), level == 2 || level == 3);
        EXPECT_EQ(has(level, 162, roadLineType(RoadKind::Primary)), level > 1);
        EXPECT_FALSE(has(level, 162, roadLineType(RoadKind::Footway)));
    }
    EXPECT_EQ(drawingMapFileName(0, 1), "drawing.y3d");
    EXPECT_EQ(drawingMapFileName(3, 12), "drawing03.y3d");
    EXPECT_THROW(writeTownDrawingMap(model, 1), std::invalid_argument);
}

// The near level's group sections, found by the walk among its leaves and
// read with the map's own code set (the coders the leaves share): every
// building and lake the tool wrote with its type, class, height, name and
// points (the lake's refinements merged into its ring).
TEST_F(DrawingMapOutputTest, GroupSectionsOfTheNearLevelReadBackAsWritten) {
    const Model model = generateTown(1);
    const DrawingMap written = writeTownDrawingMap(model, 0);
    DrawingMapReader reader(written.bytes);
    ASSERT_NE(reader.model(), nullptr);
    reader.readAll();
    ASSERT_GT(written.groupObjects.size(), 33u);
    std::size_t buildings = 0, lakes = 0;
    for (const DrawnGroupObject& o : written.groupObjects) {
        buildings += o.type == kBuildingAreaType;
        if (o.refined) {
            ++lakes;
            EXPECT_FALSE(o.name.empty());
        }
    }
    EXPECT_EQ(lakes, 1u);
    EXPECT_EQ(buildings, model.buildings.size());
    // Read and written as comparable records: type, class, height, name,
    // shape and points.
    using Record = std::tuple<std::uint32_t, int, int, std::u16string, char,
                              std::vector<std::pair<std::int32_t, std::int32_t>>>;
    std::vector<Record> read, expected;
    for (const auto& [level, got] : reader.groups_) {
        EXPECT_EQ(level, 1u);
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (const os::Point& p : got.points) points.emplace_back(p.x, p.y);
        read.emplace_back(got.object.typeCode, got.object.geometryClass, got.object.height,
                          reader.nameAt(got.object.nameIndex), got.shape, std::move(points));
    }
    for (const DrawnGroupObject& o : written.groupObjects) {
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (const Node& p : o.points) points.emplace_back(p.x, p.y);
        expected.emplace_back(o.type, 0, o.height, o.name, o.refined ? 'p' : 'a', std::move(points));
    }
    std::sort(read.begin(), read.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(read[i] == expected[i])
            << "type " << std::get<0>(read[i]) << " shape " << std::get<4>(read[i]);
    }
}

// The program's own walk over the near level hands a visitor every group
// object, the buildings as meshes of their rings and the lake as the mesh of
// its refined ring, and no line.
TEST_F(DrawingMapOutputTest, ThePaintersVisitorGetsTheNearLevelsGroupObjects) {
    const Model model = generateTown(1);
    const DrawingMap written = writeTownDrawingMap(model, 0);
    DrawingMapReader reader(written.bytes);
    ASSERT_NE(reader.model(), nullptr);
    map::testing::RecordingVisitor visitor;
    MapDrawParams params;
    params.data = reader.model()->block();
    params.visibilityMode = MapDrawParams::kNoCulling;
    params.level = 31;
    params.mergeRefinements = true;
    params.visitor = &visitor;
    MapPainter painter;
    painter.draw(params);
    EXPECT_TRUE(visitor.lines.empty());
    // An area's vertices, in any order (a mesh appends a refined ring's new
    // points after the coarse ones).
    using Key = std::pair<std::uint32_t, std::vector<std::pair<std::int32_t, std::int32_t>>>;
    std::vector<Key> got, expected;
    for (const auto& m : visitor.meshes) {
        Key k{m.type, {}};
        for (const os::Point& p : m.points) k.second.emplace_back(p.x, p.y);
        std::sort(k.second.begin(), k.second.end());
        got.push_back(std::move(k));
    }
    for (const DrawnGroupObject& o : written.groupObjects) {
        Key k{o.type, {}};
        for (const Node& p : o.points) k.second.emplace_back(p.x, p.y);
        std::sort(k.second.begin(), k.second.end());
        expected.push_back(std::move(k));
    }
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(got == expected) << got.size() << " meshes for " << expected.size() << " objects";
}

// The model map holds what stands up in the tilted view, on its two levels:
// every building with its height and two parapets along every segment of
// the town's bridges, all leaves; its model records list one model per
// building whose footprint is the building's outline, which makes it a map
// of 3D models to the atlas (the drawing map is none).
TEST_F(DrawingMapOutputTest, TheModelMapListsEveryBuildingAsAModel) {
    const Model model = generateTown(1);
    const DrawingMap written = writeTownModelMap(model, 0);
    EXPECT_TRUE(written.groupObjects.empty());
    DrawingMapReader reader(written.bytes);
    ASSERT_NE(reader.model(), nullptr);
    EXPECT_TRUE(reader.model()->hasAreaList());
    EXPECT_FALSE(DrawingMapReader(writeTownDrawingMap(model, 0).bytes).model()->hasAreaList());

    std::vector<Decoded> decoded = reader.readAll();
    EXPECT_EQ(reader.details_, (std::vector<std::uint8_t>{31, 21}));
    std::vector<Decoded> expected;
    for (const DrawnObject& o : written.objects) expected.push_back(expectedOf(o));
    std::sort(decoded.begin(), decoded.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(decoded == expected) << decoded.size() << " objects, not " << expected.size();

    using Shape = std::set<std::pair<std::int32_t, std::int32_t>>;
    std::set<Shape> outlines;
    for (const Building& b : model.buildings) {
        Shape s;
        for (std::uint32_t n : b.outline) s.insert({model.nodes.at(n).x, model.nodes.at(n).y});
        outlines.insert(s);
    }
    std::size_t bridgeSegments = 0;
    for (const Road& r : model.roads)
        if (r.bridge) bridgeSegments += r.nodes.size() - 1;
    ASSERT_GT(bridgeSegments, 0u);
    for (std::uint8_t level : {1, 2}) {
        SCOPED_TRACE(int(level));
        std::size_t buildings = 0, parapets = 0;
        for (const DrawnObject& o : written.objects) {
            if (o.level != level) continue;
            EXPECT_EQ(o.leafKind, 164);
            EXPECT_EQ(o.type, kBuildingAreaType);
            EXPECT_GE(o.height, 1);
            Shape s;
            for (const Node& p : o.points) s.insert({p.x, p.y});
            if (outlines.count(s)) {
                ++buildings;
            } else {
                ++parapets;
                EXPECT_EQ(o.height, 1);
                EXPECT_EQ(o.points.size(), 4u);
            }
        }
        EXPECT_EQ(buildings, model.buildings.size());
        EXPECT_EQ(parapets, 2 * bridgeSegments);
    }

    ModelRecordList records;
    reader.model()->getModelRecords(records, 0);
    ASSERT_EQ(records.records.size(), model.buildings.size());
    // The footprints lie on the model's grid of 2^(31 - 24) units.
    const std::int32_t grid = 1 << (31 - model.coordinateBits);
    for (std::size_t i = 0; i < records.records.size(); ++i) {
        SCOPED_TRACE(i);
        const ModelRecord& r = records.records[i];
        EXPECT_EQ(r.modelId, static_cast<std::int32_t>(i + 1));
        ASSERT_EQ(r.footprints.size(), 1u);
        const std::vector<std::uint32_t>& outline = model.buildings[i].outline;
        ASSERT_EQ(r.footprints[0].points.size(), outline.size());
        for (std::size_t k = 0; k < outline.size(); ++k) {
            const Node& n = model.nodes.at(outline[k]);
            EXPECT_EQ(r.footprints[0].points[k].x, n.x / grid * grid);
            EXPECT_EQ(r.footprints[0].points[k].y, n.y / grid * grid);
        }
    }
    EXPECT_EQ(modelMapFileName(0, 1), "models.y3d");
    EXPECT_EQ(modelMapFileName(3, 12), "models03.y3d");
    EXPECT_THROW(writeTownModelMap(model, 1), std::invalid_argument);
}

}  // namespace
}  // namespace map::demo
