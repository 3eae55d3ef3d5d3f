/*
 * Checks the waypoint store through its public calls, with its file, its sounds, its position and
 * its notices replaced or watched by the test. File contents are put together byte by byte here
 * and compared with, or fed to, the store, so a mistake shared by its reader and writer still
 * shows. The fixture holds a temporary folder and the doubles, and its environment ties them to
 * the stores that makeStore builds. Whatever a test changes in that environment has to be set
 * before makeStore, while the position double can be moved at any time. Reloading through a second
 * store on the same folder shows what really reached the file.
 */
#include "tracks/waypoints/WaypointStore.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/files/File.h"
#include "base/files/SystemName.h"
#include "base/system/Geo.h"
#include "base/testing/TempFolder.h"
#include "proto/cloud/Waypoints.pb.h"

namespace tracks {
namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Hand-built file bytes, independent of the writer -------------------------------------------

void putU32(Bytes& out, std::uint32_t v) {
    // Lowest byte first, by shifts, so the result does not depend on the byte order of the
    // machine: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putF32(Bytes& out, float f) {
    std::uint32_t bits;
    // Copies the bit pattern, not the value: 12.5 is 0x41480000 and goes out as 00 00 48 41.
    std::memcpy(&bits, &f, 4);
    putU32(out, bits);
}
void putText(Bytes& out, const std::u16string& text) {
    // The length counts 16-bit units, not bytes, and no terminator follows: "n" is 01 00 00 00 6E
    // 00, and an empty text is just four zero bytes.
    putU32(out, static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

// The defaults form a valid record that agrees with kMay7, so a test sets just the fields it is
// about. 7 May 2024 is a Tuesday, weekday 2 counted from Sunday as 0, and day 31 + 29 + 31 + 30 +
// 7 = 128 of the year counted from 1.
struct RecordBytes {
    std::uint32_t flags = 0;
    std::int32_t x2 = 0, y2 = 0;  // doubled, as stored
    std::uint32_t second = 30, minute = 20, hour = 10, day = 7, month = 5, year = 2024;
    std::uint32_t weekday = 2, yearDay = 128, millisecond = 125;
    float altitude = 12.5f, proximity = 0;
    // The label byte is shared: the label mode sits in its low two bits, and the bits above carry
    // the type beyond its low byte. So 1 | (1 << 2) with typeLow 18 means label mode 1 and type
    // 256 + 18.
    std::uint8_t typeLow = 18, labelByte = 1, extraByte = 0;
    float depth = 0, temperature = 0;
};

// The 71-byte fixed part, then extra bytes of a longer record.
void putRecord(Bytes& out, const RecordBytes& r, std::uint32_t extra = 0) {
    // The parts must add up to the size given in the header: 12 bytes of flags and position, 36 of
    // time, 4 single bytes, 8 of altitude and proximity, 3 single bytes, 8 of depth and
    // temperature, 71 in all.
    putU32(out, r.flags);
    putU32(out, static_cast<std::uint32_t>(r.x2));
    putU32(out, static_cast<std::uint32_t>(r.y2));
    for (std::uint32_t v :
         {r.second, r.minute, r.hour, r.day, r.month, r.year, r.weekday, r.yearDay, r.millisecond}) {
        putU32(out, v);
    }
    out.insert(out.end(), {0, 1, 0, 0});  // daylight, UTC, reserved
    putF32(out, r.altitude);
    putF32(out, r.proximity);
    out.insert(out.end(), {r.typeLow, r.labelByte, r.extraByte});
    putF32(out, r.depth);
    putF32(out, r.temperature);
    // The filler is not zero on purpose: a reader that failed to skip it would take 0xEEEEEEEE as
    // the length of the name and fail, where zeros could pass as empty texts.
    out.insert(out.end(), extra, 0xEE);
}

// The older 39-byte fixed part: flags, doubled position, OLE date, the tail.
void putOldRecord(Bytes& out, const RecordBytes& r, double oleDate) {
    // Here the sizes are 12 for flags and position, 8 for the date, 8 for altitude and proximity,
    // 3 single bytes and 8 for the measurements, 39 in all. The tail is the same as in the newer
    // record.
    putU32(out, r.flags);
    putU32(out, static_cast<std::uint32_t>(r.x2));
    putU32(out, static_cast<std::uint32_t>(r.y2));
    std::uint64_t bits;
    std::memcpy(&bits, &oleDate, 8);
    // The low half goes first, so that the eight bytes together are the double in little-endian
    // order.
    putU32(out, static_cast<std::uint32_t>(bits));
    putU32(out, static_cast<std::uint32_t>(bits >> 32));
    putF32(out, r.altitude);
    putF32(out, r.proximity);
    out.insert(out.end(), {r.typeLow, r.labelByte, r.extraByte});
    putF32(out, r.depth);
    putF32(out, r.temperature);
}

// The record size and text count let a reader step over parts it does not know, so they must match
// what is appended after the header; the damage cases below break these bytes one at a time.
Bytes header(std::uint8_t recordSize, std::uint8_t textCount) { return {'W', '1', 2, recordSize, textCount}; }

// "CRC2", the payload, the CRC-32 of both.
Bytes framed(const Bytes& payload) {
    Bytes out = {'C', 'R', 'C', '2'};
    out.insert(out.end(), payload.begin(), payload.end());
    // The checksum is worked out before putU32 appends, so it covers the tag and the payload but
    // not itself. Contents altered before this call still get a matching checksum, which lets a
    // test reach the checks that come after it.
    putU32(out, static_cast<std::uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size()))));
    return out;
}

