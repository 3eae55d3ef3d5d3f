/*
 * Compares the file RouteDemoFile writes, byte for byte, with records built by a separate helper,
 * then feeds it damaged, shortened, empty and missing files. The fixture gives each test its own
 * temporary device root, so a file can be inspected or replaced from outside between calls.
 * Replacing works because flushPending closes the writer and a reader is opened only at the first
 * readRecord. The last test follows a write failure from append through flushPending to reset.
 */
#include "gps/demo/RouteDemoFile.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"

namespace gps {
namespace {

// Map units per metre along the equator.
constexpr double kRdFileUnitsPerMetre = 2147483648.0 / 360.0 / 111319.49;

void rdFilePut32(std::string& out, std::uint32_t value) {
    // Masked to one byte and pushed lowest first. Sharing no code with the encoder, it would show
    // up a mistake in the byte order there.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One record as the layout gives it, written independently of the encoder.
std::string rdFileRecord(std::int32_t x, std::int32_t y, std::uint32_t value, std::uint8_t speed, bool sharp,
                         bool slow, bool silent, float length, float bearing) {
    std::string out;
    rdFilePut32(out, static_cast<std::uint32_t>(x));
    rdFilePut32(out, static_cast<std::uint32_t>(y));
    rdFilePut32(out, value);
    out.push_back(static_cast<char>(speed));
    out.push_back(sharp ? 1 : 0);
    out.push_back(slow ? 1 : 0);
    out.push_back(silent ? 1 : 0);
    rdFilePut32(out, std::bit_cast<std::uint32_t>(length));
    rdFilePut32(out, std::bit_cast<std::uint32_t>(bearing));
    return out;
}

class RouteDemoFileTest : public ::testing::Test {
protected:
    // Declared before the file object, so the temporary root is in place when that is built and
    // still there when its streams close.
    os::testing::TempDeviceRoot root;
    RouteDemoFile file{os::Path(u"\\RouteDemo.bin")};
};

TEST_F(RouteDemoFileTest, ARouteIsWrittenByteForByteAndReadBack) {
    // East 100 m, then north 150 m, then back west: a sharp right turn at
    // the second point and a sharp left one at the third.
    const os::Point a{1000, 2000};
    // About 53.6 units make a metre, so 100 m are 5359 units and the 150 m of the next leg 8038.
    const os::Point b{a.x + static_cast<std::int32_t>(std::lround(100 * kRdFileUnitsPerMetre)), a.y};
    const os::Point c{b.x, b.y + static_cast<std::int32_t>(std::lround(150 * kRdFileUnitsPerMetre))};
    const os::Point d{a.x, c.y};
    // The values are position, value word, speed, turn angle, slow point and no signal, in that
    // order.
    file.append({a, 0xDEADBEEF, 50, 0, false, false});
    file.append({b, 7, 3, -90, true, false});
    file.append({c, 0x80000000u, 300, 90, false, true});
    file.append({d, 0, 29, 29, true, true});
    // The last point waits for its successor, or for the flush.
    EXPECT_LT(root.existsOnHost("RouteDemo.bin") ? root.readFile("RouteDemo.bin").size() : 0u,
              4 * kRouteDemoRecordSize);
    // Writes the fourth record, which has no successor, and closes the writer so that the host
    // sees all 96 bytes.
    file.flushPending();
    EXPECT_EQ(file.count(), 4u);

    const float ab = os::geo::distance(a, b);
    const float bc = os::geo::distance(b, c);
    const float cd = os::geo::distance(c, d);
    // Half a metre of tolerance, since the points are rounded to whole units and the scale above
    // is a rounded figure. The file itself is compared with the exact results of the same geo
    // functions.
    EXPECT_NEAR(ab, 100.0f, 0.5f);
    EXPECT_NEAR(bc, 150.0f, 0.5f);
    EXPECT_NEAR(os::geo::bearing(a, b), 90.0f, 0.01f);
    EXPECT_NEAR(os::geo::bearing(b, c), 0.0f, 0.01f);
    EXPECT_NEAR(os::geo::bearing(c, d), 270.0f, 0.01f);
    // Speeds below 5 are raised, above 255 cut; a turn of 29 degrees is
    // not sharp, 90 either way is.
    const std::string expected =
        rdFileRecord(a.x, a.y, 0xDEADBEEF, 50, false, false, false, ab, os::geo::bearing(a, b)) +
        rdFileRecord(b.x, b.y, 7, 5, true, true, false, bc, os::geo::bearing(b, c)) +
        rdFileRecord(c.x, c.y, 0x80000000u, 255, true, false, true, cd, os::geo::bearing(c, d)) +
        rdFileRecord(d.x, d.y, 0, 29, false, true, true, 0.0f, 0.0f);
    EXPECT_EQ(root.readFile("RouteDemo.bin"), expected);

    // Opens the reader, which then stays open for the reads that follow.
    const RouteDemoRecord third = file.readRecord(2);
    EXPECT_EQ(third.x, c.x);
    EXPECT_EQ(third.value, 0x80000000u);
    EXPECT_EQ(third.speed, 255);
    EXPECT_TRUE(third.sharpTurn && !third.slowPoint && third.noSignal);
    EXPECT_EQ(third.segmentLength, cd);
    // Backwards as well: the reader seeks.
    EXPECT_EQ(file.readRecord(0).value, 0xDEADBEEF);
    EXPECT_EQ(file.readRecord(3).segmentLength, 0.0f);

    // Writing again after reading appends to what is there.
    file.append({a, 1, 10, 0, false, false});
    // Reading had closed the writer, so this one is opened anew and must continue at byte 96
    // instead of overwriting record 0.
    file.flushPending();
    EXPECT_EQ(file.count(), 5u);
    EXPECT_EQ(root.readFile("RouteDemo.bin").size(), 5 * kRouteDemoRecordSize);
    EXPECT_EQ(file.readRecord(4).value, 1u);

    file.reset();
    EXPECT_FALSE(root.existsOnHost("RouteDemo.bin"));
    EXPECT_EQ(file.count(), 0u);
    file.append({b, 2, 10, 0, false, false});
    file.flushPending();
    // Exactly one record, with length and bearing 0: neither the old records nor an old pending
    // point survive the reset.
    EXPECT_EQ(root.readFile("RouteDemo.bin"), rdFileRecord(b.x, b.y, 2, 10, false, false, false, 0.0f, 0.0f));
}

// Files changed behind the player's back: every damage gives the program's
// error, never a record with values the player cannot drive.
TEST_F(RouteDemoFileTest, DamagedRecordsGiveTheProgramsError) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each row spoils one value of an otherwise valid record, so the exception can only come from
    // the check the row names.
    const std::vector<Case> cases = {
        {"speed 4", rdFileRecord(0, 0, 0, 4, false, false, false, 10, 90)},
        {"speed 0", rdFileRecord(0, 0, 0, 0, false, false, false, 10, 90)},
        {"length NaN", rdFileRecord(0, 0, 0, 20, false, false, false, nan, 90)},
        {"length infinite", rdFileRecord(0, 0, 0, 20, false, false, false, inf, 90)},
        {"length negative", rdFileRecord(0, 0, 0, 20, false, false, false, -1, 90)},
        {"length beyond the earth", rdFileRecord(0, 0, 0, 20, false, false, false, 6.0e7f, 90)},
        {"bearing a full turn", rdFileRecord(0, 0, 0, 20, false, false, false, 10, 360)},
        {"bearing negative", rdFileRecord(0, 0, 0, 20, false, false, false, 10, -0.5f)},
        {"bearing NaN", rdFileRecord(0, 0, 0, 20, false, false, false, 10, nan)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.bytes.size(), kRouteDemoRecordSize);
        os::CMemoryInputStream in(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                  kRouteDemoRecordSize);
        EXPECT_THROW(readRouteDemoRecord(in), os::FormatException) << c.what;
    }
    // Offsets 13 to 15 are the three flags. 2 is the smallest value that is neither 0 nor 1.
    for (int flag = 13; flag <= 15; ++flag) {
        std::string bytes = rdFileRecord(0, 0, 0, 20, false, false, false, 10, 90);
        bytes[flag] = 2;
        os::CMemoryInputStream in(reinterpret_cast<const std::uint8_t*>(bytes.data()), kRouteDemoRecordSize);
        EXPECT_THROW(readRouteDemoRecord(in), os::FormatException) << "flag byte " << flag;
    }
    // Every checked value sits at or just inside its limit: speed 5, all flags set, the longest
    // permitted length and a bearing just short of a full turn. The whole record must therefore be
    // accepted.
    const std::string good = rdFileRecord(-5, 7, 3, 5, true, true, true, 5.0e7f, 359.99f);
    // With 23 of 24 bytes, the first read cannot fill the record and the next one finds the end.
    os::CMemoryInputStream in(reinterpret_cast<const std::uint8_t*>(good.data()), kRouteDemoRecordSize - 1);
    EXPECT_THROW(readRouteDemoRecord(in), os::EOFException);
    os::CMemoryInputStream whole(reinterpret_cast<const std::uint8_t*>(good.data()), kRouteDemoRecordSize);
    const RouteDemoRecord read = readRouteDemoRecord(whole);
    EXPECT_EQ(read.x, -5);
    EXPECT_EQ(read.segmentLength, 5.0e7f);
}

TEST_F(RouteDemoFileTest, AFileCutShortOrReplacedFailsWhereItNoLongerHoldsTheRecord) {
    for (std::int32_t i = 0; i < 3; ++i) file.append({{i * 1000, 0}, 0, 20, 0, false, false});
    file.flushPending();
    std::string bytes = root.readFile("RouteDemo.bin");
    // Leaves 58 of 72 bytes: records 0 and 1 complete and 10 bytes of record 2.
    root.writeFile("RouteDemo.bin", bytes.substr(0, 2 * kRouteDemoRecordSize + 10));
    EXPECT_EQ(file.readRecord(1).x, 1000);
    // Part of the last record, and none of a record past the end.
    EXPECT_THROW(file.readRecord(2), os::EOFException);
    // Record 7 would begin at byte 168, far behind the end.
    EXPECT_THROW(file.readRecord(7), os::IOException);

    // A new object, because the first one already holds an open reader on the shortened file.
    RouteDemoFile fresh{os::Path(u"\\RouteDemo.bin")};
    // Byte 12 is the speed of record 0, changed from 20 to 1 and so below the minimum of 5. bytes
    // still holds all three records.
    bytes[12] = 1;
    root.writeFile("RouteDemo.bin", bytes);
    EXPECT_THROW(fresh.readRecord(0), os::FormatException);
    // One damaged record does not spoil the others: each read seeks to its own place.
    EXPECT_EQ(fresh.readRecord(1).x, 1000);

    root.writeFile("RouteDemo.bin", "");
    RouteDemoFile empty{os::Path(u"\\RouteDemo.bin")};
    EXPECT_THROW(empty.readRecord(0), os::EOFException);
    // Constructing it opens nothing, so the missing folder shows only when the first read opens
    // the file.
    RouteDemoFile missing{os::Path(u"\\nowhere\\RouteDemo.bin")};
    EXPECT_THROW(missing.readRecord(0), os::IOException);
}

TEST_F(RouteDemoFileTest, AFileThatCannotBeWrittenFailsTheFlushNotTheAppend) {
    // The pause function is a static setting that other tests would see as well, so the earlier
    // one is put back at the end.
    const os::FileWriter::PauseFunction previous = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
    RouteDemoFile unwritable{os::Path(u"\\no such folder\\RouteDemo.bin")};
    unwritable.append({{0, 0}, 0, 20, 0, false, false});
    // This second point completes the first record and makes the first attempt to open the file.
    // The failure is kept and append returns normally.
    unwritable.append({{1000, 0}, 0, 20, 0, false, false});
    EXPECT_THROW(unwritable.flushPending(), os::IOException);
    // The count rises only after a record has been passed to the stream, which never opened.
    EXPECT_EQ(unwritable.count(), 0u);
    // A reset forgets the failure.
    unwritable.reset();
    // With no pending record, no writer and no kept failure, the flush has nothing to do and does
    // not try to open the file.
    EXPECT_NO_THROW(unwritable.flushPending());
    os::FileWriter::setOpenFailurePause(previous);
}

}  // namespace
}  // namespace gps
