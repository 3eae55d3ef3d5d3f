/*
 * Builds small MapSource files in memory and checks what the two track readers and the two
 * waypoint readers make of them. A test writes record bodies field by field, wraps them with a
 * header and a trailer, and opens the result through readerInput; fixes, routes or waypoints then
 * come out of the reader. The stream is handed a pointer into the Bytes object, so that object has
 * to outlive the reader. Damaged inputs sit beside good ones, because how much is still delivered
 * before a failure is part of what is checked.
 */
#include "tracks/exchange/MapSourceReaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/streams/MemoryStreams.h"
#include "base/threads/Progress.h"
#include "tracks/exchange/testing/MapSourceBytes.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {
namespace {

using mpsbytes::Bytes;
using mpsbytes::GdbWaypoint;
using mpsbytes::MpsPoint;

// Streams over bytes the test keeps alive.
std::unique_ptr<os::InputStream> readerInput(const Bytes& bytes) {
    return std::make_unique<os::CMemoryInputStream>(bytes.data().data(),
                                                    static_cast<std::uint32_t>(bytes.size()));
}

// Takes the file by value, so a named file and a chained temporary both work. It has to come last:
// a record appended afterwards would lie behind the trailer.
Bytes withTrailer(Bytes file) { return file.append(mpsbytes::trailer()); }

// Keeps the reported values and can cancel itself after a given number of reports. With
// cancelAfter 2 the first setValue leaves 1, the second leaves 0, and from then on isCancelled is
// true.
class ReaderProgress : public os::ProgressBase {
public:
    explicit ReaderProgress(int cancelAfter = -1)
        : os::ProgressBase(os::String(), 0, 100), left_(cancelAfter) {}
    void setValue(std::int32_t value, bool) override {
        values.push_back(value);
        // Counting down just from positive numbers keeps the default -1 from ever reaching 0, so
        // such a progress is never cancelled; a counter at 0 stays there and the cancellation
        // holds.
        if (left_ > 0) --left_;
    }
    bool isCancelled() const override { return left_ == 0; }
    std::vector<std::int32_t> values;

private:
    int left_;
};

// Owns the waypoints a reader appends. They are held by unique_ptr, so the raw pointer given to
// the reader stays good when the vector grows.
class ReaderImportList : public WaypointImportList {
public:
    Waypoint* append() override {
        items.push_back(std::make_unique<Waypoint>());
        Waypoint* w = items.back().get();
        // Time and altitude flag are preset to recognisable values. A waypoint that brings its own
        // must overwrite them, and one that brings none must leave them as they are.
        w->time = os::DateTime::fromUnixTime(kImportTime);
        w->flags |= Waypoint::kNoAltitude;
        return w;
    }
    static constexpr std::uint32_t kImportTime = 1700000000;
    std::vector<std::unique_ptr<Waypoint>> items;
};

// Anything beyond ASCII turns into '?', so this suits ASCII expectations. Tests with accented
// letters look at the length or at single code units instead.
std::string utf8Of(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const char16_t c = *text.charAt(i);
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// 10 and 20 degrees as semicircles.
constexpr std::int32_t kTen = 0x071C71C7;
// 2^31 semicircles make 180 degrees: 20 / 180 * 2^31 is 238609294.2, stored without its fraction.
// The lost part is far below the 1e-5 degrees the tests tolerate.
constexpr std::int32_t kTwenty = 0x0E38E38E;

// --- MapSource tracks ------------------------------------------------------

TEST(MpsTrackReader, ReadsEveryTrackSkippingOtherRecords) {
    MpsPoint a;
    a.lat = kTen;
    a.lon = kTwenty;
    a.hasAltitude = true;
    a.altitude = 100;
    a.hasTime = true;
    a.time = 1000;
    // The copy has the same fields as the first point, then moves on by 10 in altitude and 10
    // seconds in time, which gives the vertical speed of 1.0 expected below.
    MpsPoint b = a;
    b.lat += 2000;
    b.lon += 3000;
    b.altitude = 110;
    b.time = 1010;
    b.hasDepth = true;
    b.depth = 4.5;
    MpsPoint c;  // nothing but a position
    c.lat = -kTen;
    c.lon = -kTwenty;

    Bytes file = mpsbytes::mpsHeader();
    // A record of another type in front of the tracks: the reader has to step over it by its
    // length to find the first track.
    file.record('W', Bytes().text("skipped").fill(0, 86).text(""));
    file.record('T', mpsbytes::mpsTrack("First", {a, b}));
    file.record('T', mpsbytes::mpsTrack("Second", {c}));
    file = withTrailer(file);
    MpsTrackReader reader(readerInput(file));

    os::String name;
    ASSERT_TRUE(reader.nextName(name));
    EXPECT_EQ(utf8Of(name), "First");
    ASSERT_TRUE(reader.nextName(name));
    EXPECT_EQ(utf8Of(name), "Second");
    // When no track is left, the call also empties the name instead of leaving "Second" in it.
    EXPECT_FALSE(reader.nextName(name));
    EXPECT_TRUE(name.isEmpty());

    // Asking for names has moved the reader to the end, so it must go back before points can be
    // read from the first track.
    reader.rewind();
    app::GpsFix fix;
    ASSERT_TRUE(reader.readPoint(fix));
    EXPECT_NEAR(fix.latitude, 10.0, 1e-5);
    EXPECT_NEAR(fix.longitude, 20.0, 1e-5);
    EXPECT_EQ(fix.flags, app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_TIME);
    EXPECT_EQ(fix.altitude, 100.0f);
    EXPECT_EQ(fix.time.toUnixTime(), 1000u);
    // The end of a track is known as soon as its last point has been delivered, not with the
    // following call: false after the first of two points, true after the second.
    EXPECT_FALSE(reader.trackEnded());

    ASSERT_TRUE(reader.readPoint(fix));
    // Heading, speed and vertical speed are not in the file. They are worked out from this point
    // and the one before, which is why the first point had none of them.
    EXPECT_TRUE(fix.has(app::GpsFix::FIX_DEPTH | app::GpsFix::FIX_HEADING | app::GpsFix::FIX_SPEED |
                        app::GpsFix::FIX_VERTICAL_SPEED));
    EXPECT_EQ(fix.depth, 4.5f);
    EXPECT_NEAR(fix.verticalSpeed, 1.0, 1e-4);
    EXPECT_GT(fix.speed, 0.0f);
    EXPECT_TRUE(reader.trackEnded());

    // The next track starts afresh: no derived values from the first one, and
    // nothing left over from the fix before.
    ASSERT_TRUE(reader.readPoint(fix));
    // Comparing all flags at once also shows that no altitude, time or depth bit survived from the
    // previous fix, which was read into the same object.
    EXPECT_EQ(fix.flags, app::GpsFix::FIX_POSITION);
    EXPECT_NEAR(fix.latitude, -10.0, 1e-5);
    EXPECT_FALSE(reader.readPoint(fix));
    EXPECT_TRUE(reader.atEnd());
}

// The claimed count replaces the real one in the track's bytes. A mismatch in either direction,
// too many or too few, must be noticed before any point is handed out.
TEST(MpsTrackReader, ATrackWhoseCountDoesNotFitEndsTheReading) {
    struct Case {
        const char* what;
        std::uint32_t claimed;
    };
    const Case cases[] = {{"more points than held", 3},
                          {"fewer points than held", 1},
                          {"a huge count", 0x10000000}};
    for (const Case& c : cases) {
        Bytes file = mpsbytes::mpsHeader();
        file.record('T', mpsbytes::mpsTrack("Broken", {MpsPoint(), MpsPoint()}, c.claimed));
        file.record('T', mpsbytes::mpsTrack("Good", {MpsPoint()}));
        file = withTrailer(file);
        MpsTrackReader reader(readerInput(file));
        app::GpsFix fix;
        // True straight after construction: the reader looks for its first track while being
        // built, and a broken one stops it there, so "Good" behind it is not reached.
        EXPECT_TRUE(reader.atEnd()) << c.what;
        EXPECT_FALSE(reader.readPoint(fix)) << c.what;
        os::String name;
        EXPECT_FALSE(reader.nextName(name)) << c.what;
    }

    // A good track first is read; the broken one behind it stops the reading.
    Bytes file = mpsbytes::mpsHeader();
    file.record('T', mpsbytes::mpsTrack("Good", {MpsPoint()}));
    file.record('T', mpsbytes::mpsTrack("Broken", {MpsPoint()}, 2));
    file.record('T', mpsbytes::mpsTrack("Never", {MpsPoint()}));
    file = withTrailer(file);
    MpsTrackReader reader(readerInput(file));
    app::GpsFix fix;
    EXPECT_TRUE(reader.readPoint(fix));
    EXPECT_FALSE(reader.readPoint(fix));
}

TEST(MpsTrackReader, AFileCutInsideATrackGivesNoPoints) {
    Bytes whole = mpsbytes::mpsHeader();
    whole.record('T', mpsbytes::mpsTrack("Cut", {MpsPoint(), MpsPoint()}));
    // Each cut keeps a prefix of the file without a trailer. Even with just the last byte gone the
    // first point, though complete, must not be delivered.
    for (std::size_t cut : {whole.size() - 1, whole.size() - 31, std::size_t{50}, std::size_t{44}}) {
        Bytes file;
        file.raw(std::string(whole.data().begin(), whole.data().begin() + static_cast<std::ptrdiff_t>(cut)));
        MpsTrackReader reader(readerInput(file));
        app::GpsFix fix;
        EXPECT_FALSE(reader.readPoint(fix)) << cut;
    }
}

// --- Database tracks and routes ------------------------------------------------

Bytes gdbPoint(std::int32_t lat, std::int32_t lon, const double* altitude, const std::uint32_t* time,
               const double* depth, const double* temperature) {
    // Every optional value is a flag byte, followed by the value if the flag is 1. A point
    // therefore takes from 12 bytes (two coordinates and four flags) up to 40 with all four
    // values, and its length is known only by reading it.
    Bytes b;
    b.s32(lat).s32(lon);
    b.u8(altitude != nullptr);
    if (altitude) b.f64(*altitude);
    b.u8(time != nullptr);
    if (time) b.u32(*time);
    b.u8(depth != nullptr);
    if (depth) b.f64(*depth);
    b.u8(temperature != nullptr);
    if (temperature) b.f64(*temperature);
    return b;
}

TEST(GdbTrackReader, ReadsVariablePointsInBothVersions) {
    for (std::uint16_t version : {108, 109}) {
        const double altitude = 250.5;
        const double depth = 2;
        const double temperature = 17.5;
        const std::uint32_t t1 = 2000, t2 = 2005;
        Bytes body;
        // The literal is split because 'c' is a hexadecimal digit: unsplit, the escape would run
        // on as \xA4c. The name has 6 bytes, or 5 characters when read as UTF-8.
        body.text(
                "Tr\xC3\xA4"
                "ck")
            .u8(0)
            .u32(0)
            .u32(3);
        body.append(gdbPoint(kTen, kTwenty, &altitude, &t1, nullptr, &temperature));
        body.append(gdbPoint(kTen + 100, kTwenty + 100, nullptr, &t2, &depth, nullptr));
        body.append(gdbPoint(0, 0, nullptr, nullptr, nullptr, nullptr));
        body.u32(0);  // bytes some writers put behind the points
        Bytes file = mpsbytes::gdbHeader(version);
        // A waypoint in front of the track, to be passed over while the reader looks for something
        // it can read.
        file.record('W', mpsbytes::gdbWaypoint(GdbWaypoint(), version));
        file.record('T', body);
        file = withTrailer(file);
        GdbTrackReader reader(readerInput(file));

        os::String name;
        // Works without a nextName call, since a new reader already stands on its first track.
        reader.currentName(name);
        // Version 108 reads the code page: the two UTF-8 bytes stay two characters.
        EXPECT_EQ(name.length(), version == 109 ? 5u : 6u) << version;
        app::GpsFix fix;
        ASSERT_TRUE(reader.readPoint(fix));
        EXPECT_EQ(fix.flags, app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_TIME |
                                 app::GpsFix::FIX_WATER_TEMPERATURE);
        EXPECT_EQ(fix.altitude, 250.5f);
        EXPECT_EQ(fix.waterTemperature, 17.5f);
        ASSERT_TRUE(reader.readPoint(fix));
        // The derived bits are masked out here and checked in the line after. What remains must
        // match exactly, so a leftover altitude or water temperature, or a vertical speed worked
        // out without an altitude, would show.
        EXPECT_EQ(fix.flags & ~(app::GpsFix::FIX_HEADING | app::GpsFix::FIX_SPEED),
                  app::GpsFix::FIX_POSITION | app::GpsFix::FIX_TIME | app::GpsFix::FIX_DEPTH);
        EXPECT_TRUE(fix.has(app::GpsFix::FIX_HEADING | app::GpsFix::FIX_SPEED));
        EXPECT_EQ(fix.time.toUnixTime(), 2005u);
        ASSERT_TRUE(reader.readPoint(fix));
        // The third point has no time, so no speed can be derived. A heading needs just two
        // positions and is left open by the mask.
        EXPECT_EQ(fix.flags & ~app::GpsFix::FIX_HEADING, app::GpsFix::FIX_POSITION);
        EXPECT_TRUE(reader.trackEnded());
        EXPECT_FALSE(reader.readPoint(fix));
    }
}

TEST(GdbTrackReader, APointPastItsRecordEndsTheTrack) {
    const double altitude = 1;
    Bytes body;
    body.text("T").u8(0).u32(0).u32(2);
    body.append(gdbPoint(1, 2, nullptr, nullptr, nullptr, nullptr));
    // The second point says it has an altitude, but the record ends first.
    body.s32(3).s32(4).u8(1);
    Bytes file = mpsbytes::gdbHeader();
    file.record('T', body);
    // Its point has an altitude while the first track's points have none, so the flag checked at
    // the end proves which track the fix came from.
    file.record('T', Bytes().text("Next").u8(0).u32(0).u32(1).append(
                         gdbPoint(5, 6, &altitude, nullptr, nullptr, nullptr)));
    file = withTrailer(file);
    GdbTrackReader reader(readerInput(file));
    app::GpsFix fix;
    EXPECT_TRUE(reader.readPoint(fix));
    // Damage costs the rest of this track alone. That differs from an MPS track with a wrong
    // count, which ends the reading of the whole file.
    EXPECT_FALSE(reader.readPoint(fix));
    EXPECT_TRUE(reader.trackEnded());
    // The next call moves on to the next track.
    ASSERT_TRUE(reader.readPoint(fix));
    EXPECT_TRUE(fix.has(app::GpsFix::FIX_ALTITUDE));
}

TEST(GdbTrackReader, TheApplicationRecordMayHaveTheMapSourceBytesBehindIt) {
    Bytes track = Bytes().text("T").u8(0).u32(0).u32(1).append(
        gdbPoint(kTen, kTen, nullptr, nullptr, nullptr, nullptr));
    Bytes application = Bytes().u16(600).text("OV").text("Jan  1 2026").text("11:59:59");
    for (bool withTail : {true, false}) {
        // The opening is put together by hand so that the text behind the 'A' record can be left
        // out. Without it the next record head follows at once, and the reader must not take its
        // bytes for the text.
        Bytes file;
        // The explicit length 6 keeps the zero byte; a string built from the bare literal would
        // end in front of it.
        file.raw(std::string("MsRcf\0", 6)).record('D', Bytes().u16(109)).record('A', application);
        if (withTail) file.text("MapSource");
        file.record('T', track);
        file = withTrailer(file);
        GdbTrackReader reader(readerInput(file));
        app::GpsFix fix;
        ASSERT_TRUE(reader.readPoint(fix)) << withTail;
        EXPECT_NEAR(fix.latitude, 10.0, 1e-5);
    }
}

// A database route as the program's own writer lays it out.
struct RouteLinkBytes {
    std::string name;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;  // lat, lon
    // Puts eight FF bytes behind the first block, which moves everything after it; the reader has
    // to recognise and skip them.
    bool extraFF = false;
    // Chooses between two blocks of equal size: 12 FF, 2 zero and 4 FF bytes when set, 18 zeros
    // otherwise. The fields behind keep their places either way.
    bool marked = true;
};

// Lays out the name, an 18-byte block, the link count, the links and the closing texts. Version
// 109 adds two bytes to each link and closes with a counted list of texts and a description;
// version 108 has a single text there.
Bytes gdbRoute(const std::string& name, const std::vector<RouteLinkBytes>& links, std::uint16_t version,
               const std::vector<std::string>& texts, const std::string& description) {
    Bytes b;
    b.text(name).u8(0).u8(0);
    b.s32(kTwenty).s32(kTwenty).u8(0).s32(0).s32(0).u8(0);
    b.u32(static_cast<std::uint32_t>(links.size()));
    for (std::size_t k = 0; k < links.size(); ++k) {
        const RouteLinkBytes& link = links[k];
        b.text(link.name).fill(0, 9);
        if (link.marked) {
            b.fill(0xFF, 12).fill(0, 2).fill(0xFF, 4);
        } else {
            b.fill(0, 18);
        }
        if (link.extraFF) b.fill(0xFF, 8);
        b.u8(0).u8(3).fill(0, 3).fill(0xFF, 4).fill(0, 10).u32(
            static_cast<std::uint32_t>(link.points.size()));
        for (const auto& p : link.points) b.s32(p.first).s32(p.second).u8(0);
        const bool last = k + 1 == links.size();
        // The byte is 1 on the last link and 0 on the others, and the others have a further
        // 18-byte block behind it. A reader that ignored the byte would lose its place at the end
        // of the list.
        b.u8(last ? 1 : 0);
        if (!last) b.s32(1).s32(1).u8(0).s32(0).s32(0).u8(0);
        b.fill(0xFF, 8);
        if (version > 108) b.fill(0, 2);
    }
    if (version > 108) {
        b.u32(static_cast<std::uint32_t>(texts.size()));
        for (const std::string& t : texts) b.text(t);
        b.fill(0, 5).raw(description).u8(0);
    } else {
        // Version 108 has room for one text. Taking the last lets both versions expect the same
        // second description.
        b.text(texts.empty() ? std::string() : texts.back());
    }
    return b;
}

// A link holds the way from its stop to the next. A runs from 10 N 10 E to 10 N 20 E, B on to 20 N
// 20 E, and C is empty because nothing follows it.
std::vector<RouteLinkBytes> threeStops() {
    return {{"A", {{kTen, kTen}, {kTen, kTwenty}}}, {"B", {{kTen, kTwenty}, {kTwenty, kTwenty}}}, {"C", {}}};
}

TEST(GdbTrackReader, ReadsARouteFromItsLinks) {
    for (std::uint16_t version : {108, 109}) {
        Bytes file = mpsbytes::gdbHeader(version);
        file.record('R', gdbRoute("Trip", threeStops(), version, {"old", "comment"}, "about it"));
        // An empty track behind the route gives the reader something to move on to, so that
        // isRoute can be seen to change.
        file.record('T', Bytes().text("After").u8(0).u32(0).u32(0));
        file = withTrailer(file);
        GdbTrackReader reader(readerInput(file));
        ASSERT_TRUE(reader.isRoute());
        // A route counts as a track without points: it is already ended, and readPoint refuses it
        // instead of moving on to the next track.
        EXPECT_TRUE(reader.trackEnded());
        app::GpsFix fix;
        EXPECT_FALSE(reader.readPoint(fix));

        app::RouteDescription route;
        ReaderProgress progress;
        ASSERT_TRUE(reader.readRoute(route, progress)) << version;
        ASSERT_EQ(route.points.size(), 3u);
        const char* names[] = {"A", "B", "C"};
        // x comes from the longitude and y from the latitude, both at half the semicircle value. C
        // has no points of its own, so its position is the end of B's link, 20 and 20 degrees.
        const std::int32_t xs[] = {kTen >> 1, kTwenty >> 1, kTwenty >> 1};
        const std::int32_t ys[] = {kTen >> 1, kTen >> 1, kTwenty >> 1};
        for (std::uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(utf8Of(route.points[i].name), names[i]);
            EXPECT_EQ(route.points[i].x, xs[i]);
            EXPECT_EQ(route.points[i].y, ys[i]);
        }
        EXPECT_EQ(utf8Of(route.name), "Trip");
        EXPECT_EQ(utf8Of(route.secondDescription), "comment");
        EXPECT_EQ(utf8Of(route.firstDescription), version == 109 ? "about it" : "");
        // One report for each of the three links.
        EXPECT_EQ(progress.values.size(), 3u);

        os::String name;
        // Reading the route did not move the reader: nextName hands out the current name first and
        // then steps on, so "Trip" is returned while isRoute already speaks of "After".
        EXPECT_TRUE(reader.nextName(name));
        EXPECT_EQ(utf8Of(name), "Trip");
        EXPECT_FALSE(reader.isRoute());
    }
}

TEST(GdbTrackReader, RouteLinkRules) {
    // Eight FF bytes behind a link's first block are skipped; an unmarked
    // single-point link adds nothing, a marked one adds its point.
    std::vector<RouteLinkBytes> links = threeStops();
    links[0].extraFF = true;
    // Both insertions go behind the first link, so the file order becomes A, Kept, Lone, B, C.
    // Lone is unmarked and drops out; Kept differs in its mark and stays.
    links.insert(links.begin() + 1, RouteLinkBytes{"Lone", {{kTwenty, kTen}}, false, false});
    links.insert(links.begin() + 1, RouteLinkBytes{"Kept", {{kTwenty, 0}}, false, true});
    Bytes file = withTrailer(mpsbytes::gdbHeader().record('R', gdbRoute("R", links, 109, {}, "")));
    GdbTrackReader reader(readerInput(file));
    app::RouteDescription route;
    ReaderProgress progress;
    ASSERT_TRUE(reader.readRoute(route, progress));
    std::vector<std::string> names;
    for (const app::RoutePlanPoint& p : route.points) names.push_back(utf8Of(p.name));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Kept", "B", "C"}));
    EXPECT_TRUE(route.secondDescription.isEmpty());
}

TEST(GdbTrackReader, ARouteFailsWhenCutOrCancelled) {
    Bytes body = gdbRoute("R", threeStops(), 109, {}, "");
    // The record claims four links but holds three.
    Bytes head;
    // Repeats the calls that gdbRoute makes in front of the link count, so the size of these bytes
    // is the count's offset. A change to the opening of gdbRoute has to be made here too.
    head.text("R").u8(0).u8(0).s32(kTwenty).s32(kTwenty).u8(0).s32(0).s32(0).u8(0);
    const std::size_t countAt = head.size();
    std::vector<std::uint8_t> bytes = body.data();
    // The count is little-endian, so changing its lowest byte turns 3 into 4 and leaves the rest
    // alone.
    bytes[countAt] = 4;
    Bytes fourLinks;
    fourLinks.raw(std::string(bytes.begin(), bytes.end()));
    // Cut off inside the second link's points.
    Bytes cutBody;
    cutBody.raw(std::string(body.data().begin(), body.data().begin() + 150));
    // Both bodies are wrapped as ordinary records with a trailer behind them. The reader must
    // notice the end of the record and not read on into the bytes that follow.
    for (const Bytes* record : {&fourLinks, &cutBody}) {
        Bytes f = withTrailer(mpsbytes::gdbHeader().record('R', *record));
        GdbTrackReader reader(readerInput(f));
        app::RouteDescription route;
        ReaderProgress progress;
        EXPECT_FALSE(reader.readRoute(route, progress));
    }

    Bytes whole = withTrailer(mpsbytes::gdbHeader().record('R', body));
    GdbTrackReader reader(readerInput(whole));
    app::RouteDescription route;
    // Cancels at the second of three links. The record is whole, so the false result can come from
    // nothing but the cancellation, and two values show that no further link was reported.
    ReaderProgress cancelling(2);
    EXPECT_FALSE(reader.readRoute(route, cancelling));
    EXPECT_EQ(cancelling.values.size(), 2u);
}

// --- Waypoints -----------------------------------------------------------------

Bytes mpsWaypointBody(const std::string& name, const std::string& comment, std::int32_t lat, std::int32_t lon,
                      const double* altitude, const double* proximity, std::uint8_t labelMode,
                      std::uint8_t extra, std::uint16_t type, const double* depth) {
    // Unlike a database point, an absent value still takes its eight bytes, as zeros behind a zero
    // flag. The two texts are the only parts of varying length.
    Bytes b;
    b.text(name).fill(0, 9).fill(0xFF, 12).fill(0, 2).fill(0xFF, 4).s32(lat).s32(lon);
    b.u8(altitude != nullptr).f64(altitude ? *altitude : 0).u8(0);
    b.text(comment);
    b.u8(proximity != nullptr).f64(proximity ? *proximity : 0).u8(labelMode).fill(0, 3).u8(extra).fill(0, 3);
    b.u16(type).fill(0, 6).u8(depth != nullptr).f64(depth ? *depth : 0).fill(0, 7);
    return b;
}

TEST(MpsWaypointReader, ReadsEveryField) {
    const double altitude = 321.5, proximity = 150, depth = 12.25;
    Bytes file = mpsbytes::mpsHeader();
    file.record('W', mpsWaypointBody("Caf\xE9", "open late", kTen, -kTwenty, &altitude, &proximity, 2, 0xAB,
                                     0x0105 | 0xC000, &depth));
    file.record('T', mpsbytes::mpsTrack("ignored", {}));
    // Label mode 5 and type 7 are chosen for the checks on the second waypoint: the mode is out of
    // range and comes back as 1, the type is kept.
    file.record('W', mpsWaypointBody("Bare", "", -kTen, kTwenty, nullptr, nullptr, 5, 0, 7, nullptr));
    // Type 223 is one past the highest accepted number. Here it falls back to the default type,
    // whereas the database reader fails on it.
    file.record('W', mpsWaypointBody("Odd", "", 0, 0, nullptr, nullptr, 0, 0, 223, nullptr));
    file = withTrailer(file);
    MpsWaypointReader reader(readerInput(file));
    ReaderImportList list;
    ASSERT_TRUE(reader.read(list));
    ASSERT_EQ(list.items.size(), 3u);

    const Waypoint& a = *list.items[0];
    EXPECT_EQ(a.name.length(), 4u);
    EXPECT_EQ(*a.name.charAt(3), u'\u00E9');
    EXPECT_EQ(utf8Of(a.description), "open late");
    // The minus binds before the shift. An odd negative number rounds downwards: -kTen >> 1 is
    // -59652324, where a division by 2 would give -59652323.
    EXPECT_EQ(a.position.x, -kTwenty >> 1);
    EXPECT_EQ(a.position.y, kTen >> 1);
    // The list handed the waypoint over marked as having no altitude, so the reader must clear
    // that flag and not just store the number.
    EXPECT_TRUE(a.hasAltitude());
    EXPECT_EQ(a.altitude, 321.5f);
    EXPECT_EQ(a.proximity, 150.0f);
    EXPECT_EQ(a.labelMode(), 2);
    EXPECT_EQ(a.extraByte, 0xAB);
    // Bits above the 14-bit type are dropped; 0x105 is beyond the known types.
    EXPECT_EQ(a.type(), Waypoint::kDefaultType);
    EXPECT_TRUE(a.flags & Waypoint::kHasDepth);
    EXPECT_EQ(a.depth, 12.25f);
    // These waypoint bytes carry no time, so the one set by the list has to stay.
    EXPECT_EQ(a.time.toUnixTime(), ReaderImportList::kImportTime);

    const Waypoint& b = *list.items[1];
    EXPECT_FALSE(b.hasAltitude());
    EXPECT_EQ(b.altitude, 0.0f);
    EXPECT_EQ(b.proximity, 0.0f);
    EXPECT_EQ(b.labelMode(), 1);
    EXPECT_EQ(b.type(), 7);
    EXPECT_FALSE(b.flags & Waypoint::kHasDepth);
    EXPECT_EQ(list.items[2]->type(), Waypoint::kDefaultType);
}

TEST(MpsWaypointReader, RejectsDamagedFiles) {
    // 255 bytes is the longest text accepted and 256 the first refused. A longer text makes the
    // read fail; it is not shortened.
    const std::string longest(255, 'n');
    const std::string tooLong(256, 'n');
    struct Case {
        const char* what;
        Bytes file;
        std::size_t read;
        bool ok;
    };
    Bytes old;
    // The waypoint behind this header is well formed, so the refusal must come from the version
    // number in the 'D' record.
    old.raw(std::string("MsRcd\0", 6)).record('D', Bytes().u16(102));
    old.record('W', mpsWaypointBody("W", "", 0, 0, nullptr, nullptr, 0, 0, 1, nullptr));
    Bytes cut = mpsbytes::mpsHeader();
    cut.record('W', mpsWaypointBody("Good", "", 0, 0, nullptr, nullptr, 0, 0, 1, nullptr));
    Bytes shortBody = mpsWaypointBody("Short", "", 0, 0, nullptr, nullptr, 0, 0, 1, nullptr);
    // The head is written by hand with a length one below the full body, and the body lacks its
    // last byte to match. The record is consistent in itself, yet too short for a waypoint.
    cut.u32(static_cast<std::uint32_t>(shortBody.size() - 1)).raw("W");
    cut.raw(std::string(shortBody.data().begin(), shortBody.data().end() - 1));
    const Case cases[] = {
        {"255-byte name",
         withTrailer(mpsbytes::mpsHeader().record('W', mpsWaypointBody(longest, "", 0, 0, nullptr, nullptr, 0,
                                                                       0, 1, nullptr))),
         1, true},
        {"256-byte name",
         withTrailer(mpsbytes::mpsHeader().record('W', mpsWaypointBody(tooLong, "", 0, 0, nullptr, nullptr, 0,
                                                                       0, 1, nullptr))),
         0, false},
        {"256-byte comment",
         withTrailer(mpsbytes::mpsHeader().record('W', mpsWaypointBody("W", tooLong, 0, 0, nullptr, nullptr,
                                                                       0, 0, 1, nullptr))),
         0, false},
        {"version 102", withTrailer(old), 0, false},
        {"record cut short", withTrailer(cut), 1, false},
    };
    for (const Case& c : cases) {
        MpsWaypointReader reader(readerInput(c.file));
        ReaderImportList list;
        EXPECT_EQ(reader.read(list), c.ok) << c.what;
        // Waypoints read before a failure stay in the list: "Good" is still counted although read
        // returns false, and the short one behind it is not.
        EXPECT_EQ(list.items.size(), c.read) << c.what;
    }
}

TEST(GdbWaypointReader, ReadsEveryFieldInBothVersions) {
    for (std::uint16_t version : {108, 109}) {
        GdbWaypoint w;
        // Split for the same reason as the track name above, since 'e' is a hexadecimal digit. The
        // 10 bytes make 9 characters in UTF-8.
        w.name =
            "Stra\xC3\x9F"
            "e, 1";
        w.lat = -kTen;
        w.lon = kTwenty;
        w.hasAltitude = true;
        w.altitude = -12.5;
        w.comment = "cmt";
        w.hasProximity = true;
        w.proximity = 75;
        // Read back as 2, so the 0x100 bit must not reach the label mode.
        w.labelMode = 0x102;
        // A bit above the 14-bit type is set on purpose; 222 has to come back without it.
        w.type = 0x4000 | 222;
        w.hasDepth = true;
        w.depth = 3;
        w.notes = {"first", "last"};
        w.hasTemperature = true;
        w.temperature = -4;
        w.hasTime = true;
        w.time = 1777629600;
        GdbWaypoint bare;
        bare.name = "Bare";
        Bytes file = mpsbytes::gdbHeader(version);
        file.record('W', mpsbytes::gdbWaypoint(w, version)).record('W', mpsbytes::gdbWaypoint(bare, version));
        file = withTrailer(file);
        GdbWaypointReader reader(readerInput(file));
        ReaderImportList list;
        ASSERT_TRUE(reader.read(list)) << version;
        ASSERT_EQ(list.items.size(), 2u);
        const Waypoint& a = *list.items[0];
        EXPECT_EQ(a.name.length(), version == 109 ? 9u : 10u);
        EXPECT_EQ(utf8Of(a.description), "cmt");
        // Of several notes the last one is taken.
        EXPECT_EQ(utf8Of(a.notes), "last");
        EXPECT_EQ(a.position.x, kTwenty >> 1);
        EXPECT_EQ(a.position.y, -kTen >> 1);
        EXPECT_EQ(a.altitude, -12.5f);
        EXPECT_TRUE(a.hasAltitude());
        EXPECT_EQ(a.proximity, 75.0f);
        EXPECT_EQ(a.labelMode(), 2);
        EXPECT_EQ(a.type(), 222);
        EXPECT_EQ(a.depth, 3.0f);
        EXPECT_EQ(a.temperature, -4.0f);
        EXPECT_TRUE(a.flags & Waypoint::kHasDepth);
        EXPECT_TRUE(a.flags & Waypoint::kHasTemperature);
        EXPECT_EQ(a.time.toUnixTime(), 1777629600u);

        const Waypoint& b = *list.items[1];
        EXPECT_FALSE(b.hasAltitude());
        EXPECT_FALSE(b.flags & (Waypoint::kHasDepth | Waypoint::kHasTemperature));
        // Without a time of its own the waypoint keeps the import time, while the first one
        // replaced it.
        EXPECT_EQ(b.time.toUnixTime(), ReaderImportList::kImportTime);
        EXPECT_EQ(b.type(), 18);
    }
}

TEST(GdbWaypointReader, SkipsRouteClassRecordsAndFailsOnDamage) {
    GdbWaypoint routePoint;
    routePoint.name = "not a waypoint";
    // Class 12 alone does not decide: with word23 at 0 the record is left out, with 0xFFFFFFFF it
    // is read. Leaving it out is no failure, so the read still succeeds with one waypoint.
    routePoint.pointClass = 12;
    routePoint.word23 = 0;
    GdbWaypoint kept = routePoint;
    kept.name = "kept";
    kept.word23 = 0xFFFFFFFF;
    GdbWaypoint type222;
    type222.type = 222;
    GdbWaypoint type223;
    // One past the highest accepted type. The database reader stops here with a failure but leaves
    // the waypoint read before it in the list.
    type223.type = 223;
    Bytes cutRecord = mpsbytes::gdbWaypoint(type222, 109);
    Bytes cut;
    // The record has a matching head around a body seven bytes short, so the reader runs into the
    // end of the record, not of the file.
    cut.raw(std::string(cutRecord.data().begin(), cutRecord.data().end() - 7));

    struct Case {
        const char* what;
        Bytes file;
        std::size_t read;
        bool ok;
    };
    const Case cases[] = {
        {"route class",
         withTrailer(mpsbytes::gdbHeader()
                         .record('W', mpsbytes::gdbWaypoint(routePoint, 109))
                         .record('W', mpsbytes::gdbWaypoint(kept, 109))),
         1, true},
        {"type 222", withTrailer(mpsbytes::gdbHeader().record('W', mpsbytes::gdbWaypoint(type222, 109))), 1,
         true},
        {"type 223",
         withTrailer(mpsbytes::gdbHeader()
                         .record('W', mpsbytes::gdbWaypoint(type222, 109))
                         .record('W', mpsbytes::gdbWaypoint(type223, 109))),
         1, false},
        {"cut short", withTrailer(mpsbytes::gdbHeader().record('W', cut)), 0, false},
    };
    for (const Case& c : cases) {
        GdbWaypointReader reader(readerInput(c.file));
        ReaderImportList list;
        EXPECT_EQ(reader.read(list), c.ok) << c.what;
        EXPECT_EQ(list.items.size(), c.read) << c.what;
    }
}

}  // namespace
}  // namespace tracks
