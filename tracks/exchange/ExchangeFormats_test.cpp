#include "tracks/exchange/ExchangeFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Geo.h"
#include "base/threads/Progress.h"

namespace tracks {
namespace {

// A memory stream that keeps its own copy of the bytes.
class OwnedBytesStream final : public os::CMemoryInputStream {
public:
    explicit OwnedBytesStream(std::string bytes)
        : os::CMemoryInputStream(nullptr, 0), bytes_(std::move(bytes)) {
        // Has to wait for the constructor body: the base is built before bytes_, so it cannot be
        // given the data in the initializer list.
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::string bytes_;
};

// The stream copies the bytes, so a temporary string may be passed.
std::unique_ptr<os::InputStream> streamOf(const std::string& bytes) {
    return std::make_unique<OwnedBytesStream>(bytes);
}

// Brings a header to an exact file size with trailing spaces, for cases on either side of the
// 45-byte minimum. A size below the length of head would cut it.
std::string padded(std::string head, std::size_t size) {
    head.resize(size, ' ');
    return head;
}

// One row of the probe table. make is a factory rather than a detector, so each row gets a fresh
// one.
struct ProbeCase {
    const char* what;
    os::FormatDetector* (*make)();
    std::string bytes;
    bool accepted;
};

TEST(ExchangeProbes, RecogniseTheContentByItsHeadAndSize) {
    const std::string bom = "\xEF\xBB\xBF";
    // The length is given because a string built from the bare literal would end before the zero,
    // and the zero is part of the signature.
    const std::string mps = std::string("MsRcd\0", 6);
    const std::string gdb = std::string("MsRcf\0", 6);
    // The 44 and 45 byte rows pin the size limit from both sides. Capitals are refused for GPX,
    // whose probe compares exactly, but accepted for the OziExplorer headers. The track header cut
    // short has 27 of its 28 characters, which shows that a partial match does not count.
    const ProbeCase cases[] = {
        {"gpx of 45 bytes", &makeGpxDetector, padded("<?xml version=\"1.0\"?>", 45), true},
        {"gpx of 44 bytes", &makeGpxDetector, padded("<?xml version=\"1.0\"?>", 44), false},
        {"gpx behind a byte-order mark", &makeGpxDetector, padded(bom + "<?xml version=\"1.0\"?>", 60), true},
        {"gpx in capitals", &makeGpxDetector, padded("<?XML version=\"1.0\"?>", 60), false},
        {"gpx at offset 1", &makeGpxDetector, padded(" <?xml version=\"1.0\"?>", 60), false},
        {"mapsource of 45 bytes", &makeMapSourceDetector, padded(mps, 45), true},
        {"mapsource of 44 bytes", &makeMapSourceDetector, padded(mps, 44), false},
        {"mapsource without the zero", &makeMapSourceDetector, padded("MsRcdX", 60), false},
        {"database read as mapsource", &makeMapSourceDetector, padded(gdb, 60), false},
        {"database of 45 bytes", &makeGdbDetector, padded(gdb, 45), true},
        {"database of 44 bytes", &makeGdbDetector, padded(gdb, 44), false},
        {"plt", &makePltDetector, "OziExplorer Track Point File Version 2.1\r\n", true},
        {"plt of the CE", &makePltDetector, "OziExplorer CE Track Point File\r\n", true},
        {"plt in other case", &makePltDetector, "oziexplorer TRACK point file\r\n", true},
        {"plt cut short", &makePltDetector, "OziExplorer Track Point Fil", false},
        {"plt with the CE name cut at 31 bytes", &makePltDetector, "OziExplorer CE Track Point Fil", false},
        {"wpt", &makeWptDetector, "OziExplorer Waypoint File Version 1.1\r\n", true},
        {"wpt of the CE", &makeWptDetector, "OziExplorer CE Waypoint File\r\n", true},
        {"track header read as wpt", &makeWptDetector, "OziExplorer Track Point File\r\n", false},
        {"rte", &makeRteDetector, "OziExplorer Route File Version 1.0\r\n", true},
        {"rte of the CE", &makeRteDetector, "OZIEXPLORER CE ROUTE FILE\r\n", true},
        {"rt2", &makeRt2Detector, "H1,OziExplorer CE Route2 File Version 1.0\r\n", true},
        {"rt2 without H1", &makeRt2Detector, "OziExplorer CE Route2 File Version 1.0\r\n", false},
        {"empty file", &makeRt2Detector, "", false},
    };
    for (const ProbeCase& c : cases) {
        // The factories return plain pointers from new, so the test takes ownership.
        std::unique_ptr<os::FormatDetector> detector(c.make());
        auto stream = streamOf(c.bytes);
        // Moving to the middle first shows that a probe looks at the start of the file, not at the
        // current position.
        stream->seek(static_cast<std::int64_t>(c.bytes.size() / 2), os::kSeekBegin);
        EXPECT_EQ(detector->probe(stream.get()), c.accepted) << c.what;
        // Holds for refused streams too; detection relies on it when it offers one stream to
        // several entries in turn.
        EXPECT_EQ(stream->tell(), 0) << c.what << ": the stream goes back to the start";
    }
}

// Records which entry made a reader, so detection can be watched without the
// real formats.
std::vector<std::string>& madeBy() {
    // One vector for the whole test program, so a test that checks it must clear it first.
    static std::vector<std::string> made;
    return made;
}

// A reader of names without points. index_ is the current item and rests at names_.size() when the
// list is used up, which is what atEnd reports.
class NamedReader final : public ExchangeReader {
public:
    NamedReader(std::unique_ptr<os::InputStream> stream, std::vector<std::string> names)
        : ExchangeReader(std::move(stream)), names_(std::move(names)) {}
    void rewind() override { index_ = 0; }
    void currentName(os::String& out) override {
        // Each char is widened on its own, which is right for the ASCII names used here.
        out = index_ < names_.size()
                  ? os::String(std::u16string(names_[index_].begin(), names_[index_].end()).c_str())
                  : os::String();
    }
    bool nextTrack() override {
        // Stops one past the last name, so further calls change nothing and keep returning false.
        if (index_ < names_.size()) ++index_;
        return index_ < names_.size();
    }
    bool readPoint(app::GpsFix&) override { return false; }
    bool trackEnded() override { return true; }
    bool atEnd() override { return index_ >= names_.size(); }

private:
    std::vector<std::string> names_;
    std::size_t index_ = 0;
};

// Reports success and appends nothing, since these tests only ask whether a reader was made.
class CountingWaypointReader final : public WaypointReader {
public:
    using WaypointReader::WaypointReader;
    bool read(WaypointImportList&) override { return true; }
};

// The log entry is written when the maker runs, so it proves that this entry was chosen. The
// reader itself needs no names.
std::unique_ptr<ExchangeReader> makeMapSourceTrackReaderDouble(std::unique_ptr<os::InputStream> stream) {
    madeBy().push_back("mps");
    return std::make_unique<NamedReader>(std::move(stream), std::vector<std::string>{});
}
std::unique_ptr<ExchangeReader> makeGpxTrackReaderDouble(std::unique_ptr<os::InputStream> stream) {
    madeBy().push_back("gpx");
    return std::make_unique<NamedReader>(std::move(stream), std::vector<std::string>{});
}
std::unique_ptr<WaypointReader> makeGpxWaypointReaderDouble(std::unique_ptr<os::InputStream> stream) {
    madeBy().push_back("gpx waypoints");
    return std::make_unique<CountingWaypointReader>(std::move(stream));
}

os::TrText name(const char16_t* text) { return os::TrText{text, nullptr}; }

// The list is arranged so that a wrong choice would show: entries that must be passed over stand
// ahead of the right ones.
TEST(ExchangeDetection, TheContentDecidesInListOrderAndKindsStayApart) {
    os::FormatList list;
    // A plain FileType with the GPX mask and extension; it has no reader to make and must be
    // skipped for both kinds.
    list.add(new os::FileType(name(u"Plain"), u"*.gpx", u"gpx"));
    // Its probe accepts every GPX stream used here, so a track import gets past it only because
    // the kind is checked.
    list.add(new FileFormat(name(u"Waypoints"), u"*.gpx", u"gpx", makeGpxDetector(),
                            &makeGpxWaypointReaderDouble));
    list.add(new FileFormat(name(u"MapSource Document"), u"*.mps", u"mps", makeMapSourceDetector(),
                            &makeMapSourceTrackReaderDouble));
    list.add(new FileFormat(name(u"GPX Document"), u"*.gpx", u"gpx", makeGpxDetector(),
                            &makeGpxTrackReaderDouble));
    // A second track entry that would accept the same content; a single "gpx" in the log shows
    // that the search ended at the first.
    list.add(
        new FileFormat(name(u"GPX again"), u"*.gpx", u"gpx", makeGpxDetector(), &makeGpxTrackReaderDouble));

    // Other tests log to the same vector, whatever order they run in.
    madeBy().clear();
    // MapSource records in whatever file: the probe, not a name, decides.
    EXPECT_NE(createReaderFor(list, streamOf(padded(std::string("MsRcd\0", 6), 50))), nullptr);
    // Accepted by the waypoint entry's probe as well, yet the track entry further down must make
    // the reader.
    EXPECT_NE(createReaderFor(list, streamOf(padded("<?xml version=\"1.0\"?>", 50))), nullptr);
    // 44 bytes, one short of the minimum, so every probe refuses it.
    EXPECT_EQ(createReaderFor(list, streamOf(padded("<?xml", 44))), nullptr);
    // A null stream is turned away before any probe could use it.
    EXPECT_EQ(createReaderFor(list, nullptr), nullptr);
    EXPECT_NE(createWaypointReaderFor(list, streamOf(padded("<?xml version=\"1.0\"?>", 50))), nullptr);
    // The only waypoint entry here wants GPX, and the MapSource entry that would accept the
    // content makes tracks.
    EXPECT_EQ(createWaypointReaderFor(list, streamOf(padded(std::string("MsRcd\0", 6), 50))), nullptr);
    // Three successful calls leave three marks in call order; the failed ones never reached a
    // maker.
    EXPECT_EQ(madeBy(), (std::vector<std::string>{"mps", "gpx", "gpx waypoints"}));
}

TEST(ExchangeDetection, AnEntryMakesOnlyItsOwnKindOfReader) {
    FileFormat tracksEntry(name(u"GPX Document"), u"*.gpx", u"gpx", makeGpxDetector(),
                           &makeGpxTrackReaderDouble);
    FileFormat waypointsEntry(name(u"GPX Document"), u"*.gpx", u"gpx", makeGpxDetector(),
                              &makeGpxWaypointReaderDouble);
    EXPECT_FALSE(tracksEntry.readsWaypoints());
    EXPECT_TRUE(waypointsEntry.readsWaypoints());
    // The one-byte stream would fail the GPX probe, but an entry asked directly does not probe;
    // its kind alone decides.
    EXPECT_EQ(tracksEntry.createWaypointReader(streamOf("x")), nullptr);
    EXPECT_EQ(waypointsEntry.createReader(streamOf("x")), nullptr);
    EXPECT_NE(tracksEntry.createReader(streamOf("x")), nullptr);
}

TEST(ExchangeFormatList, FindsExtensionsExactlyAndFirstFirst) {
    os::FormatList list;
    // Its empty extension is there for the last search: looking for an empty extension must not
    // find it.
    list.add(new os::FileType(name(u"None"), u"*.*", u""));
    list.add(new ExportFormat(name(u"Garmin GPS database"), u"*.gdb", u"gdb", nullptr));
    list.add(new ExportFormat(name(u"Second"), u"*.gdb", u"gdb", nullptr));
    // Two entries share gdb, and the earlier one wins; it sits at index 1 behind the entry without
    // an extension.
    EXPECT_EQ(list.findByExtension(u"gdb"), list.at(1));
    EXPECT_EQ(list.findByExtension(u"GDB"), nullptr);
    EXPECT_EQ(list.findByExtension(u""), nullptr);
    // The entry was given a null maker, so it yields no writer instead of calling through the null
    // pointer.
    EXPECT_EQ(static_cast<ExportFormat*>(list.at(1))->createWriter(ExportContent{}), nullptr);
}

TEST(ExchangeReaderBase, NextNameListsEveryItemThenStops) {
    // The empty name in the middle must be listed like the others: the end is told by the return
    // value, not by an empty text.
    NamedReader reader(streamOf(""), {"first", "", "third"});
    // Starts with text so that the check for empty below proves the final call cleared it.
    os::String out(u"stale");
    std::vector<std::u16string> names;
    while (reader.nextName(out)) names.emplace_back(out.c_str(), out.length());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"first", u"", u"third"}));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(reader.isRoute());

