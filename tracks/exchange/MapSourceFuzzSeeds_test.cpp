// The mps_fuzz and gdb_fuzz corpora: files of every record kind as the
// writers make them and as other programs lay them out, and the damaged
// forms the readers must stop on (counts past the record, cut records, a
// route link past its record, an old version, an unknown type).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/route/RouteDescription.h"
#include "base/streams/MemoryStreams.h"
#include "map/testing/FuzzSeeds.h"
#include "tracks/exchange/MapSourceTrackWriter.h"
#include "tracks/exchange/MapSourceWriters.h"
#include "tracks/exchange/testing/MapSourceBytes.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {
namespace {

using mpsbytes::Bytes;

// Keeps the first bytes of a file. The callers pass the size minus a constant, so the file must be
// longer than that constant; with a shorter one the unsigned subtraction would wrap and the range
// would run past the end.
std::vector<std::uint8_t> seedCut(const std::vector<std::uint8_t>& bytes, std::size_t keep) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
}

// Copies the bytes out, because the stream and its buffer end with this function.
std::vector<std::uint8_t> seedWritten(FormatWriter& writer) {
    os::CBufferOutputStream stream(256);
    writer.write(stream);
    return std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end());
}

// A few waypoints with every optional value somewhere.
struct SeedStore {
    // The export refers to the records by plain pointers into owned, so a SeedStore must outlive
    // the writers built on its content. The records are separate heap objects and do not move when
    // owned grows.
    SeedStore() {
        for (int i = 0; i < 3; ++i) {
            owned.push_back(std::make_unique<Waypoint>());
            content.waypoints.push_back(owned.back().get());
        }
        Waypoint& a = *owned[0];
        a.name = u"Harbour, north";
        a.description = u"boats";
        a.notes = u"open at six";
        a.position = os::Point{0x01000000, 0x00800000};
        a.altitude = 12;
        a.proximity = 100;
        a.setType(221);
        a.setLabelMode(1);
        a.extraByte = 7;
        a.time = os::DateTime::fromUnixTime(1777629600);
        // Has the same name as the first record, which makes a writer deal with duplicates, and
        // the negated coordinates, which puts negative numbers into the file.
        Waypoint& b = *owned[1];
        b.name = u"Harbour, north";
        b.flags = Waypoint::kNoAltitude | Waypoint::kHasDepth | Waypoint::kHasTemperature;
        b.depth = 4;
        b.temperature = 18;
        b.position = os::Point{-0x01000000, -0x00800000};
        Waypoint& c = *owned[2];
        // One character outside ASCII and one that takes two UTF-16 units, to exercise the text
        // conversion.
        c.name = u"Caf\u00E9 \U0001F697";
        c.flags = Waypoint::kNoAltitude;
    }
    std::vector<std::unique_ptr<Waypoint>> owned;
    ExportContent content;
};

// Times are constants throughout, so each run gives the same bytes. The track writer is driven in
// a set order: header, then each track's start and points, then finish, and its buffer is copied
// only after that.
map::testing::FuzzSeeds mpsFuzzSeeds() {
    map::testing::FuzzSeeds seeds;
    os::CBufferOutputStream log(256);
    MapSourceTrackWriter writer(log);
    writer.writeHeader();
    writer.beginTrack(u"Morning");
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_TIME;
    // Four points five seconds apart, each a little further north and east: the last has i = 3, so
    // latitude 47.503 and 15 seconds after the first.
    for (int i = 0; i < 4; ++i) {
        fix.latitude = 47.5f + 0.001f * static_cast<float>(i);
        fix.longitude = 19.0f + 0.002f * static_cast<float>(i);
        fix.altitude = 100.0f + static_cast<float>(i);
        fix.time = os::DateTime::fromUnixTime(1777629600u + 5u * static_cast<std::uint32_t>(i));
        writer.writePoint(fix);
    }
    writer.beginTrack(u"Evening");
    // The same object is used again, so the single evening point repeats the last morning position
    // and time and adds a depth.
    fix.flags |= app::GpsFix::FIX_DEPTH;
    fix.depth = 3;
    writer.writePoint(fix);
    writer.finish();
    const std::vector<std::uint8_t> tracks(log.bytes().begin(), log.bytes().end());
    seeds.emplace_back("tracks", tracks);
    seeds.emplace_back("tracks_cut", seedCut(tracks, tracks.size() - 40));

    mpsbytes::MpsPoint p;
    p.lat = 0x10000000;
    Bytes overcount = mpsbytes::mpsHeader();
    // The record claims five points but holds two, so a reader that trusts the count would run
    // past its end.
    overcount.record('T', mpsbytes::mpsTrack("Claims more", {p, p}, 5)).append(mpsbytes::trailer());
    seeds.emplace_back("track_overcount", overcount.data());

    SeedStore store;
    MpsWaypointWriter waypoints(store.content);
    const std::vector<std::uint8_t> written = seedWritten(waypoints);
    seeds.emplace_back("waypoints", written);
    seeds.emplace_back("waypoints_cut", seedCut(written, written.size() - 60));
    Bytes old;
    // The length is given because the signature ends in a zero byte; without it the string would
    // stop after five characters.
    old.raw(std::string("MsRcd\0", 6)).record('D', Bytes().u16(102));
    // The first 13 bytes of the written file are the signature and the D record with its version.
    // They are replaced by the same two with version 102, and the rest is taken over unchanged.
    old.append(Bytes().raw(std::string(written.begin() + 13, written.end())));
    seeds.emplace_back("waypoints_version_102", old.data());
    return seeds;
}

