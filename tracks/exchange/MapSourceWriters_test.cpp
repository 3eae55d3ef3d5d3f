#include "tracks/exchange/MapSourceWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/Encoding.h"
#include "base/threads/Progress.h"
#include "tracks/exchange/MapSourceReaders.h"
#include "tracks/exchange/testing/MapSourceBytes.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {
namespace {

using mpsbytes::Bytes;

// The store's waypoints as the writers take them.
class WriterWaypoints {
public:
    Waypoint& add(const char16_t* name, std::int32_t x = 0, std::int32_t y = 0) {
        owned_.push_back(std::make_unique<Waypoint>());
        Waypoint& w = *owned_.back();
        w.name = os::String(name);
        w.position = os::Point{x, y};
        w.flags |= Waypoint::kNoAltitude;
        w.setType(Waypoint::kDefaultType);
        content.waypoints.push_back(&w);
        return w;
    }
    ExportContent content;

private:
    std::vector<std::unique_ptr<Waypoint>> owned_;
};

std::vector<std::uint8_t> writtenBy(FormatWriter& writer) {
    os::CBufferOutputStream stream(256);
    writer.write(stream);
    return std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end());
}

class WriterImportList : public WaypointImportList {
public:
    Waypoint* append() override {
        items.push_back(std::make_unique<Waypoint>());
        items.back()->flags |= Waypoint::kNoAltitude;
        return items.back().get();
    }
    std::vector<std::unique_ptr<Waypoint>> items;
};

template <class Reader>
std::vector<std::unique_ptr<Waypoint>> readBack(const std::vector<std::uint8_t>& bytes) {
    Reader reader(
        std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    WriterImportList list;
    EXPECT_TRUE(reader.read(list));
    return std::move(list.items);
}

std::vector<std::string> namesOf(const std::vector<std::unique_ptr<Waypoint>>& waypoints) {
    std::vector<std::string> names;
    for (const auto& w : waypoints) names.push_back(os::toUtf8String(w->name));
    return names;
}

TEST(MpsWaypointWriter, OneWaypointIsTheHandBuiltRecord) {
    WriterWaypoints store;
    Waypoint& w = store.add(u"Pier", 0x04000000, -0x02000000);  // 45 and -22.5 degrees
    w.description = u"east end";
    w.flags |= Waypoint::kHasDepth;
    w.depth = 7.5f;
    w.setType(0x123);
    w.setLabelMode(1);
    w.extraByte = 0x5A;
    MpsWaypointWriter writer(store.content);
    EXPECT_FALSE(writer.textSafe());

    Bytes body;
    body.text("Pier").fill(0, 9).fill(0xFF, 12).fill(0, 2).fill(0xFF, 4);
    body.u32(0xFC000000).u32(0x08000000).u8(0).f64(0).u8(0);
    body.text("east end");
    body.u8(0).f64(0).u8(1).fill(0, 3).u8(0x5A).fill(0, 3).u8(0x23).u8(0x01).fill(0, 6).u8(1).f64(7.5).fill(
        0, 7);
    ASSERT_EQ(body.size(), 5u + 9u + 86u);
    Bytes expected = mpsbytes::mpsHeader();
    expected.record('W', body).append(mpsbytes::trailer());
    EXPECT_EQ(writtenBy(writer), expected.data());
}

TEST(MpsWaypointWriter, RoundTripsFieldsAndNumbersTwins) {
    WriterWaypoints store;
    Waypoint& first = store.add(u"Shop", 1000, -2000);
    first.flags &= ~Waypoint::kNoAltitude;
    first.altitude = 55.5f;
    first.proximity = 200;
    first.setLabelMode(2);
    first.extraByte = 9;
    store.add(u"shop  ");
    store.add(u"SHOP").markRemoved();
    store.add(u"");
    store.add(u"Shop");
    store.add(u"Caf\u00E9, bar");
    MpsWaypointWriter writer(store.content);
    const auto read = readBack<MpsWaypointReader>(writtenBy(writer));
    EXPECT_EQ(namesOf(read), (std::vector<std::string>{"Shop", "shop  (1)", "Shop(3)", "Caf\xC3\xA9, bar"}));
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0]->position.x, 1000);
    EXPECT_EQ(read[0]->position.y, -2000);
    EXPECT_TRUE(read[0]->hasAltitude());
    EXPECT_EQ(read[0]->altitude, 55.5f);
    EXPECT_EQ(read[0]->proximity, 200.0f);
    EXPECT_EQ(read[0]->labelMode(), 2);
    EXPECT_EQ(read[0]->extraByte, 9);
    EXPECT_FALSE(read[1]->hasAltitude());
}