    // With no items at all, the very first call must fail and still clear the text.
    NamedReader empty(streamOf(""), {});
    out = u"stale";
    EXPECT_FALSE(empty.nextName(out));
    EXPECT_TRUE(out.isEmpty());
}

// A track of fixed points; each point is one item of progress.
class PointsReader final : public ExchangeReader {
public:
    // The stream has one byte per point, so its position can stand for the number of points read.
    // The base is initialised first, which is why points.size() is taken before points is moved
    // into points_.
    PointsReader(std::vector<std::pair<double, double>> points, std::size_t trackLength)
        : ExchangeReader(std::make_unique<OwnedBytesStream>(std::string(points.size(), 'x'))),
          points_(std::move(points)),
          trackLength_(trackLength) {}
    void rewind() override { index_ = 0; }
    void currentName(os::String& out) override { out.release(); }
    bool nextTrack() override { return false; }
    bool readPoint(app::GpsFix& fix) override {
        // Runs on across the end of a track, so only a caller that asks trackEnded stays within
        // one.
        if (index_ >= points_.size()) return false;
        fix.longitude = static_cast<float>(points_[index_].first);
        fix.latitude = static_cast<float>(points_[index_].second);
        fix.flags |= app::GpsFix::FIX_POSITION;
        ++index_;
        // Moves the stream along with the points, because the default progress is computed from
        // its position.
        stream().seek(static_cast<std::int64_t>(index_), os::kSeekBegin);
        return true;
    }
    // True after every trackLength_ points, and also before the first one. trackLength_ must not
    // be 0.
    bool trackEnded() override { return index_ % trackLength_ == 0; }
    bool atEnd() override { return index_ >= points_.size(); }

private:
    std::vector<std::pair<double, double>> points_;
    std::size_t trackLength_;
    std::size_t index_ = 0;
};