// --- Doubles ------------------------------------------------------------------------------------

class RecordedSounds final : public app::SoundModuleSeam {
public:
    // Enqueued items belong to this double from then on and are kept until the end of the test, so
    // their values can be read at any time before that.
    ~RecordedSounds() override {
        for (app::SoundItem* item : items) delete item;
    }
    void enqueue(app::SoundItem* item, bool force) override {
        items.push_back(item);
        // Sticky: one forced item among many leaves the flag set.
        forced = forced || force;
    }
    std::vector<std::int32_t> proximityTypes() const {
        std::vector<std::int32_t> types;
        for (app::SoundItem* item : items) {
            // Items of another kind are left out. The value of a proximity item is the type of the
            // waypoint that raised it, as the alarm test expects with 45.
            if (auto* p = dynamic_cast<app::ProximitySoundItem*>(item)) types.push_back(p->value);
        }
        return types;
    }
    // The remaining calls of the interface do nothing here; they are present because the class
    // could not be instantiated without them.
    void playRouteOut(const void*) override {}
    void playRouteCalculated(const void*) override {}
    void playViaPoint(const void*) override {}
    void playRouteIncludesVignettes() override {}
    void playRouteEnd(const void*) override {}
    void stop(std::int32_t) override {}
    std::uint32_t remainingMs() override { return 0; }
    void setRouteSoundOwner(const void*) override {}
    void clearRouteSoundOwner() override {}
    void toggleMute() override {}
    void keyClick() override {}

    std::vector<app::SoundItem*> items;
    bool forced = false;
};

// Left as built it stands for a vehicle with neither a known position nor a known speed, so a test
// of the alarm has to set the position first.
class FakePosition final : public WaypointPositionSource {
public:
    os::Point currentPosition() override { return here; }
    bool currentSpeed(float& kmh) override {
        // The value is written even when the answer is false, so the store has to go by the return
        // value and not by the number it gets.
        kmh = speed;
        return hasSpeed;
    }
    os::Point here;
    float speed = 0;
    bool hasSpeed = false;
};

// Building one puts it on the process-wide list, so it hears any store of the test, including the
// additions of its set-up; tests clear the events before the step they check. Names are copied as
// text, so the events stay readable after a waypoint is freed.
class RecordingListener final : public WaypointStoreListener {
public:
    void onWaypointsReloaded() override { events.push_back("reloaded"); }
    void onWaypointAdded(Waypoint* w) override { events.push_back("added " + utf8(w->name)); }
    void onWaypointChanged(Waypoint* w) override { events.push_back("changed " + utf8(w->name)); }
    static std::string utf8(const os::String& s) {
        std::string out;
        // Keeps the low byte of each unit, which is enough for the plain ASCII names that the
        // listener tests use.
        for (std::uint32_t i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s.c_str()[i]));
        return out;
    }
    std::vector<std::string> events;
};

// Passes the length along, so the copy does not depend on a terminator and failures print as
// ordinary strings.
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// A store over a fresh folder, its error boxes recorded.
class WaypointStoreTest : public ::testing::Test {
protected:
    // The move, redraw and other members not set here keep their defaults, so files are really
    // renamed in the temporary folder. The callbacks hold this fixture by pointer; the stores are
    // locals of the tests and are gone before it.
    WaypointStoreTest() {
        environment.folder = os::Path(os::fromSystemName(folder.path().c_str()));
        environment.position = &position;
        environment.sound = &sounds;
        environment.showError = [this](const os::String& text) { errors.push_back(u16(text)); };
        environment.changed = [this] { ++changedNotices; };
    }

    // The store takes the environment by value. Assigning a member of it later affects the next
    // store built, not those that exist.
    std::unique_ptr<WaypointStore> makeStore() { return std::make_unique<WaypointStore>(environment); }