TEST(GdbWaypointWriter, RoundTripsEveryFieldInUtf8) {
    WriterWaypoints store;
    // A name with a character beyond the 16-bit range and a comma.
    Waypoint& car = store.add(u"Car \U0001F697, parked", -0x40000000, 0x1FFFFFFF);
    car.flags = Waypoint::kHasDepth | Waypoint::kHasTemperature;
    car.altitude = 12;
    car.description = u"level \u2116 3";
    car.notes = u"note";
    car.proximity = 50;
    car.setType(222);
    car.setLabelMode(1);
    car.depth = 1.5f;
    car.temperature = 21.25f;
    car.time = os::DateTime::fromUnixTime(1777629600);
    store.add(u"Timeless").time = os::DateTime();
    GdbWaypointWriter writer(store.content);
    EXPECT_TRUE(writer.textSafe());
    const std::vector<std::uint8_t> bytes = writtenBy(writer);

    // The record length is exact: 78 fixed bytes, the texts, and the values present.
    const std::uint32_t nameBytes = 4 + 4 + 8;
    const std::uint32_t expectedLength = 78 + nameBytes + 11 + 4 + 8 * 4 + 4;
    const std::uint32_t length = bytes[54] | bytes[55] << 8 | bytes[56] << 16 | bytes[57] << 24;
    EXPECT_EQ(length, expectedLength);
    EXPECT_EQ(bytes[58], 'W');

    const auto read = readBack<GdbWaypointReader>(bytes);
    ASSERT_EQ(read.size(), 2u);
    const Waypoint& a = *read[0];
    EXPECT_TRUE(a.name.equals(car.name));
    EXPECT_TRUE(a.description.equals(car.description));
    EXPECT_TRUE(a.notes.equals(car.notes));
    EXPECT_EQ(a.position.x, -0x40000000);
    EXPECT_EQ(a.position.y, 0x1FFFFFFF);
    EXPECT_EQ(a.altitude, 12.0f);
    EXPECT_EQ(a.proximity, 50.0f);
    EXPECT_EQ(a.type(), 222);
    EXPECT_EQ(a.labelMode(), 1);
    EXPECT_EQ(a.depth, 1.5f);
    EXPECT_EQ(a.temperature, 21.25f);
    EXPECT_EQ(a.flags & (Waypoint::kHasDepth | Waypoint::kHasTemperature | Waypoint::kNoAltitude),
              Waypoint::kHasDepth | Waypoint::kHasTemperature);
    EXPECT_EQ(a.time.toUnixTime(), 1777629600u);
    EXPECT_FALSE(read[1]->time.isValid());
    EXPECT_FALSE(read[1]->hasAltitude());
}

TEST(GdbWaypointWriter, HomeAndWorkKeepTheirNames) {
    WriterWaypoints store;
    store.add(u"Home");
    store.add(u"Home");
    store.add(u"Work");
    store.add(u"Work");
    store.add(u"Gate");
    store.add(u"gate").markRemoved();
    store.add(u"Gate ");
    GdbWaypointWriter writer(store.content);
    EXPECT_EQ(namesOf(readBack<GdbWaypointReader>(writtenBy(writer))),
              (std::vector<std::string>{"Home", "Home", "Work", "Work", "Gate", "Gate (2)"}));

    MpsWaypointWriter mps(store.content);
    EXPECT_EQ(namesOf(readBack<MpsWaypointReader>(writtenBy(mps))),
              (std::vector<std::string>{"Home", "Home(1)", "Work", "Work(1)", "Gate", "Gate (2)"}));
}

