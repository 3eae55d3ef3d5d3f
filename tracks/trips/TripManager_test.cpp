// The trip record's bytes, its stream file name and the trips store: saving
// and loading "Trips.bin", deleting, merging several folders and keeping a
// list the user has locked.
#include "tracks/trips/TripManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/files/File.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "tracks/trips/TrackCache.h"

namespace tracks {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the value low byte first, so 0x01020304 goes out as 04 03 02 01. The expected bytes are
// built by hand here rather than with DataWriter, so that a change in the writer shows up as a
// difference.
void putWord(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A length byte in UTF-16 units, then two bytes a unit, low byte first: "Ab" becomes 02 41 00 62
// 00. The cast keeps only the low eight bits of the length, so the text must not exceed 255 units.
void putText(Bytes& out, const std::u16string& text) {
    out.push_back(static_cast<std::uint8_t>(text.size()));
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

Bytes recordBytes(const TripRecord& record) {
    os::CBufferOutputStream out(64);
    os::DataWriter writer(out);
    record.writeTo(writer);
    return Bytes(out.bytes().begin(), out.bytes().end());
}

// Throws os::IOException when the bytes end before the record does. Bytes left over after the
// record go unnoticed.
TripRecord recordFromBytes(const Bytes& bytes) {
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    os::DataReader reader(in);
    TripRecord record;
    record.readFields(reader);
    return record;
}

TripPoint tripPoint(std::int32_t time, std::int32_t x, std::int32_t y, const char16_t* name = u"") {
    TripPoint p;
    p.time = time;
    p.x = x;
    p.y = y;
    p.name = name;
    return p;
}

// A file that cannot be opened gives empty bytes, so comparing it with a real list fails instead
// of throwing.
Bytes readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The stream closes on return, so a store built afterwards reads all
// of the bytes.
void writeHostFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A trip as the store keeps it, without files behind it.
TripRecord storedTrip(std::int32_t start, std::int32_t finish, const char16_t* name = u"") {
    // All fields but the times and the name are fixed, so two calls with the same arguments give
    // the same bytes. That lets the tests rebuild an expected file instead of keeping the first
    // record.
    TripRecord r;
    r.points = {tripPoint(start, 1000, 2000, name), tripPoint(finish, 3000, 4000)};
    r.streamFileName = TripRecord::streamNameFor(r.points.front());
    r.distance = 1234;
    r.averageSpeed = 42;
    r.bounds = os::Rect(1000, 2000, 3000, 4000);
    return r;
}

// Uses the store's own writer: comparing with it proves which trips were saved and in what order,
// not the layout, which the record test checks by hand.
Bytes tripsFileBytes(const std::vector<TripRecord>& trips) {
    os::CBufferOutputStream out(256);
    TripManager::writeTrips(out, trips);
    return Bytes(out.bytes().begin(), out.bytes().end());
}

TEST(TripRecordFile, StreamNameIsTheStartsBytesInLowercaseHex) {
    struct Case {
        std::int32_t time, x, y;
        const char16_t* name;
    };
    // The three words are time, x and y, each low byte first: 0x10 gives 10000000. The last row
    // takes both int32 limits, the lowest written as a subtraction because its plain literal does
    // not fit an int.
    const Case cases[] = {
        {0x01020304, -1, 0x10, u"04030201ffffffff10000000"},
        {0, 0, 0, u"000000000000000000000000"},
        {0x5F5E0FAB, -0x7FFFFFFF - 1, 0x7FFFFFFF, u"ab0f5e5f00000080ffffff7f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TripRecord::streamNameFor(tripPoint(c.time, c.x, c.y)), os::String(c.name));
    }
}

TEST(TripRecordFile, RecordBytesAreTheLayoutAndReadBack) {
    // Negative numbers, a distance above the int32 range and a non-ASCII letter are used so that a
    // wrong sign, width or byte order changes the bytes.
    TripRecord r;
    r.points = {tripPoint(100, -5, 7, u"Start \u00e9"), tripPoint(200, 0x01020304, -2)};
    r.streamFileName = u"0123456789abcdef01234567";
    r.distance = 0xA0B0C0D0u;
    r.averageSpeed = -3;
    r.bounds = os::Rect(-5, -2, 0x01020304, 7);
    r.visible = true;

    // Point count, the points with time, x, y and name, distance, average speed, the four bounds,
    // the visible byte and the stream name, with no padding between them.
    Bytes expected;
    putWord(expected, 2);
    putWord(expected, 100);
    putWord(expected, static_cast<std::uint32_t>(-5));
    putWord(expected, 7);
    putText(expected, u"Start \u00e9");
    putWord(expected, 200);
    putWord(expected, 0x01020304);
    putWord(expected, static_cast<std::uint32_t>(-2));
    putText(expected, u"");
    putWord(expected, 0xA0B0C0D0u);
    putWord(expected, static_cast<std::uint32_t>(-3));
    putWord(expected, static_cast<std::uint32_t>(-5));
    putWord(expected, static_cast<std::uint32_t>(-2));
    putWord(expected, 0x01020304);
    putWord(expected, 7);
    expected.push_back(1);
    putText(expected, u"0123456789abcdef01234567");
    ASSERT_EQ(recordBytes(r), expected);

    const TripRecord back = recordFromBytes(expected);
    ASSERT_EQ(back.points.size(), 2u);
    EXPECT_EQ(back.points[0].name, os::String(u"Start \u00e9"));
    EXPECT_EQ(back.points[1].x, 0x01020304);
    EXPECT_EQ(back.points[1].y, -2);
    EXPECT_EQ(back.distance, 0xA0B0C0D0u);
    EXPECT_EQ(back.averageSpeed, -3);
    EXPECT_EQ(back.bounds, r.bounds);
    EXPECT_TRUE(back.visible);
    EXPECT_EQ(back.streamFileName, r.streamFileName);

    // Any non-zero visible byte reads as shown.
    Bytes seven = expected;
    // Counts back from the end: the stream name takes 48 bytes for its 24 units and one for its
    // length, so the visible byte is the 50th from the end.
    seven[seven.size() - 1 - 1 - 48] = 7;
    EXPECT_TRUE(recordFromBytes(seven).visible);
}

TEST(TripRecordFile, TextsAreCutAt255Units) {
    // The length is stored in a single byte, so 300 units cannot be kept; the first 255 must
    // survive and the fields behind the name must still read correctly.
    const std::u16string longName(300, u'\u0416');
    TripRecord r = storedTrip(1, 2, longName.c_str());
    const TripRecord back = recordFromBytes(recordBytes(r));
    EXPECT_EQ(back.points[0].name, os::String(longName.substr(0, 255).c_str()));
    EXPECT_EQ(back.points[0].name.length(), 255u);
}

TEST(TripRecordFile, EveryCutRecordIsRefused) {
    const Bytes whole = recordBytes(storedTrip(10, 20, u"Ab"));
    // Runs from no bytes at all to one byte short, so each field is cut at its start and, where it
    // has several bytes, inside it as well.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(recordFromBytes(part), os::IOException) << "cut at " << cut;
    }
    // A point count far beyond the data ends at the data, not in memory.
    Bytes huge;
    // After the count there are only four bytes, enough for the first point's time but not its x.
    // The reader must fail there and may not allocate memory for the announced count first.
    putWord(huge, 0xFFFFFFFFu);
    putWord(huge, 1);
    EXPECT_THROW(recordFromBytes(huge), os::IOException);
}

class TripStore : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        // The builder is static and outlives a test, so one left set would send the next test's
        // store to other folders.
        TripRoots::setBuilder(nullptr);
        // Made on first use; the tests put files into it before that.
        TripRoots::dataFolder();
        // The callback writes into the fixture, which outlives the stores made in the test bodies.
        services_.showError = [this](const os::String& text) { errors_.push_back(text); };
    }
    void TearDown() override {
        TripRoots::setBuilder(nullptr);
        app::testing::dropSettings();
    }
    std::string data(const std::string& name) const { return root_.hostOf("OrvalisContent/Data/" + name); }

    // Declared first, so it is destroyed after the other members.
    os::testing::TempDeviceRoot root_;
    TripServices services_;
    std::vector<os::String> errors_;
};

TEST_F(TripStore, AddedTripsAreSavedNewestFirstAndLoadAgain) {
    {
        // The inner scope ends this store before the file is checked and before a second store
        // loads it.
        TripManager store(services_);
        EXPECT_TRUE(store.trips().empty());
        store.addTrip(storedTrip(100, 200, u"older"));
        store.addTrip(storedTrip(300, 400, u"newer"));
        ASSERT_EQ(store.trips().size(), 2u);
        EXPECT_EQ(store.tripAt(0).points[0].name, os::String(u"newer"));
    }
    // The temporary file is renamed over the list, so none may remain after a good save.
    EXPECT_FALSE(std::filesystem::exists(data("Trips.tmp")));
    const Bytes file = readHostFile(data("Trips.bin"));
    EXPECT_EQ(file, tripsFileBytes({storedTrip(300, 400, u"newer"), storedTrip(100, 200, u"older")}));

    TripManager again(services_);
    ASSERT_EQ(again.trips().size(), 2u);
    EXPECT_EQ(again.tripAt(0).points[0].name, os::String(u"newer"));
    EXPECT_EQ(again.tripAt(1).points[1].time, 200);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(TripStore, DeletingRemovesTheTripAndItsFiles) {
    TripManager store(services_);
    store.addTrip(storedTrip(100, 200));
    store.addTrip(storedTrip(300, 400));
    // Taken before the deletion, which removes the record holding the name. addTrip makes no files
    // for the trip, so the test puts both in place itself.
    const std::string stream = os::testing::toUtf8(store.tripAt(1).streamFileName);
    writeHostFile(data(stream), {1, 0, 0, 0});
    writeHostFile(data(stream + ".gp"), {'M', 'P', 'F', '1'});

    const Bytes before = readHostFile(data("Trips.bin"));
    // With two trips, 2 is the first index past the end and 0xFFFFFFFF would be -1 if taken as
    // signed. Neither may change the list or rewrite the file differently.
    store.deleteTrip(2);
    store.deleteTrip(0xFFFFFFFFu);
    EXPECT_EQ(store.trips().size(), 2u);
    EXPECT_EQ(readHostFile(data("Trips.bin")), before);

    // Index 1 is the older trip, because the later addition went to the front.
    store.deleteTrip(1);
    ASSERT_EQ(store.trips().size(), 1u);
    EXPECT_EQ(store.tripAt(0).points[0].time, 300);
    EXPECT_FALSE(std::filesystem::exists(data(stream)));
    EXPECT_FALSE(std::filesystem::exists(data(stream + ".gp")));
    EXPECT_EQ(readHostFile(data("Trips.bin")), tripsFileBytes({storedTrip(300, 400)}));
}

TEST_F(TripStore, ALockedListIsKeptAndTheNewOneLeftBeside) {
    TripManager store(services_);
    store.addTrip(storedTrip(100, 200));
    const Bytes before = readHostFile(data("Trips.bin"));
    // Read-only for everyone. Saving must respect this mark even though the finished temporary
    // file lies ready to replace the list.
    ASSERT_EQ(::chmod(data("Trips.bin").c_str(), 0444), 0);

    // Goes past addTrip, which would save by itself, so that the result of saveTrips can be
    // checked directly.
    store.trips().insert(store.trips().begin(), storedTrip(300, 400));
    EXPECT_FALSE(store.saveTrips(false));
    EXPECT_EQ(readHostFile(data("Trips.bin")), before);
    EXPECT_EQ(readHostFile(data("Trips.tmp")), tripsFileBytes(store.trips()));
    // A locked list is not a write error: even a save that is not quiet shows no message and
    // leaves the state at working.
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(store.state(), TripManager::kWorking);
    ::chmod(data("Trips.bin").c_str(), 0644);
}

TEST_F(TripStore, SeveralFoldersMergeNewestFirstOncePerStart) {
    root_.makeFolder("Card2");
    writeHostFile(data("Trips.bin"),
                  tripsFileBytes({storedTrip(500, 600, u"a5"), storedTrip(100, 200, u"a1")}));
    writeHostFile(root_.hostOf("Card2/Trips.bin"),
                  tripsFileBytes({storedTrip(700, 800, u"b7"), storedTrip(500, 600, u"b5"),
                                  storedTrip(300, 400, u"b3")}));
    const os::Path card(u"\\Card2");
    // The path is captured by value because the builder stays set until TearDown, when the local
    // is already gone. The order of the roots matters, since the first trip read wins among equal
    // starts.
    TripRoots::setBuilder([card](std::vector<os::Path>& roots) {
        roots.push_back(TripRoots::dataFolder());
        roots.push_back(card);
    });

    TripManager store(services_);
    std::vector<std::int32_t> starts;
    for (const TripRecord& t : store.trips()) starts.push_back(t.startTime());
    // Five stored trips give four: 500 is in both folders and counts once.
    EXPECT_EQ(starts, (std::vector<std::int32_t>{700, 500, 300, 100}));
    // Of equal starts the first read stays: the data folder's.
    EXPECT_EQ(store.tripAt(1).points[0].name, os::String(u"a5"));
}

TEST_F(TripStore, ABadFileStopsTheLoadKeepingWhatWasRead) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t trips;
    };
    Bytes version2 = tripsFileBytes({storedTrip(1, 2)});
    // Byte 0 is the low byte of the version.
    version2[0] = 2;
    Bytes cut = tripsFileBytes({storedTrip(5, 6), storedTrip(3, 4)});
    // Three bytes less end the data inside the second trip's stream name; the first trip is whole
    // and stays.
    cut.resize(cut.size() - 3);
    Bytes overcounted = tripsFileBytes({storedTrip(5, 6)});
    // Byte 4 is the low byte of the count, which now announces nine trips where one follows.
    overcounted[4] = 9;
    const Case cases[] = {
        {"version 2", version2, 0},
        {"cut in the second trip", cut, 1},
        {"count beyond the trips", overcounted, 1},
        {"only a version", {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        // Written before the store is built, because the constructor already loads it. The
        // explicit load below is the second one and must not double the trips.
        writeHostFile(data("Trips.bin"), c.bytes);
        TripManager store(services_);
        EXPECT_FALSE(store.loadTrips()) << c.what;
        EXPECT_EQ(store.trips().size(), c.trips) << c.what;
    }
}

TEST_F(TripStore, TripFilesAreFoundOnlyByPlainNames) {
    writeHostFile(data("0123456789abcdef01234567"), {1, 0, 0, 0});
    // Lies one folder above the data folder, exactly where the name with two dots would lead.
    writeHostFile(root_.hostOf("OrvalisContent/secret"), {1});
    EXPECT_FALSE(resolveTripFile(u"0123456789abcdef01234567").isEmpty());
    for (const char16_t* name : {u"..\\secret", u"../secret", u"..", u"", u"*", u"a\\b"}) {
        EXPECT_TRUE(resolveTripFile(name).isEmpty()) << os::testing::toUtf8(name);
    }
    TripRecord hostile = storedTrip(1, 2);
    hostile.streamFileName = u"..\\secret";
    // Nothing is found to delete, which counts as success, and the file outside the folder must
    // remain.
    EXPECT_TRUE(hostile.deleteFiles());
    EXPECT_TRUE(std::filesystem::exists(root_.hostOf("OrvalisContent/secret")));
}

TEST_F(TripStore, ANewTripsCacheLiesBesideItsStream) {
    const TripRecord trip(tripPoint(0x01020304, 16, 32));
    EXPECT_EQ(trip.streamFileName, os::String(u"04030201100000002000000"
                                              u"0"));
    ASSERT_NE(trip.cache(), nullptr);
    EXPECT_EQ(os::Path(trip.cache()->path()).fileName(), os::String(u"040302011000000020000000.gp"));
    EXPECT_EQ(trip.points.size(), 1u);
    EXPECT_EQ(trip.distance, 0u);
    EXPECT_FALSE(trip.visible);

    TripRecord copy = trip;
    // Copies of a record share one cache object rather than each getting their own.
    EXPECT_EQ(copy.cache().get(), trip.cache().get());

    // Without its stream a trip cannot be shown.
    copy.setVisible(true);
    EXPECT_FALSE(copy.visible);
    // Only the presence of the stream file changes between the two calls, so it alone decides
    // whether the trip can be shown.
    writeHostFile(data(os::testing::toUtf8(trip.streamFileName)), {1, 0, 0, 0});
    copy.setVisible(true);
    EXPECT_TRUE(copy.visible);
}

}  // namespace
}  // namespace tracks
