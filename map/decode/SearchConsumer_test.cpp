/*
 * Writes small objects, decodes them through the search consumer and checks which addresses reach
 * the result list. One helper builds the bytes, names and parameters for a single object and runs
 * the consumer's steps in order: wants, then the geometry call, then finish. It also checks that
 * decoding stops exactly at the end of the data, since a found or hidden object must leave the
 * reader at the next one.
 */
#include "map/decode/SearchConsumer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "map/decode/MapSearchFilter.h"
#include "map/testing/WrittenGeometry.h"

namespace map {
namespace {

using testing::GeometryPoint;
using testing::GroupGeometryWriter;
using testing::LabelRecordingContext;
using testing::WrittenGeometry;
using P = GeometryPoint;

// Heights that differ from point to point: a search that kept them would
// test the wrong x and y.
const std::vector<P> kSquare = {{0, 0, 9}, {64, 0, 9}, {64, 64, 40}, {0, 64, 40}};

// The defaults describe an area of type 40 named by entry 3, "Mill Lane". With number set,
// nameIndex is itself the text, so 7 reads as "7".
struct Found {
    std::uint16_t type = 40;
    std::uint8_t geometryClass = 0;
    std::int32_t nameIndex = 3;
    bool number = false;
    bool outline = false;
};

// Writes and decodes one object (an area, or the square's outline) as
// object pos of the cell at cellOffset; returns whether its geometry was
// decoded.
struct Search {
    explicit Search(const Found& found) : object(found) {
        GroupGeometryWriter w(4, 0, 0, true);
        testing::writePart(w, kSquare, true);
        // An outline is decoded from its rings alone. A fan written for it would stay unread and
        // fail the check for the end of the data.
        if (!found.outline) w.fan();
        d = std::make_unique<WrittenGeometry>(w, true, 4);
        d->names.texts = {{3, u"Mill Lane"}};
        // The parameters point at this object's own list, so a Search must stay where it was
        // built.
        d->params.results = &results;
    }
    void run(std::uint32_t cellOffset, std::uint32_t pos = 0) {
        // The consumer is made at run time, after the test has set the view, the filter or the
        // text source.
        SearchConsumer consumer(d->params);
        DecodedObject& o = consumer.object();
        o.typeCode = object.type;
        o.geometryClass = object.geometryClass;
        o.nameIndex = object.nameIndex;
        o.numberFlag = object.number;
        GeometryCall call = d->object(pos);
        call.absolute = true;
        ASSERT_TRUE(consumer.wants(o, cellOffset, pos));
        if (object.outline)
            consumer.outline(call, 1);
        else
            consumer.area(call);
        // Both values are read before finish, which resets them for the next object.
        decoded = consumer.shape().placed;
        hidden = consumer.hidden();
        consumer.finish(call, cellOffset, pos);
        EXPECT_TRUE(d->atEnd());
    }
    Found object;
    std::unique_ptr<WrittenGeometry> d;
    std::vector<std::uint32_t> results;
    bool decoded = false;
    bool hidden = false;
};

TEST(SearchConsumer, AppendsAnAddressOnceWhenFoundTwiceInARow) {
    std::vector<std::uint32_t> results;
    auto find = [&](std::uint32_t cellOffset, std::uint32_t pos) {
        // The written bytes are read once, so each find needs a new Search. The result list is
        // carried in and out to act as one list over all the calls.
        Search s{Found{}};
        s.results = results;
        s.run(cellOffset, pos);
        results = s.results;
    };
    find(800, 2);
    find(800, 2);
    find(800, 3);
    find(960, 2);
    find(800, 2);
    // Five finds leave four entries: the second is dropped as a repeat of the first, but the last
    // is kept because 960 came between. The address of index 2 in cell 800 is 800 + 2 * 2^27 =
    // 268436256.
    EXPECT_EQ(results,
              (std::vector<std::uint32_t>{800 | 2u << 27, 800 | 3u << 27, 960 | 2u << 27, 800 | 2u << 27}));
}

TEST(SearchConsumer, ObjectsOutOfViewAreDecodedButNotFound) {
    struct Case {
        const char* name;
        os::Rect view;
        std::int32_t mode;
        bool hidden;
    };
    const std::vector<Case> cases = {
        {"in view", os::Rect(-100, -100, 100, 100), MapDrawParams::kTestEach, false},
        {"touching the view", os::Rect(64, 64, 100, 100), MapDrawParams::kTestEach, false},
        {"out of view", os::Rect(200, 200, 300, 300), MapDrawParams::kTestEach, true},
        {"out of view, no culling", os::Rect(200, 200, 300, 300), MapDrawParams::kNoCulling, false},
    };
    for (bool outline : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (outline ? " outline" : " area"));
            Found found;
            found.outline = outline;
            Search s(found);
            const RectRegion view(c.view);
            s.d->params.frustum = &view;
            s.d->params.visibilityMode = c.mode;
            s.run(800);
            // The object is decoded even when it is out of view, because its box is known only
            // then and the reader has to get past its bytes.
            EXPECT_TRUE(s.decoded);
            EXPECT_EQ(s.hidden, c.hidden);
            // The view from (64, 64) shares just a corner with the square and still counts as a
            // hit. Without culling, the far view finds it too.
            EXPECT_EQ(s.results.size(), c.hidden ? 0u : 1u);
        }
    }
}