class WriterProgress : public os::ProgressBase {
public:
    WriterProgress() : os::ProgressBase(os::String(), 0, 100) {}
    bool isCancelled() const override { return false; }
};

app::RoutePlanPoint routePoint(std::int32_t x, std::int32_t y, const char16_t* name) {
    return app::RoutePlanPoint(os::Point{x, y}, os::String(name));
}

// The records of a database file: type letters in order.
std::string recordTypes(const std::vector<std::uint8_t>& bytes) {
    std::string types;
    for (std::size_t at = 6; at + 5 <= bytes.size();) {
        const std::uint32_t length =
            bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
        types += static_cast<char>(bytes[at + 4]);
        at += 5 + length + (bytes[at + 4] == 'A' ? 10 : 0);
    }
    return types;
}

TEST(GdbRouteWriter, TheRouteReadsBackThroughItsLinks) {
    app::RouteDescription route;
    route.name = u"Ring";
    route.secondDescription = u"via the bridge";
    route.points.pushBack(routePoint(100, 200, u"Start"));
    route.points[0].flags = static_cast<std::int32_t>(app::RoutePointRecord::kPlanPointBit);
    route.points.pushBack(routePoint(-5000, 6000, u"Bridge"));
    route.points.pushBack(routePoint(7000, -8000, u"bridge"));
    route.points.pushBack(routePoint(9000, 9000, u"End"));
    ExportContent content;
    content.route = &route;
    GdbRouteWriter writer(content, 1777629600);
    const std::vector<std::uint8_t> bytes = writtenBy(writer);
    EXPECT_EQ(recordTypes(bytes), "DAWWWWRV");

    GdbWaypointReader waypoints(
        std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    WriterImportList list;
    // Route points are of the route class but carry the FF run, so they read
    // as waypoints too.
    ASSERT_TRUE(waypoints.read(list));
    EXPECT_EQ(namesOf(list.items), (std::vector<std::string>{"Start", "Bridge", "bridge(1)", "End"}));
    EXPECT_EQ(list.items[1]->time.toUnixTime(), 1777629600u);

    GdbTrackReader reader(
        std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    ASSERT_TRUE(reader.isRoute());
    app::RouteDescription back;
    WriterProgress progress;
    ASSERT_TRUE(reader.readRoute(back, progress));
    ASSERT_EQ(back.points.size(), 4u);
    const char* names[] = {"Start", "Bridge", "bridge(1)", "End"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(os::toUtf8String(back.points[i].name), names[i]);
        EXPECT_EQ(back.points[i].x, route.points[i].x);
        EXPECT_EQ(back.points[i].y, route.points[i].y);
    }
    EXPECT_EQ(os::toUtf8String(back.name), "Ring");
    EXPECT_EQ(os::toUtf8String(back.secondDescription), "via the bridge");
    EXPECT_TRUE(back.firstDescription.isEmpty());
}

TEST(GdbRouteWriter, UnnamedStartsRoutesAndBounds) {
    app::RouteDescription route;
    route.points.pushBack(routePoint(0, 0, u"Here"));
    route.points.pushBack(routePoint(10, 10, u"There"));
    ExportContent content;
    content.route = &route;
    GdbRouteWriter writer(content, 1);
    const std::vector<std::uint8_t> bytes = writtenBy(writer);
    // Without the plan-point bit the start is no waypoint of its own.
    EXPECT_EQ(recordTypes(bytes), "DAWRV");
    GdbTrackReader reader(
        std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    os::String name;
    reader.currentName(name);
    EXPECT_EQ(os::toUtf8String(name), "GoTo");

    app::RouteDescription lone;
    lone.points.pushBack(routePoint(0, 0, u"Here"));
    content.route = &lone;
    GdbRouteWriter alone(content, 1);
    EXPECT_EQ(recordTypes(writtenBy(alone)), "DAV");
}

}  // namespace
}  // namespace tracks