    std::string host(const std::string& name) const { return folder.hostOf(name); }
    void writeHost(const std::string& name, const Bytes& bytes) const {
        // Binary mode keeps bytes such as 0A unchanged, and opening truncates, so a loop can write
        // the same name again without leftovers of a longer file.
        std::ofstream out(host(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes readHost(const std::string& name) const {
        std::ifstream in(host(name), std::ios::binary);
        // A missing file gives an empty vector, the same as an empty file; hostExists tells the
        // two apart.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool hostExists(const std::string& name) const { return std::ifstream(host(name)).good(); }
    std::u16string damageMessage(const char16_t* file) const {
        // The text must match the store's message exactly, including the path in resolved form,
        // since whole strings are compared.
        return u16(os::String::format(u"File %ls (with waypoints) is damaged.",
                                      environment.folder.join(os::String(file)).resolveAlias()));
    }

    // Walks the raw list from the newest on, so removed waypoints show up as well until the store
    // is cleared.
    static std::vector<std::u16string> names(const WaypointStore& store) {
        std::vector<std::u16string> out;
        for (Waypoint* w = store.head(); w; w = w->next) out.push_back(u16(w->name));
        return out;
    }

    // Declared first and so destroyed last: the folder outlives the doubles and the environment
    // that refer to it.
    os::testing::TempFolder folder{"wpts"};
    FakePosition position;
    RecordedSounds sounds;
    WaypointStoreEnvironment environment;
    std::vector<std::u16string> errors;
    int changedNotices = 0;
};

// The same moment as the time defaults of RecordBytes, in UTC. A test that changes one of the two
// has to change the other.
const os::DateTime kMay7 = os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 125, true);

// --- The file -----------------------------------------------------------------------------------

TEST_F(WaypointStoreTest, SavedFileHasTheExactBytes) {
    auto store = makeStore();
    const os::String name(u"Caf\u00e9");
    const os::String description(u"by the river");
    Waypoint* w =
        store->create(os::Point{0x01020304, -0x00102030}, kMay7, 12.5f, true, &name, &description, true);
    w->proximity = 100;
    w->extraByte = 7;
    w->notes = os::String(u"n");
    ASSERT_TRUE(store->save());

    RecordBytes r;
    // The file holds positions doubled: 0x01020304 becomes 0x02040608, and -0x00102030 becomes
    // -0x00204060. The uneven digits would also show swapped bytes or swapped axes.
    r.x2 = 0x02040608;
    r.y2 = -0x00204060;
    r.proximity = 100;
    r.extraByte = 7;
    Bytes payload = header(71, 4);
    putRecord(payload, r);
    // The order of the four texts is fixed: name, description, notes, extra text. The last was
    // never set and still takes its four length bytes; the accented letter is one unit, E9 00.
    putText(payload, u"Caf\u00e9");
    putText(payload, u"by the river");
    putText(payload, u"n");
    putText(payload, u"");
    EXPECT_EQ(readHost("DataWpts.02.bin"), framed(payload));
    // Saving goes through a temporary file and sets the previous one aside; neither name may
    // remain after a success.
    EXPECT_FALSE(hostExists("DataWpts.tmp"));
    EXPECT_FALSE(hostExists("DataWpts.02.bin.tmp"));
}

TEST_F(WaypointStoreTest, LoadsRecordsOfEveryLayoutInFileOrder) {
    struct Case {
        const char* what;
        std::uint8_t recordSize;
        std::uint8_t textCount;
    };
    // The size and count are the header's values. Size 75 means 4 unknown bytes after the fixed
    // 71, to be skipped before the texts; texts beyond the fourth are read over, and with three
    // the extra text stays empty.
    const Case cases[] = {{"as written", 71, 4},
                          {"four extra bytes", 75, 4},
                          {"six texts", 71, 6},
                          {"three texts", 71, 3},
                          {"longer and more texts", 80, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes payload = header(c.recordSize, c.textCount);
        const std::u16string texts[6] = {u"first", u"d", u"n", u"x", u"fifth", u"sixth"};
        RecordBytes r;
        r.x2 = 2000;
        r.y2 = -3001;  // odd: halved with the sign kept
        r.typeLow = 0x12;
        r.labelByte = 0x02 | (0 << 2);
        r.depth = 4.5f;
        r.flags = Waypoint::kHasDepth | Waypoint::kProximityGiven;
        r.weekday = 6;  // wrong on purpose: rebuilt from the date
        putRecord(payload, r, c.recordSize - 71u);
        for (int i = 0; i < c.textCount; ++i) putText(payload, texts[i]);
        // The second record is there to catch wrong steps: if the reader skipped too few or too
        // many bytes or texts in the first, this one would not come out as "second". Type 222 is
        // also the neighbour of the refused 223.
        RecordBytes second;
        second.typeLow = 222;
        putRecord(payload, second, c.recordSize - 71u);
        for (int i = 0; i < c.textCount; ++i) putText(payload, i == 0 ? u"second" : u"");
        writeHost("DataWpts.02.bin", framed(payload));

        auto store = makeStore();
        // Starts with some text to show that a successful load empties the message.
        os::String message(u"untouched");
        ASSERT_TRUE(store->load(message));
        EXPECT_EQ(message.length(), 0u);
        // Loaded records keep the order of the file, unlike created ones, which go in front.
        // Otherwise each save and load would turn the list round.
        EXPECT_EQ(names(*store), (std::vector<std::u16string>{u"first", u"second"}));
        const Waypoint& w = *store->head();
        EXPECT_EQ(w.position.x, 1000);
        // Half of -3001 is -1500.5, which goes down to -1501; plain integer division would give
        // -1500.
        EXPECT_EQ(w.position.y, -1501);
        EXPECT_EQ(w.type(), 18);
        EXPECT_EQ(w.labelMode(), 2);
        EXPECT_EQ(w.flags, Waypoint::kHasDepth | Waypoint::kProximityGiven);
        EXPECT_EQ(w.depth, 4.5f);
        EXPECT_EQ(w.altitude, 12.5f);
        EXPECT_EQ(os::DateTime::compare(w.time, kMay7), 0);
        EXPECT_EQ(w.time.dayOfWeek, kMay7.dayOfWeek);
        EXPECT_TRUE(w.time.utc);
        EXPECT_EQ(u16(w.description), c.textCount >= 2 ? u"d" : u"");
        EXPECT_EQ(u16(w.extraText), c.textCount >= 4 ? u"x" : u"");
        EXPECT_EQ(store->head()->next->type(), Waypoint::kWorkType);
        EXPECT_TRUE(errors.empty());
    }
}

// Two kinds of damage are told apart by the kept names. A fault met at the second record leaves
// the first one in the list, while a wrong checksum or header is found before a record is taken,
// so the list stays empty.
TEST_F(WaypointStoreTest, DamagedFilesKeepWhatWasReadBeforeTheDamage) {
    RecordBytes good;
    RecordBytes bad;
    bad.typeLow = 223;
    Bytes oneGood = header(71, 4);
    putRecord(oneGood, good);
    for (const char16_t* t : {u"kept", u"", u"", u""}) putText(oneGood, t);

    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::u16string> kept;
    };
    std::vector<Case> cases;
    {
        Bytes p = oneGood;
        putRecord(p, bad);
        for (int i = 0; i < 4; ++i) putText(p, u"bad");
        cases.push_back({"type 223", framed(p), {u"kept"}});
    }
    {
        Bytes p = oneGood;
        RecordBytes high;
        high.labelByte = 1 | (1 << 2);  // type 256 + 18
        putRecord(p, high);
        cases.push_back({"a type over 255", framed(p), {u"kept"}});
    }
    {
        Bytes p = oneGood;
        putRecord(p, good);
        // Takes 10 of the 71 fixed bytes away before framing, so the checksum still fits and the
        // length check itself must notice.
        p.resize(p.size() - 10);
        cases.push_back({"a record cut short", framed(p), {u"kept"}});
    }
    {
        Bytes p = oneGood;
        putRecord(p, good);
        // This many units are 0xFFFFFFFE bytes, which does not fit a signed 32-bit number, so a
        // length check that doubles the count in that type would go wrong. One unit follows, so
        // the text is not simply missing.
        putU32(p, 0x7FFFFFFF);  // a name longer than the file
        p.insert(p.end(), {'a', 0});
        cases.push_back({"a text past the end", framed(p), {u"kept"}});
    }
    {
        Bytes f = framed(oneGood);
        // Changed after framing, so the checksum no longer fits. Byte 12 is behind the 4 of the
        // tag and the 5 of the header, in the flags of the first record, where the record itself
        // would still parse.
        f[12] ^= 0x40;
        cases.push_back({"a wrong CRC", f, {}});
    }
    {
        Bytes p = oneGood;
        p[1] = '2';
        cases.push_back({"wrong magic", framed(p), {}});
    }
    {
        Bytes p = oneGood;
        // One less than the 71 bytes that this file's records need at least.
        p[3] = 70;
        cases.push_back({"records shorter than the fixed part", framed(p), {}});
    }
    {
        Bytes p = oneGood;
        p[2] = 200;
        cases.push_back({"a header past the end", framed(p), {}});
    }
    // Not even room for a tag and a checksum, which take eight bytes, so the size has to be
    // checked before either is read.
    cases.push_back({"four bytes", {'W', '1', 2, 71}, {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        writeHost("DataWpts.02.bin", c.file);
        auto store = makeStore();
        store->loadAtStartup();
        // The flag tells that the start-up load was tried, not that it succeeded; a damaged file
        // sets it too.
        EXPECT_TRUE(store->isLoaded());
        EXPECT_EQ(errors, std::vector<std::u16string>{damageMessage(u"DataWpts.02.bin")});
        EXPECT_EQ(names(*store), c.kept);
        // Nothing was written over the damaged file.
        EXPECT_EQ(readHost("DataWpts.02.bin"), c.file);
    }
}

TEST_F(WaypointStoreTest, TimeFieldsOutsideTheCalendarGiveNoDate) {
    struct Case {
        const char* what;
        std::uint32_t month, day, hour;
        std::int32_t year;  // 0: no date
    };
    // An impossible date does not make the file damaged: the load succeeds and the time alone is
    // cleared. The last month is the lowest signed 32-bit number, from which not even 1 can be
    // taken without overflow, so the range check has to come before arithmetic on it.
    const Case cases[] = {{"a date", 12, 31, 23, 2023}, {"cleared", 0, 0, 0, 0},
                          {"month 13", 13, 1, 0, 0},    {"day 0", 5, 0, 0, 0},
                          {"hour 24", 5, 7, 24, 0},     {"month -2^31", 0x80000000u, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes payload = header(71, 4);
        RecordBytes r;
        r.month = c.month;
        r.day = c.day;
        r.hour = c.hour;
        // The bad months, days and hours come with the good year 2023. Reading back year 0
        // therefore shows that the whole date was dropped, not just the bad field.
        r.year = c.year == 0 && c.month == 0 ? 0 : 2023;
        putRecord(payload, r);
        for (int i = 0; i < 4; ++i) putText(payload, u"");
        writeHost("DataWpts.02.bin", framed(payload));
        auto store = makeStore();
        os::String message;
        ASSERT_TRUE(store->load(message));
        EXPECT_EQ(store->head()->time.year, c.year);
        EXPECT_EQ(store->head()->time.isValid(), c.year != 0);
    }
}

TEST_F(WaypointStoreTest, NoFileGivesAnEmptyStoreAndNoMessage) {
    auto store = makeStore();
    os::String message(u"untouched");
    EXPECT_FALSE(store->load(message));
    EXPECT_EQ(message.length(), 0u);
    EXPECT_FALSE(store->isLoaded());  // only the start-up load sets it
    // A missing file is the normal first start: the empty message keeps the error box closed, and
    // the flag is set all the same.
    store->loadAtStartup();
    EXPECT_TRUE(store->isLoaded());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(store->head(), nullptr);
}

TEST_F(WaypointStoreTest, OlderFileIsReadAndRewrittenAtOnce) {
    // Three bytes more than the older fixed part, filled with 1, 2, 3 below, so skipping unknown
    // bytes is checked for this layout too.
    Bytes payload = header(39 + 3, 4);
    RecordBytes r;
    r.x2 = -(1 << 30);
    r.y2 = 600;
    r.proximity = 250;
    r.typeLow = 5;
    // 2024-05-07 12:00 as an OLE date.
    putOldRecord(payload, r, 45419.5);
    payload.insert(payload.end(), {1, 2, 3});
    for (const char16_t* t : {u"Old", u"desc", u"", u"extra"}) putText(payload, t);
    writeHost("DataWpts.bin", framed(payload));

    // Has to exist before the load, since notices are not kept for listeners that join later.
    RecordingListener listener;
    auto store = makeStore();
    os::String message;
    ASSERT_TRUE(store->load(message));
    ASSERT_NE(store->head(), nullptr);
    const Waypoint& w = *store->head();
    EXPECT_EQ(w.position.x, -(1 << 29));
    EXPECT_EQ(w.position.y, 300);
    EXPECT_EQ(w.type(), 5);
    EXPECT_EQ(w.proximity, 250);
    EXPECT_EQ(w.time.year, 2024);
    EXPECT_EQ(w.time.month, 5);
    EXPECT_EQ(w.time.day, 7);
    EXPECT_EQ(w.time.hour, 12);
    EXPECT_EQ(u16(w.extraText), u"extra");
    // The record is announced first, then the whole list once. Together with the single change
    // notice this is what commit gives, so the rewrite also reaches the cloud synchronisation.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"added Old", "reloaded"}));
    EXPECT_EQ(changedNotices, 1);

    // The current file now holds the same record, the older file stays.
    EXPECT_EQ(readHost("DataWpts.bin"), framed(payload));
    ASSERT_TRUE(hostExists("DataWpts.02.bin"));
    auto again = makeStore();
    ASSERT_TRUE(again->load(message));
    EXPECT_EQ(again->head()->position.x, -(1 << 29));
    EXPECT_EQ(u16(again->head()->description), u"desc");
    EXPECT_EQ(changedNotices, 1);  // the current file is not rewritten
}

TEST_F(WaypointStoreTest, PositionsAndMeasurementsSurviveSaveAndLoad) {
    struct Case {
        os::Point position;
        bool hasAltitude;
    };
    const Case cases[] = {
        {{-(1 << 30), -(1 << 29)}, true},     // -180 degrees, -90 degrees
        {{(1 << 30) - 1, (1 << 29)}, false},  // just under 180, 90 degrees
        {{-1, 1}, true},
    };
    auto store = makeStore();
    int n = 0;
    for (const Case& c : cases) {
        const os::String name = os::String::format(u"P%d", n++);
        // The altitude is passed even where it is marked as not given, and must come back
        // unchanged with the mark still clear. Values such as -3.25 and -7.5 are exact in binary,
        // so they can be compared for equality.
        Waypoint* w = store->create(c.position, kMay7, -3.25f, c.hasAltitude, &name, nullptr, true);
        w->flags |= Waypoint::kHasTemperature | Waypoint::kProximityGiven;
        w->temperature = -7.5f;
    }
    const os::String removed(u"gone");
    // Marked after it is in the list, so it stands at the head when the file is written and has to
    // be passed over by both the record writer and the numbering.
    store->create({5, 5}, kMay7, 0, true, &removed, nullptr, true)->markRemoved();
    ASSERT_TRUE(store->save());

    auto again = makeStore();
    os::String message;
    ASSERT_TRUE(again->load(message));
    EXPECT_EQ(names(*again), (std::vector<std::u16string>{u"P2", u"P1", u"P0"}));
    const Waypoint* w = again->head();
    // The list starts with the newest waypoint, so the case index runs down from 2 while the
    // pointer moves on.
    for (int i = 2; i >= 0; --i, w = w->next) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->position, cases[i].position);
        EXPECT_EQ(w->hasAltitude(), cases[i].hasAltitude);
        EXPECT_EQ(w->altitude, -3.25f);
        EXPECT_EQ(w->temperature, -7.5f);
        EXPECT_NE(w->flags & Waypoint::kProximityGiven, 0u);
        EXPECT_EQ(os::DateTime::compare(w->time, kMay7), 0);
    }
    // Removed waypoints are not counted in the file's numbering.
    int expected = 0;
    // Walks the store that saved, not the reloaded one: saving numbers its records, here P2 as 0,
    // P1 as 1 and P0 as 2.
    for (Waypoint* p = store->head(); p; p = p->next) {
        if (!p->isRemoved()) {
            EXPECT_EQ(p->fileIndex, expected++);
        }
    }
}

TEST_F(WaypointStoreTest, FailedRenameRestoresThePreviousFile) {
    auto store = makeStore();
    const os::String first(u"first");
    store->create({10, 10}, kMay7, 0, true, &first, nullptr, true);
    ASSERT_TRUE(store->save());
    const Bytes before = readHost("DataWpts.02.bin");

    const os::Path temporary = environment.folder.join(os::String(u"DataWpts.tmp"));
    const os::Path target = environment.folder.join(os::String(u"DataWpts.02.bin"));
    // Refuses just the rename of the finished temporary file. The other moves are carried out, so
    // the previous file can be set aside and brought back, which is the path under test.
    environment.move = [&](const os::Path& from, const os::Path& to) {
        if (from.text().equals(temporary.text())) return false;
        return os::File::move(from, to, nullptr, nullptr);
    };
    // Built after the move was replaced, so it uses the refusing one; the first store keeps the
    // real one. It loads "first" from the file and adds "second" in memory.
    auto failing = makeStore();
    os::String message;
    ASSERT_TRUE(failing->load(message));
    const os::String second(u"second");
    failing->create({20, 20}, kMay7, 0, true, &second, nullptr, true);
    EXPECT_FALSE(failing->save());

    EXPECT_EQ(errors, std::vector<std::u16string>{
                          u16(os::String::format(u"Can't rename file '%ls' to '%ls'",
                                                 temporary.resolveAlias(), target.resolveAlias()))});
    EXPECT_EQ(readHost("DataWpts.02.bin"), before);
    EXPECT_FALSE(hostExists("DataWpts.tmp"));
    EXPECT_FALSE(hostExists("DataWpts.02.bin.tmp"));
    // A failed save does not touch the list, so the new waypoint is still there for a later
    // attempt.
    EXPECT_EQ(names(*failing), (std::vector<std::u16string>{u"second", u"first"}));
}

TEST_F(WaypointStoreTest, UnwritableFolderFailsTheSaveAndSaysWhy) {
    environment.folder = environment.folder.join(os::String(u"missing"));
    auto store = makeStore();
    store->create({1, 1}, kMay7, 0, true, nullptr, nullptr, true);
    EXPECT_FALSE(store->save());
    ASSERT_EQ(errors.size(), 1u);
    // The text comes from the failure itself and may differ between systems, so it is just
    // required to say something.
    EXPECT_FALSE(errors[0].empty());
    EXPECT_NE(store->head(), nullptr);
}

// --- Names, Home and Work, removal -----------------------------------------------------------------

TEST_F(WaypointStoreTest, NamesAreMadeUnique) {
    auto store = makeStore();
    Waypoint* a = store->create({1, 1}, kMay7, 0, true, nullptr, nullptr, true);
    Waypoint* b = store->create({2, 2}, kMay7, 0, true, nullptr, nullptr, true);
    EXPECT_EQ(u16(a->name), u"001");
    EXPECT_EQ(u16(b->name), u"002");
    // A removed waypoint no longer holds its name, so the lowest free number is 001 again and not
    // 003.
    a->markRemoved();
    EXPECT_EQ(u16(store->create({3, 3}, kMay7, 0, true, nullptr, nullptr, true)->name), u"001");

    const os::String shop(u"Shop");
    Waypoint* s = store->create({4, 4}, kMay7, 0, true, &shop, nullptr, true);
    // makeUniqueName changes the text in place, so it is set back to "Shop" before each question.
    // With "Shop" and "Shop (1)" both taken the next answer is "Shop (2)", counted from the plain
    // name.
    os::String asked = shop;
    store->makeUniqueName(asked);
    EXPECT_EQ(u16(asked), u"Shop (1)");
    const os::String shop1(u"Shop (1)");
    store->create({5, 5}, kMay7, 0, true, &shop1, nullptr, true);
    asked = shop;
    store->makeUniqueName(asked);
    EXPECT_EQ(u16(asked), u"Shop (2)");
    // A removed Shop is not in use; a given name is taken as it is.
    s->markRemoved();
    asked = shop;
    store->makeUniqueName(asked);
    EXPECT_EQ(u16(asked), u"Shop");
    const os::String empty;
    // An empty name is not the same as none: a null pointer asks for a number, an empty text is
    // kept as given. With add clear the record stays outside the list and belongs to the caller,
    // hence the unique_ptr.
    std::unique_ptr<Waypoint> unnamed(store->create({6, 6}, kMay7, 0, true, &empty, nullptr, false));
    EXPECT_EQ(unnamed->name.length(), 0u);
    EXPECT_EQ(unnamed->next, nullptr);
}

TEST_F(WaypointStoreTest, HomeAndWorkAreStoredUntranslatedWithTheirTypes) {
    struct Case {
        const char16_t* given;
        const char16_t* stored;
        std::int32_t type;
    };
    // The whole name has to match, in either case of letters, and is then stored in the one fixed
    // spelling. "Homework" and "Work " with its trailing space stay ordinary waypoints of type 18.
    const Case cases[] = {{u"home", u"Home", 221},
                          {u"WORK", u"Work", 222},
                          {u"Homework", u"Homework", 18},
                          {u"Work ", u"Work ", 18}};
    auto store = makeStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given, c.given + std::char_traits<char16_t>::length(c.given)));
        const os::String name(c.given);
        std::unique_ptr<Waypoint> w(store->createWaypoint({1, 2}, kMay7, 0, false, &name, nullptr));
        EXPECT_EQ(u16(w->name), c.stored);
        EXPECT_EQ(w->type(), c.type);
        EXPECT_EQ(w->labelMode(), 1);
        EXPECT_FALSE(w->hasAltitude());
        EXPECT_EQ(u16(w->displayName()), c.stored);
    }
}

TEST_F(WaypointStoreTest, RemovedTwinIsRevivedWithoutAnAddedNotice) {
    auto store = makeStore();
    RecordingListener listener;
    const os::String shop(u"Shop");
    Waypoint* original = store->create({7, 8}, kMay7, 0, true, &shop, nullptr, true);
    original->markRemoved();
    listener.events.clear();

    Waypoint* again = store->createWaypoint({7, 8}, kMay7, 0, true, &shop, nullptr);
    again->description = os::String(u"new");
    // The new record is freed by the merge, so the pointer passed in must not be used afterwards;
    // the returned one is the original, with its address unchanged for those who hold it.
    EXPECT_EQ(store->addOrMerge(again), original);
    EXPECT_FALSE(original->isRemoved());
    EXPECT_EQ(u16(original->description), u"new");
    // A revived twin gives no added notice, so whoever shows the list learns of it through the
    // reload notice of a commit.
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(original->next, nullptr);

    // Another type or another case of the name is not a twin.
    Waypoint* other = store->createWaypoint({7, 8}, kMay7, 0, true, &shop, nullptr);
    other->setType(3);
    EXPECT_NE(store->addOrMerge(other), original);
    const os::String lower(u"shop");
    EXPECT_NE(store->create({7, 8}, kMay7, 0, true, &lower, nullptr, true), original);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"added Shop", "added shop"}));
}