// One waypoint and one track, laid out by hand. In a point, each optional value is a byte 1
// followed by the value, or a lone 0. The three points differ in which values they have, and the
// last has none.
Bytes seedGdbTrack(std::uint16_t version) {
    Bytes body;
    // The 3 is the number of points and has to match the three lines below.
    body.text("Drive").u8(0).u32(0).u32(3);
    body.s32(0x10000000).s32(0x08000000).u8(1).f64(250).u8(1).u32(1777629600).u8(0).u8(0);
    body.s32(0x10000100).s32(0x08000100).u8(0).u8(1).u32(1777629610).u8(1).f64(2).u8(1).f64(15);
    body.s32(0x10000200).s32(0x08000200).u8(0).u8(0).u8(0).u8(0);
    Bytes file = mpsbytes::gdbHeader(version);
    mpsbytes::GdbWaypoint w;
    w.name = "Start";
    w.notes = {"a", "b"};
    w.hasTime = true;
    w.time = 1777629600;
    file.record('W', mpsbytes::gdbWaypoint(w, version));
    return file.record('T', body).append(mpsbytes::trailer());
}

map::testing::FuzzSeeds gdbFuzzSeeds() {
    map::testing::FuzzSeeds seeds;
    SeedStore store;
    GdbWaypointWriter waypoints(store.content);
    seeds.emplace_back("waypoints_109", seedWritten(waypoints));

    mpsbytes::GdbWaypoint old;
    // A single byte E9, as an older file holds its text in a code page; in UTF-8 the letter would
    // take two bytes.
    old.name = "Caf\xE9";
    old.hasAltitude = true;
    old.altitude = 300;
    old.hasProximity = true;
    old.proximity = 50;
    old.notes = {"in the code page"};
    mpsbytes::GdbWaypoint routeClass;
    routeClass.name = "skipped";
    routeClass.pointClass = 12;
    routeClass.word23 = 0;
    mpsbytes::GdbWaypoint unknownType;
    unknownType.name = "damaged";
    // One above the 222 that the GPX writer test expects for kWorkType.
    unknownType.type = 223;
    Bytes v108 = mpsbytes::gdbHeader(108);
    // The damaged waypoint goes last, so that a reader gets through the good records before it has
    // to stop.
    v108.record('W', mpsbytes::gdbWaypoint(old, 108)).record('W', mpsbytes::gdbWaypoint(routeClass, 108));
    v108.record('W', mpsbytes::gdbWaypoint(unknownType, 108)).append(mpsbytes::trailer());
    seeds.emplace_back("waypoints_108", v108.data());

    seeds.emplace_back("track_108", seedGdbTrack(108).data());
    const std::vector<std::uint8_t> track109 = seedGdbTrack(109).data();
    seeds.emplace_back("track_109", track109);
    seeds.emplace_back("track_109_cut", seedCut(track109, track109.size() - 20));

    app::RouteDescription route;
    route.name = u"Loop";
    route.secondDescription = u"round the lake";
    // The route ends where it starts, with the same place and the same name, so a point occurs
    // twice.
    const os::Point points[] = {{0, 0}, {0x00100000, 0x00200000}, {0x00300000, -0x00100000}, {0, 0}};
    const char16_t* names[] = {u"Start", u"Bay", u"Hill", u"Start"};
    for (int i = 0; i < 4; ++i) route.points.pushBack(app::RoutePlanPoint(points[i], os::String(names[i])));
    route.points[0].flags = static_cast<std::int32_t>(app::RoutePointRecord::kPlanPointBit);
    ExportContent content;
    content.route = &route;
    // The time is passed in as a constant; the current time would make the file differ from the
    // committed one.
    GdbRouteWriter routeWriter(content, 1777629600);
    const std::vector<std::uint8_t> routeBytes = seedWritten(routeWriter);
    seeds.emplace_back("route_109", routeBytes);
    seeds.emplace_back("route_109_cut", seedCut(routeBytes, routeBytes.size() - 30));

    // The application record without the ten bytes behind it.
    Bytes bare;
    bare.raw(std::string("MsRcf\0", 6)).record('D', Bytes().u16(109));
    bare.record('A', Bytes().u16(600).text("OV").text("Jan  1 2026").text("11:59:59"));
    // The usual header takes 54 bytes. It is left out here and the shorter one, ten bytes less,
    // stands in front of the same track records.
    bare.append(Bytes().raw(std::string(track109.begin() + 54, track109.end())));
    seeds.emplace_back("application_without_tail", bare.data());
    return seeds;
}

// Both corpora are built anew and compared with the committed files, so a change in a writer's
// output shows up here too.
TEST(MapSourceFuzzSeeds, CorporaAreTheWritersAndBuildersFiles) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "mps_fuzz", mpsFuzzSeeds());
    map::testing::expectCommittedFuzzSeeds(__FILE__, "gdb_fuzz", gdbFuzzSeeds());
}

}  // namespace
}  // namespace tracks