class RecordingProgress final : public os::ProgressBase {
public:
    // cancelAfter is the number of recorded values at which the sink reports a cancel; 0 means
    // never.
    explicit RecordingProgress(std::size_t cancelAfter = 0)
        : os::ProgressBase(u"", 0, 100), cancelAfter_(cancelAfter) {}
    void setValue(std::int32_t value, bool) override { values.push_back(value); }
    bool isCancelled() const override { return cancelAfter_ != 0 && values.size() >= cancelAfter_; }
    std::vector<std::int32_t> values;

private:
    std::size_t cancelAfter_;
};

// The second point lies about half a metre off the line, far below the 15 metre tolerance, while
// the turn of 100 metres lies far above it. So of the four points in the first track three remain.
TEST(ExchangeReaderBase, ATrackBecomesAThinnedRoute) {
    // Within a metre of the line from the first to the last point, then a
    // turn of 100 metres to the north; the second track is not read.
    const std::vector<std::pair<double, double>> points = {
        {10.0, 50.0}, {10.001, 50.000005}, {10.002, 50.0}, {10.002, 50.0009}, {11.0, 51.0}};
    // A track length of 4 leaves the fifth point to a second track.
    PointsReader reader(points, 4);
    RecordingProgress progress;
    app::RouteDescription route;
    ASSERT_TRUE(reader.readTrackAsRoute(route, progress));
    ASSERT_EQ(route.points.size(), 3u);
    // The expected values go through float as well, because the fix stores its coordinates that
    // way.
    EXPECT_EQ(route.points[0].x, os::geo::degreesToUnits(static_cast<float>(10.0)));
    EXPECT_EQ(route.points[0].y, os::geo::degreesToUnits(static_cast<float>(50.0)));
    EXPECT_EQ(route.points[1].x, os::geo::degreesToUnits(static_cast<float>(10.002)));
    EXPECT_EQ(route.points[2].y, os::geo::degreesToUnits(static_cast<float>(50.0009)));
    EXPECT_EQ(route.points[2].index, -1);
    EXPECT_EQ(route.fromTrack, 1);
    // Five bytes in the stream and four points read: 1 of 5 is 20, up to 4 of 5, which is 80. A
    // fifth value would mean that the second track had been entered.
    EXPECT_EQ(progress.values, (std::vector<std::int32_t>{20, 40, 60, 80}));

    // All five points form one track here, so only the cancel can end the reading early.
    PointsReader cancelled(points, 5);
    RecordingProgress stopAfterTwo(2);
    app::RouteDescription partial;
    ASSERT_TRUE(cancelled.readTrackAsRoute(partial, stopAfterTwo));
    EXPECT_EQ(partial.points.size(), 2u) << "a cancel keeps the points read so far";

    // No points at all: the call fails and leaves fromTrack at 0.
    PointsReader none({}, 1);
    app::RouteDescription empty;
    EXPECT_FALSE(none.readTrackAsRoute(empty, progress));
    EXPECT_EQ(empty.fromTrack, 0);
    EXPECT_FALSE(none.readRoute(empty, progress));
}