TEST_F(WaypointStoreTest, AddAllMergesInOrderAndFreesRemovedRecords) {
    auto store = makeStore();
    RecordingListener listener;
    const os::String a(u"A"), b(u"B"), c(u"C");
    Waypoint* local = store->create({1, 1}, kMay7, 0, true, &a, nullptr, true);
    listener.events.clear();
    // One of each kind: a twin of the local A, a new one, and one marked removed below, which must
    // be freed without entering the list.
    std::vector<Waypoint*> batch = {store->createWaypoint({1, 1}, kMay7, 0, true, &a, nullptr),
                                    store->createWaypoint({2, 2}, kMay7, 0, true, &b, nullptr),
                                    store->createWaypoint({3, 3}, kMay7, 0, true, &c, nullptr)};
    // Altitude plays no part in equality, so the record is still a twin, and the local one takes
    // over the 99.
    batch[0]->altitude = 99;
    batch[2]->markRemoved();
    store->addAll(batch);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(names(*store), (std::vector<std::u16string>{u"B", u"A"}));
    EXPECT_EQ(local->altitude, 99);
    EXPECT_EQ(listener.events, std::vector<std::string>{"added B"});
}

TEST_F(WaypointStoreTest, ListenersHearInRegistrationOrderUntilDestroyed) {
    auto store = makeStore();
    std::vector<std::string> order;
    // The base class registers each object as it is built, so building first before second fixes
    // the order in which they are told.
    struct Named final : WaypointStoreListener {
        Named(std::vector<std::string>& order, std::string name) : order(order), name(std::move(name)) {}
        void onWaypointsReloaded() override { order.push_back(name); }
        std::vector<std::string>& order;
        std::string name;
    };
    auto first = std::make_unique<Named>(order, "first");
    Named second(order, "second");
    store->commit();
    // Destroying the earlier one must take out just its own entry, leaving the later listener in
    // place.
    first.reset();
    store->notifyReloaded();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "second"}));
    EXPECT_EQ(changedNotices, 1);
    EXPECT_TRUE(hostExists("DataWpts.02.bin"));
}

