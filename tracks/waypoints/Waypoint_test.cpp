/*
 * Checks how a waypoint packs its type and label mode, how two waypoints compare, and what
 * survives a trip through a cloud message. Each test builds its own waypoints, so none relies on
 * another. Within a test the order of the steps matters, because later checks build on fields or a
 * message that earlier steps have already filled.
 */
#include "tracks/waypoints/Waypoint.h"

#include <gtest/gtest.h>

#include "proto/cloud/Waypoints.pb.h"

namespace tracks {
namespace {

std::u16string text(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

TEST(Waypoint, TypeAndLabelModeShareOneByte) {
    Waypoint w;
    w.setLabelMode(2);
    w.setType(0x1234);
    EXPECT_EQ(w.type(), 0x1234);
    EXPECT_EQ(w.labelMode(), 2);
    EXPECT_EQ(w.typeLow, 0x34);
    // The mode takes the low two bits and the type's high part sits above: 0x12 << 2 is 0x48, and
    // mode 2 makes it 0x4A.
    EXPECT_EQ(w.labelModeAndTypeHigh, (0x12 << 2) | 2);
    w.setLabelMode(1);
    EXPECT_EQ(w.type(), 0x1234);
    w.setType(221);
    // 221 fits in the low byte, so the high part left by 0x1234 must be cleared, leaving just mode
    // 1.
    EXPECT_EQ(w.labelModeAndTypeHigh, 1);
}

TEST(Waypoint, CompareOrdersByPositionTypeThenName) {
    Waypoint a, b;
    a.position = {-2000000000, 0};
    b.position = {2000000000, 0};  // the difference overflows 32 bits
    // Subtracting would give -4000000000, which wraps to +294967296 in 32 bits and reverses the
    // order.
    EXPECT_LT(Waypoint::compare(a, b), 0);
    EXPECT_GT(Waypoint::compare(b, a), 0);
    b.position = a.position;
    b.position.y = 1;
    EXPECT_LT(Waypoint::compare(a, b), 0);
    b.position.y = 0;
    b.setType(1);
    EXPECT_LT(Waypoint::compare(a, b), 0);
    b.setType(0);
    a.name = os::String(u"a");
    b.name = os::String(u"B");
    // Case is not folded: 'a' is 0x61 and 'B' is 0x42, so "a" sorts after "B".
    EXPECT_GT(Waypoint::compare(a, b), 0);
    b.name = os::String(u"a");
    EXPECT_EQ(Waypoint::compare(a, b), 0);
    EXPECT_TRUE(a.equals(b));
    // Time and description take no part in equality.
    b.time = os::DateTime::fromUnixTime(5);
    b.description = os::String(u"other");
    EXPECT_TRUE(a.equals(b));
}

TEST(Waypoint, CloudMessageCarriesWhatIsSet) {
    Waypoint w;
    w.flags = Waypoint::kHasDepth;
    w.position = {-(1 << 30), 12345};
    w.time = os::DateTime::fromUnixTime(1700000000);
    w.altitude = 12.5f;
    w.proximity = 0.25f;
    w.setType(221);
    w.setLabelMode(2);
    w.extraByte = 9;
    w.depth = 3;
    w.temperature = 40;  // not flagged
    w.name = os::String(u"Home");

    proto::cloud::Waypoint m;
    m.set_name(os::String(u"stale"));
    w.toProto(m);
    EXPECT_EQ(text(m.name()), u"Home");
    EXPECT_TRUE(m.has_description());  // also an empty one
    EXPECT_TRUE(m.has_extra_text_2());
    const proto::cloud::WaypointInfo& info = m.info();
    EXPECT_EQ(info.waypoint_type(), 221u);
    EXPECT_EQ(info.label_mode(), 2u);
    EXPECT_EQ(info.color(), 9u);
    EXPECT_EQ(info.proximity(), 0.25f);
    EXPECT_EQ(info.elevation(), 12.5f);
    EXPECT_TRUE(info.has_depth());
    EXPECT_FALSE(info.has_temperature());
    EXPECT_EQ(info.position().x(), -(1 << 30));
    EXPECT_EQ(info.created().seconds(), 1700000000u);

    Waypoint back;
    back.flags = Waypoint::kHasTemperature;  // kept: the message does not speak of it
    back.fromProto(m);
    EXPECT_EQ(back.type(), 221);
    EXPECT_EQ(back.labelMode(), 2);
    EXPECT_EQ(back.extraByte, 9);
    EXPECT_EQ(back.position.x, -(1 << 30));
    EXPECT_EQ(back.position.y, 12345);
    // The depth in the message adds its flag, while the temperature flag set beforehand stays.
    EXPECT_EQ(back.flags, Waypoint::kHasDepth | Waypoint::kHasTemperature);
    EXPECT_EQ(back.depth, 3);
    EXPECT_EQ(back.time.toUnixTime(), 1700000000u);

    // Without a time, altitude or info: no created field, the no-altitude
    // flag, type 0 at 0,0.
    Waypoint bare;
    bare.flags = Waypoint::kNoAltitude;
    // The message still holds the time and elevation of the first waypoint, so this call has to
    // drop them.
    bare.toProto(m);
    EXPECT_FALSE(m.info().has_created());
    EXPECT_FALSE(m.info().has_elevation());
    proto::cloud::Waypoint empty;
    empty.set_name(os::String(u"n"));
    Waypoint fromEmpty;
    fromEmpty.position = {5, 5};
    fromEmpty.setType(7);
    fromEmpty.description = os::String(u"kept");
    // A missing info resets type and position, but a missing description leaves the text alone.
    fromEmpty.fromProto(empty);
    EXPECT_EQ(fromEmpty.type(), 0);
    EXPECT_EQ(fromEmpty.position, (os::Point{0, 0}));
    EXPECT_FALSE(fromEmpty.hasAltitude());
    EXPECT_EQ(text(fromEmpty.description), u"kept");
}

}  // namespace
}  // namespace tracks