// One point of a motion case. time and altitude count only when the flag before them is set, and
// time is in the unit of the case's rules.
struct MotionPoint {
    double longitude;
    double latitude;
    bool hasTime;
    double time;
    bool hasAltitude;
    float altitude;
};

// Time is left out because derive takes it as separate arguments; altitude gets its flag only when
// the point has one.
app::GpsFix motionFix(const MotionPoint& point) {
    app::GpsFix fix;
    fix.longitude = static_cast<float>(point.longitude);
    fix.latitude = static_cast<float>(point.latitude);
    fix.flags = app::GpsFix::FIX_POSITION;
    if (point.hasAltitude) {
        fix.altitude = point.altitude;
        fix.flags |= app::GpsFix::FIX_ALTITUDE;
    }
    return fix;
}

struct MotionCase {
    const char* what;
    TrackMotion::Rules rules;
    MotionPoint first;
    MotionPoint second;
    std::uint32_t derived;  // the flags the second point gains
};

TEST(ExchangeTrackMotion, EachFormatDerivesUnderItsOwnConditions) {
    constexpr std::uint32_t H = app::GpsFix::FIX_HEADING;
    constexpr std::uint32_t S = app::GpsFix::FIX_SPEED;
    constexpr std::uint32_t V = app::GpsFix::FIX_VERTICAL_SPEED;
    using R = TrackMotion::Rules;
    // Each pair of points isolates one condition. Due north has dx 0 and so gains a heading under
    // the GPX rules alone. Time going back costs GPX its speed, while the unsigned MapSource
    // difference wraps to a large positive step and keeps it. The same place still gains a speed,
    // of value 0, because only the time step decides that. The OziExplorer times are days, so ten
    // seconds are written as 10.0 / 86400.
    const MotionCase cases[] = {
        {"gpx, due north",
         R::kGpx,
         {10, 50, true, 100, true, 5},
         {10, 50.001, true, 110, true, 6},
         H | S | V},
        {"mapsource, due north",
         R::kMapSource,
         {10, 50, true, 100, true, 5},
         {10, 50.001, true, 110, true, 6},
         S | V},
        {"ozi, due north",
         R::kOzi,
         {10, 50, true, 1.0, false, 0},
         {10, 50.001, true, 1.0 + 10.0 / 86400, false, 0},
         S},
        {"mapsource, north-east",
         R::kMapSource,
         {10, 50, true, 100, false, 0},
         {10.001, 50.001, true, 110, false, 0},
         H | S},
        {"gpx, time going back",
         R::kGpx,
         {10, 50, true, 110, true, 5},
         {10.001, 50.001, true, 100, true, 6},
         H | V},
        {"mapsource, time going back wraps",
         R::kMapSource,
         {10, 50, true, 110, true, 5},
         {10.001, 50.001, true, 100, true, 6},
         H | S | V},
        {"gpx, same time", R::kGpx, {10, 50, true, 100, true, 5}, {10.001, 50.001, true, 100, true, 6}, H},
        {"gpx, same place", R::kGpx, {10, 50, true, 100, true, 5}, {10, 50, true, 110, true, 6}, S | V},
        {"gpx, no time before",
         R::kGpx,
         {10, 50, false, 0, true, 5},
         {10.001, 50.001, true, 110, true, 6},
         H},
    };
    for (const MotionCase& c : cases) {
        // A new object per case, so no point is remembered from the case before.
        TrackMotion motion(c.rules);
        app::GpsFix first = motionFix(c.first);
        motion.derive(first, c.first.hasTime, c.first.time);
        EXPECT_EQ(first.flags, c.first.hasAltitude ? app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE
                                                   : app::GpsFix::FIX_POSITION)
            << c.what << ": nothing is derived for a first point";
        app::GpsFix second = motionFix(c.second);
        // Taken before the call so that the check sees only the flags derive added, not those the
        // point brought along.
        const std::uint32_t before = second.flags;
        motion.derive(second, c.second.hasTime, c.second.time);
        EXPECT_EQ(second.flags & ~before, c.derived) << c.what;
    }
}