TEST_F(WaypointStoreTest, ClearFreesEverythingAndForgetsTheLoadedFlag) {
    auto store = makeStore();
    store->loadAtStartup();
    // A position of 0,0 would count as unknown, so the point has to be another one for the near
    // list to be filled.
    position.here = {100000, 100000};
    Waypoint* w = store->create({100000, 100000}, kMay7, 0, true, nullptr, nullptr, true);
    w->proximity = 50;
    store->rebuildNearList();
    ASSERT_EQ(store->nearHead(), w);
    store->clear();
    EXPECT_FALSE(store->isLoaded());
    EXPECT_EQ(store->head(), nullptr);
    EXPECT_EQ(store->nearHead(), nullptr);
}

// --- Proximity ----------------------------------------------------------------------------------

// A point the given metres north of base, by the store's own measure.
os::Point northOf(const os::Point& base, float metres) {
    // Metres per map unit, averaged over a million units to keep rounding small. Using the same
    // distance function as the store lets the tests work a metre or less from a limit.
    const float perUnit = os::geo::distance(base, os::Point{base.x, base.y + 1000000}) / 1000000.0f;
    // Adding 0.5 before the cut rounds to the nearest unit for distances of zero and above, which
    // is what the tests pass.
    return os::Point{base.x, base.y + static_cast<std::int32_t>(metres / perUnit + 0.5f)};
}