TEST(SearchConsumer, LinesTheViewDoesNotDrawArePassedOver) {
    GroupGeometryWriter w(4, 0, 0, false);
    WrittenGeometry d(w, false, 4);
    LabelRecordingContext context;
    context.inLabelMode = false;
    // Type 30 is hidden at z-row 2 alone, so the same line at row 3 is wanted. Classes 0 and 2 are
    // wanted even at row 2, as the context is asked about lines only.
    context.hiddenTypes = {{30, 2}};
    SearchConsumer consumer(d.params);
    struct Case {
        std::uint8_t geometryClass;
        std::uint8_t zRow;
        bool withContext;
        bool wanted;
    };
    const std::vector<Case> cases = {
        {1, 2, true, false}, {1, 3, true, true}, {0, 2, true, true}, {2, 2, true, true}, {1, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "class " << int(c.geometryClass) << " row " << int(c.zRow));
        // The consumer refers to these parameters, so the change reaches it without building a new
        // one. Without a context there is nobody to ask, and the line is wanted.
        d.params.ctx = c.withContext ? &context : nullptr;
        DecodedObject object;
        object.typeCode = 30;
        object.geometryClass = c.geometryClass;
        object.zRow = c.zRow;
        EXPECT_EQ(consumer.wants(object, 800, 0), c.wanted);
    }
}

TEST(SearchConsumer, TheFilterTestsTypeNearnessAndName) {
    ObjectTypeSet types;
    // Areas are entered under kind 2 and lines under kind 1. Type 30 with geometry class 2 is
    // therefore looked up as an area and not found, although the type is in the set.
    ASSERT_TRUE(types.add(2, 40, 0));
    ASSERT_TRUE(types.add(1, 30, 0));
    struct Case {
        const char* name;
        Found object;
        os::Point center;
        const char16_t* filterName;
        bool found;
    };
    // Inside the square near its corner, within a few units of its edges
    // and some twenty of the triangles its points would make with their
    // heights left in.
    const os::Point inside{60, 8};
    // Over a million units away in both directions, far from a square of 64, so nearness alone
    // decides these cases.
    const os::Point far{1 << 20, 1 << 20};
    const std::vector<Case> cases = {
        {"area holding the point", {40, 0, 3, false, false}, inside, u"", true},
        {"area of another type", {41, 0, 3, false, false}, inside, u"", false},
        {"area far away", {40, 0, 3, false, false}, far, u"", false},
        {"line near the point", {30, 1, 3, false, true}, inside, u"", true},
        {"line type asked as an area", {30, 2, 3, false, true}, inside, u"", false},
        {"line far away", {30, 1, 3, false, true}, far, u"", false},
        {"name equal", {40, 0, 3, false, false}, inside, u"Mill Lane", true},
        {"name differs", {40, 0, 3, false, false}, inside, u"Mill Road", false},
        {"number text", {40, 0, 7, true, false}, inside, u"7", true},
        {"unnamed under a name", {40, 0, -1, false, false}, inside, u"Mill Lane", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameters keep a pointer to the filter, so it is declared first to outlast the
        // search.
        const MapSearchFilter filter(c.center, 0.1f, types, os::String(c.filterName));
        Search s(c.object);
        s.d->params.filter = &filter;
        s.run(800);
        EXPECT_EQ(s.results.size(), c.found ? 1u : 0u);
    }
}

TEST(SearchConsumer, AMapWithoutANameTableFindsNothing) {
    Search s{Found{}};
    // No filter is set, so the missing name table alone keeps the object out of the results, while
    // its geometry is still decoded.
    s.d->block.setTextSource(nullptr, 0);
    s.run(800);
    EXPECT_TRUE(s.decoded);
    EXPECT_TRUE(s.results.empty());
}

}  // namespace
}  // namespace map