TEST(ExchangeTrackMotion, ValuesFollowTheFormulaAndForgetStartsAfresh) {
    TrackMotion motion(TrackMotion::Rules::kGpx);
    MotionPoint a{10, 50, true, 1000, true, 100};
    // East of a by 0.001 degrees, ten seconds later and ten lower, which makes the vertical speed
    // -1.
    MotionPoint b{10.001, 50, true, 1010, true, 90};
    app::GpsFix first = motionFix(a);
    motion.derive(first, true, a.time);
    app::GpsFix second = motionFix(b);
    motion.derive(second, true, b.time);
    // Goes through float like the fix does, because 10.001 has no exact float value; 10 and 50 do.
    const double dx = (static_cast<double>(static_cast<float>(10.001)) - 10.0) * 111111.11 *
                      std::cos(static_cast<double>(50.0f) * 0.017453292);
    EXPECT_NEAR(second.heading, 90.0, 1e-4);
    EXPECT_NEAR(second.speed, dx * 3.6 / 10, 1e-3);
    EXPECT_NEAR(second.verticalSpeed, -1.0, 1e-6);

    // Due west, without a time: a heading past 180 and no speed; the next
    // point with a time measures from the last time there was.
    app::GpsFix west = motionFix({10.0, 50, false, 0, false, 0});
    motion.derive(west, false, 0);
    EXPECT_NEAR(west.heading, 270.0, 1e-4);
    EXPECT_EQ(west.flags & app::GpsFix::FIX_SPEED, 0u);
    // Time and altitude are measured from b, since the point in between had neither: 1020 - 1010
    // is 10 seconds and 80 - 90 is -10. The distance runs from the western point, the last
    // position.
    app::GpsFix later = motionFix({10.001, 50, true, 1020, true, 80});
    motion.derive(later, true, 1020);
    EXPECT_NEAR(later.speed, dx * 3.6 / 10, 1e-3);
    EXPECT_NEAR(later.verticalSpeed, -1.0, 1e-6);

    // Afterwards b counts as a first point again and keeps only the flags it came with.
    motion.forget();
    app::GpsFix fresh = motionFix(b);
    motion.derive(fresh, true, b.time);
    EXPECT_EQ(fresh.flags, app::GpsFix::FIX_POSITION | app::GpsFix::FIX_ALTITUDE);
}

}  // namespace
}  // namespace tracks