TEST_F(WaypointStoreTest, AlarmSoundsOnceUntilTheVehicleWasFarEnoughAway) {
    auto store = makeStore();
    const os::Point at{300000000, 250000000};
    const os::String name(u"Gate");
    Waypoint* w = store->create(at, kMay7, 0, true, &name, nullptr, true);
    w->setType(45);
    w->proximity = 100;
    const os::String tiny(u"Tiny");
    // At the step with 0 metres the vehicle is 0.2 m from this one, inside its 0.5 m, yet the
    // count stays at 1: so small a proximity raises no alarm.
    store->create(northOf(at, 0.2f), kMay7, 0, true, &tiny, nullptr, true)->proximity = 0.5f;

    struct Step {
        float metres;
        std::size_t sounds;
        bool latched;
    };
    // With 100 m the alarm is armed again beyond 1.2 * 100 = 120 m. At 99 it sounds and latches;
    // 110 and 119 are outside 100 but within 120, so coming back to 98 stays silent; 121 clears
    // the latch and the next 99 sounds again.
    const Step steps[] = {{150, 0, false}, {99, 1, true}, {10, 1, true},   {0, 1, true},  {110, 1, true},
                          {119, 1, true},  {98, 1, true}, {121, 1, false}, {99, 2, true}, {500, 2, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.metres);
        position.here = northOf(at, s.metres);
        store->checkProximity();
        EXPECT_EQ(sounds.proximityTypes().size(), s.sounds);
        EXPECT_EQ((w->flags & Waypoint::kProximityGiven) != 0, s.latched);
    }
    EXPECT_EQ(sounds.proximityTypes(), (std::vector<std::int32_t>{45, 45}));
    EXPECT_FALSE(sounds.forced);

    // The latch is part of what is saved.
    position.here = northOf(at, 20);
    store->checkProximity();
    ASSERT_TRUE(store->save());
    auto again = makeStore();
    os::String message;
    ASSERT_TRUE(again->load(message));
    // The newest waypoint, Tiny, heads the reloaded list, so Gate is the second. Saving the latch
    // keeps a restart near the waypoint from sounding the alarm again.
    EXPECT_NE(again->head()->next->flags & Waypoint::kProximityGiven, 0u);
}

