// The messages_fuzz corpus: the type byte of messages_fuzz (the type's place
// in the type table) and a message of that type, from the golden bytes, from
// messages built through the accessors, and forms the classes must normalise
// (unknown fields, packed input, an undeclared enum value).  Each seed must
// parse and write back the bytes given for it, and the committed corpus must
// be exactly what this table makes, so the type bytes follow the table when
// its order changes.  ORVALIS_WRITE_FUZZ_SEEDS=1 writes the corpus afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreams.h"
#include "base/text/String.h"
#include "proto/Common.pb.h"
#include "proto/cloud/Waypoints.pb.h"
#include "proto/speedcam/SpeedCam.pb.h"
#include "proto/speedcam/SpeedCamV2.pb.h"
#include "proto/testing/MessageTypes.h"

namespace proto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two hex digits and steps over one separator, so "08 AC 02" gives three bytes from offsets
// 0, 3 and 6. The separator is not looked at, but there must be exactly one between pairs.
Bytes hex(std::string_view text) {
    Bytes bytes;
    // Written as i + 1 < size() because size() - 1 would wrap round on empty text; empty text
    // gives no bytes.
    for (std::size_t i = 0; i + 1 < text.size(); i += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// A failed write is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the caller still gets whatever the buffer holds.
Bytes serialized(const os::protobuf::Message& message) {
    os::ByteBuffer buffer;
    EXPECT_TRUE(os::protobuf::serializeToBuffer(message, buffer));
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// A nested record that mixes negative numbers, repeated fields and submessages. Any change to a
// value here changes the seed, so the committed file must be written again.
Bytes speedCamRecord() {
    speedcam_v2::Warn warn;
    speedcam_v2::WarnPosition* at = warn.mutable_position();
    at->mutable_point()->set_x(-1234567);
    at->mutable_point()->set_y(7654321);
    // The first link has no offset and the second has one, so both the unset and the set form are
    // in the record.
    at->add_links()->set_link_id(40001);
    speedcam_v2::PositionOnLink* second = at->add_links();
    second->set_link_id(40002);
    second->set_offset(300);
    warn.mutable_end_position()->mutable_point()->set_x(-1234000);
    warn.mutable_end_position()->mutable_point()->set_y(7654000);
    speedcam_v2::Controller* fixed = warn.add_controllers();
    fixed->set_controller_code(-5);
    fixed->set_directions(3);
    // Both values need two varint bytes: 0x101 is 81 02 and 0x399 is 99 07, the same pair that the
    // controller_packed_types seed carries.
    fixed->add_warning_types(0x101);
    fixed->add_warning_types(0x399);
    fixed->set_speed_limit(50);
    speedcam::VehicleSpeedLimit* lorries = fixed->add_vehicle_limits();
    lorries->set_vehicle_class(6);
    lorries->set_speed_limit(30);
    speedcam_v2::ScopeLink* scope = fixed->add_scope();
    scope->set_link_id(40001);
    scope->set_from_offset(10);
    scope->set_to_offset(900);
    // The span runs past midnight, from hour 22 to 6:30, and its begin leaves the minute unset
    // while its end sets it.
    speedcam_v2::TimeSpan* span = fixed->mutable_time_span();
    span->mutable_begin()->set_hour(22);
    span->mutable_end()->set_hour(6);
    span->mutable_end()->set_minute(30);
    span->set_week_days(0x41);
    // A second controller with nothing but one warning type, so a nearly empty element follows a
    // full one.
    warn.add_controllers()->add_warning_types(0x305);
    return serialized(warn);
}

Bytes cloudWaypoints() {
    cloud::Waypoints waypoints;
    cloud::Waypoint* home = waypoints.add_waypoints();
    home->mutable_info()->set_waypoint_type(1);
    home->mutable_info()->mutable_position()->set_x(1000);
    home->mutable_info()->mutable_position()->set_y(-2000);
    home->mutable_info()->mutable_created()->set_seconds(1700000000);
    home->mutable_info()->set_elevation(412.5f);
    // The name mixes characters of one, two and four UTF-8 bytes; the last is a surrogate pair in
    // the UTF-16 literal, so the conversion has to join two units into one character.
    home->set_name(os::String(u"Z\u00fcrich \u0416 \U0001F600"));
    home->set_description(os::String(u"gate code 4711"));
    cloud::Waypoint* work = waypoints.add_waypoints();
    work->mutable_info()->set_waypoint_type(3);
    // Zero is set outright, not left out: a field that was set to zero is a different message from
    // one that was never set.
    work->mutable_info()->mutable_position()->set_x(0);
    work->mutable_info()->mutable_position()->set_y(0);
    work->mutable_info()->set_color(0xFF00FF);
    work->set_name(os::String(u"work"));
    return serialized(waypoints);
}

Bytes polygon() {
    common::Polygon shape;
    common::ConvexPolygon* outline = shape.add_outlines();
    // The points are (0, -50), (100, 50), (200, -50) and (300, 50), so x covers zero and y changes
    // sign at each step.
    for (int i = 0; i < 4; ++i) {
        common::ArcPoint* p = outline->add_points();
        p->set_x(i * 100);
        p->set_y(i % 2 == 0 ? -50 : 50);
    }
    common::ArcPoint* hole = shape.add_holes()->add_points();
    hole->set_x(10);
    hole->set_y(10);
    return serialized(shape);
}

// One row of the corpus. As an empty written means "same as bytes", a message whose normal form
// has no bytes at all cannot be described here.
struct Seed {
    const char* file;
    // The full name as the type table spells it; typeIndex compares it exactly.
    const char16_t* type;
    Bytes bytes;
    // What the classes write back; empty when it is bytes itself.
    Bytes written = {};
};

std::vector<Seed> seeds() {
    // In the hex rows a tag byte is the field number times 8 plus the wire type. In
    // header_unknown_field, 48 05 is field 9 and 7A 02 41 42 is field 15, and both are dropped on
    // writing. In controller_packed_types, 1A opens field 3 as one packed block of 4 bytes, which
    // comes back as two separate entries tagged 18. The reversed speed limit comes back in field
    // order.
    return {
        {"header", u"proto.common.MessageHeader", hex("08 08 10 00 18 AC 02 20 05")},
        {"header_transport", u"proto.common.MessageHeader", hex("08 00 10 00")},
        {"header_unknown_field", u"proto.common.MessageHeader", hex("08 08 48 05 10 00 7A 02 41 42"),
         hex("08 08 10 00")},
        {"header_undeclared_service", u"proto.common.MessageHeader", hex("08 05 10 07"), hex("10 07")},
        {"commit_id", u"proto.cloud.CommitId", hex("08 03 10 00 18 82 01")},
        {"online_poi_mask", u"proto.online_poi.OnlinePOIMask", hex("28 01 98 03 01")},
        {"rating", u"proto.online_poi.Rating", hex("0D 00 00 90 40")},
        {"show_news_action", u"proto.push.ShowNewsAction", hex("08 AC 02")},
        {"push_notification_action", u"proto.push.PushNotificationAction", hex("08 00 12 00")},
        {"vehicle_speed_limit", u"proto.speedcam.VehicleSpeedLimit", hex("08 09 10 1E")},
        {"vehicle_speed_limit_reversed", u"proto.speedcam.VehicleSpeedLimit", hex("10 1E 08 09"),
         hex("08 09 10 1E")},
        {"time_of_day", u"proto.speedcam_v2.TimeSpan.TimeOfDay", hex("08 1E 10 07")},
        {"init_request_session", u"proto.transport.InitRequest", hex("15 07 00 00 00")},
        {"create_account_not_male", u"proto.auth.CreateAccountRequest", hex("20 00")},
        {"language_empty_code", u"proto.common.Language", hex("0A 00")},
        {"controller_packed_types", u"proto.speedcam_v2.Controller", hex("1A 04 81 02 99 07"),
         hex("18 81 02 18 99 07")},
        {"speedcam_record", u"proto.speedcam_v2.Warn", speedCamRecord()},
        {"cloud_waypoints", u"proto.cloud.Waypoints", cloudWaypoints()},
        {"polygon", u"proto.common.Polygon", polygon()},
    };
}

// Gives the position in the type table, which is also the seed's first byte, or -1 when no type
// has the name.
int typeIndex(std::u16string_view name) {
    const auto types = testing::messageTypes();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (name == types[i].name) return static_cast<int>(i);
    return -1;
}

// Copies each UTF-16 unit into one char, which is right only for ASCII, as the type names in the
// table are.
std::string utf8Name(std::u16string_view name) { return std::string(name.begin(), name.end()); }

TEST(MessagesFuzzSeeds, EverySeedParsesAndWritesBackItsNormalForm) {
    // One byte holds 0 to 255, so 256 types is the most it can select.
    ASSERT_LE(testing::messageTypes().size(), 256u) << "the type byte no longer reaches every type";
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.file);
        const int index = typeIndex(seed.type);
        // Must come before the lookup below, where -1 would index far outside the table. A failed
        // ASSERT ends the whole test, so later seeds are not tried.
        ASSERT_GE(index, 0) << utf8Name(seed.type) << " is in no schema";
        std::unique_ptr<os::protobuf::Message> message(testing::messageTypes()[std::size_t(index)].make());
        ASSERT_TRUE(os::protobuf::parseFromData(*message, seed.bytes.data(), seed.bytes.size()));
        EXPECT_EQ(serialized(*message), seed.written.empty() ? seed.bytes : seed.written);
    }
}

TEST(MessagesFuzzSeeds, CommittedSeedsAreWhatTheTableMakes) {
    namespace fs = std::filesystem;
    // The folder is found from the path the compiler saw for this source, so the test reads and
    // writes the source tree, not the build folder.
    const fs::path folder = fs::path(__FILE__).parent_path() / "testdata" / "messages_fuzz";
    std::vector<std::pair<std::string, Bytes>> files;
    for (const Seed& seed : seeds()) {
        // Braces make a vector holding this one byte; parentheses would make a vector of that many
        // zeros.
        Bytes bytes{static_cast<std::uint8_t>(typeIndex(seed.type))};
        bytes.insert(bytes.end(), seed.bytes.begin(), seed.bytes.end());
        files.emplace_back(seed.file, bytes);
    }
    // Only the presence of the variable counts, so even a value of 0 turns writing on. Files that
    // have left the table are not deleted here; the last loop reports them. The checks below run
    // after writing too.
    if (std::getenv("ORVALIS_WRITE_FUZZ_SEEDS")) {
        fs::create_directories(folder);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before they are read back.
        for (const auto& [name, bytes] : files)
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Two rows with one name would write to the same file, and the later would replace the
        // earlier.
        EXPECT_TRUE(names.insert(name).second) << "two seeds of one name";
        std::ifstream in(folder / name, std::ios::binary);
        // Stopping here also keeps a missing folder from reaching directory_iterator, which would
        // throw.
        ASSERT_TRUE(in) << "missing seed in " << folder << ": run with ORVALIS_WRITE_FUZZ_SEEDS=1";
        // istreambuf_iterator takes raw bytes; istream_iterator would skip those that look like
        // white space.
        const Bytes onDisk{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(onDisk, bytes) << "a stale seed: run with ORVALIS_WRITE_FUZZ_SEEDS=1";
    }
    // The opposite direction: the loop above finds table rows without a file, this one finds files
    // without a table row.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(names.count(entry.path().filename().string()))
            << entry.path() << " is no seed of the table: remove it";
}

}  // namespace
}  // namespace proto