TEST_F(WaypointStoreTest, NearListReachesWhatTheVehicleCoversInAMinute) {
    const os::Point here{300000000, 250000000};
    struct Case {
        const char* what;
        bool hasSpeed;
        float speed;
        float metres;  // of the waypoint, whose proximity is 100 m
        bool near;
    };
    // Unknown speed: 60 km/h, 1000 m; slower than 5 km/h counts as 5 (83.3 m).
    const Case cases[] = {{"unknown speed, inside", false, 0, 1090, true},
                          {"unknown speed, outside", false, 0, 1110, false},
                          {"standing, inside", true, 0, 180, true},
                          {"standing, outside", true, 0, 186, false},
                          {"120 km/h", true, 120, 2090, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = makeStore();
        position.hasSpeed = c.hasSpeed;
        position.speed = c.speed;
        position.here = here;
        Waypoint* w = store->create(northOf(here, c.metres), kMay7, 0, true, nullptr, nullptr, true);
        w->proximity = 100;
        store->rebuildNearList();
        EXPECT_EQ(store->nearHead() == w, c.near);
        // Resetting empties the list at once; the next check with a position builds it again and
        // has to come to the same answer.
        store->resetProximity();
        EXPECT_EQ(store->nearHead(), nullptr);
        store->checkProximity();
        EXPECT_EQ(store->nearHead() == w, c.near);
    }
}

TEST_F(WaypointStoreTest, NoPositionLeavesTheAlarmAlone) {
    auto store = makeStore();
    // Placed at 0,0 on purpose: measured against the unknown position the distance would be zero,
    // so the alarm would sound if that value were taken for a real place.
    Waypoint* w = store->create({0, 0}, kMay7, 0, true, nullptr, nullptr, true);
    w->proximity = 100;
    store->checkProximity();
    EXPECT_EQ(store->nearHead(), nullptr);
    EXPECT_TRUE(sounds.items.empty());
    EXPECT_EQ(w->flags & Waypoint::kProximityGiven, 0u);
}

// --- Cloud --------------------------------------------------------------------------------------

TEST_F(WaypointStoreTest, CloudReplacementKeepsTwinsRemovesTheRestAndAddsNewOnes) {
    auto store = makeStore();
    RecordingListener listener;
    const os::String kept(u"Kept"), dropped(u"Dropped"), fresh(u"Fresh");
    Waypoint* keptLocal = store->create({10, 10}, kMay7, 0, true, &kept, nullptr, true);
    Waypoint* droppedLocal = store->create({20, 20}, kMay7, 0, true, &dropped, nullptr, true);
    listener.events.clear();

    proto::cloud::Waypoints cloud;
    // Equal to the local Kept in position, time, name and type, so it is matched as its twin,
    // while the different description shows that the received values are taken over. It is used
    // just to fill the message and stays owned by the test.
    std::unique_ptr<Waypoint> k(store->createWaypoint({10, 10}, kMay7, 0, true, &kept, nullptr));
    k->description = os::String(u"from the cloud");
    k->toProto(*cloud.add_waypoints());
    std::unique_ptr<Waypoint> f(store->createWaypoint({30, 30}, kMay7, 0, true, &fresh, nullptr));
    f->toProto(*cloud.add_waypoints());

    store->replaceFromCloud(cloud.waypoints());
    // Dropped is marked and not unlinked, so pointers to it stay valid; the name still appears
    // here but not in the export or the file.
    EXPECT_EQ(names(*store), (std::vector<std::u16string>{u"Fresh", u"Dropped", u"Kept"}));
    EXPECT_FALSE(keptLocal->isRemoved());
    EXPECT_EQ(u16(keptLocal->description), u"from the cloud");
    EXPECT_TRUE(droppedLocal->isRemoved());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"added Fresh", "reloaded"}));
    // The change came from the cloud, so it is not reported back there; a notice here could start
    // another synchronisation.
    EXPECT_EQ(changedNotices, 0);

    proto::cloud::Waypoints out;
    store->exportToCloud(out);
    ASSERT_EQ(out.waypoints_size(), 2);
    EXPECT_EQ(u16(out.waypoints(0).name()), u"Fresh");
    EXPECT_EQ(u16(out.waypoints(1).name()), u"Kept");

    // No save was called in this test, so finding both names in a second store shows that the
    // replacement writes the file itself.
    auto again = makeStore();
    os::String message;
    ASSERT_TRUE(again->load(message));
    EXPECT_EQ(names(*again), (std::vector<std::u16string>{u"Fresh", u"Kept"}));
}

}  // namespace
}  // namespace tracks
