/*
 * Feeds short hand-written logs to AndroidGpsLogReader and checks what next() makes of them:
 * fixes, satellites, counts and pauses. Most logs go in as a memory stream through openText(); the
 * start percentage test writes files, because only a reader opened by path reopens itself when
 * GpsDemoStart changes. Setting changes reach an open reader when application.deliver() hands on
 * the posted notices, whereas open() takes the current values by itself.
 */
#include "gps/android/AndroidGpsLogReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/FreshSettings.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;

// No blank follows the colon, so fields must begin with its own separator, a tab or a blank.
std::string androidPositionLine(const std::string& time, const std::string& fields) {
    return time + "> Position update:" + fields;
}

// A position in the first form, at 10:00:03.
std::string androidFirstForm(unsigned mask, const std::string& accuracy, const std::string& speed = "12.5") {
    // The time of day feeds the pause, while the UTC field becomes fix.time. cursat and usedsat
    // differ so that a mix-up of the two would show in satellitesUsed.
    return androidPositionLine("10:00:03@000",
                               "\tmask: " + std::to_string(mask) +
                                   "\tUTC: 1715076003\tlongitude: 13.5\tlatitude: 52.25\taccuracy: " +
                                   accuracy + "\taltitude: 40\theading: 90\tspeed: " + speed +
                                   "\tcursat: 9\tusedsat: 7");
}

class AndroidGpsLogReaderTest : public ::testing::Test {
protected:
    // The reader subscribes to the demo settings as it is built, so the fresh settings have to
    // stand first.
    AndroidGpsLogReaderTest() {
        app::testing::freshSettings();
        reader = std::make_unique<AndroidGpsLogReader>();
    }
    // The reader is reset by hand because members are destroyed only after this body, when the
    // settings it listens to would already be dropped.
    ~AndroidGpsLogReaderTest() override {
        reader.reset();
        app::testing::dropSettings();
    }

    void openText(const std::vector<std::string>& lines) {
        text.clear();
        // Lines end with CR LF here and with a bare LF in the start percentage test, so both
        // endings are covered.
        for (const std::string& line : lines) text += line + "\r\n";
        reader->open(std::make_unique<os::CMemoryInputStream>(text.data(), std::uint32_t(text.size())));
    }

    os::testing::FakeApplication application;  // before the settings, which post their notices to it
    std::unique_ptr<AndroidGpsLogReader> reader;
    // A member, so that the characters stay in place after openText() returns; the destructor
    // resets the reader before they go.
    std::string text;
    // No test expects -1, so a next() that left the pause unset would show.
    std::int64_t delay = -1;
};

// Each row opens a one-line log. Accuracy 10 gives HDOP 2 and 49.5 gives 9.9, a fifth of the
// value; 100 and 5000 both give the ceiling of 50, and -1 gives no HDOP and an unknown mode. With
// an altitude, HDOP 9.9 still counts as 3D while 10 falls back to 2D.
TEST_F(AndroidGpsLogReaderTest, PositionLinesGiveFixesByTheirMaskAndAccuracy) {
    // Expected in every row, even the one with a negative accuracy.
    constexpr std::uint32_t kAlways = GpsFix::FIX_SATELLITES_USED | GpsFix::FIX_MODE;
    constexpr std::uint32_t kTimePosition = GpsFix::FIX_TIME | GpsFix::FIX_POSITION;
    const struct {
        std::string line;
        std::uint32_t flags;
        std::int32_t mode;
        float hdop;  // when FIX_HDOP
    } cases[] = {
        {androidFirstForm(7, "10"), kAlways | kTimePosition | GpsFix::FIX_HDOP, GpsFix::kMode2D, 2},
        {androidFirstForm(0x7F, "10"),
         kAlways | kTimePosition | GpsFix::FIX_HORIZONTAL_ERROR | GpsFix::FIX_ALTITUDE | GpsFix::FIX_SPEED |
             GpsFix::FIX_HEADING | GpsFix::FIX_HDOP,
         GpsFix::kMode3D, 2},
        {androidFirstForm(0x17, "49.5"), kAlways | kTimePosition | GpsFix::FIX_ALTITUDE | GpsFix::FIX_HDOP,
         GpsFix::kMode3D, 9.9f},
        {androidFirstForm(0x17, "50"), kAlways | kTimePosition | GpsFix::FIX_ALTITUDE | GpsFix::FIX_HDOP,
         GpsFix::kMode2D, 10},
        {androidFirstForm(7, "100"), kAlways | kTimePosition | GpsFix::FIX_HDOP, GpsFix::kMode2D, 50},
        {androidFirstForm(7, "5000"), kAlways | kTimePosition | GpsFix::FIX_HDOP, GpsFix::kMode2D, 50},
        {androidFirstForm(7, "-1"), kAlways | kTimePosition, GpsFix::kModeUnknown, 0},
        // A longitude without its latitude bit is no position.
        {androidFirstForm(3, "0"), kAlways | GpsFix::FIX_TIME | GpsFix::FIX_HDOP, GpsFix::kMode2D, 0},
        // The second form carries a number in brackets; the third is
        // spaced instead of tabbed.
        {androidPositionLine("10:00:03@000",
                             "\tmask: 7 (12)\tUTC: 1715076003\tlongitude: 13.5\tlatitude: "
                             "52.25\taccuracy: 10\taltitude: 40\theading: 90\tspeed: 1\tcursat: "
                             "9\tusedsat: 7"),
         kAlways | kTimePosition | GpsFix::FIX_HDOP, GpsFix::kMode2D, 2},
        {androidPositionLine("10:00:03@000",
                             " mask: 7 UTC: 1715076003 longitude: 13.5 latitude: 52.25 accuracy: 10 "
                             "altitude: 40 heading: 90 speed: 1 cursat: 9 usedsat: 7"),
         kAlways | kTimePosition | GpsFix::FIX_HDOP, GpsFix::kMode2D, 2},
    };
    for (const auto& c : cases) {
        openText({c.line});
        ASSERT_EQ(reader->next(delay), AndroidGpsLogReader::kPosition) << c.line;
        const GpsFix& fix = reader->fix();
        EXPECT_EQ(fix.flags, c.flags) << c.line;
        EXPECT_EQ(fix.fixMode, c.mode) << c.line;
        // The row with accuracy -1 sets no HDOP, so its 0 is only a filler and must not be
        // compared.
        if (fix.has(GpsFix::FIX_HDOP)) {
            EXPECT_FLOAT_EQ(fix.hdop, c.hdop) << c.line;
        }
        EXPECT_EQ(fix.satellitesUsed, 7) << c.line;
        if (fix.has(GpsFix::FIX_POSITION)) {
            EXPECT_EQ(fix.longitude, 13.5f);
            EXPECT_EQ(fix.latitude, 52.25f);
        }
        if (fix.has(GpsFix::FIX_TIME)) {
            EXPECT_EQ(fix.time.toUnixTime(), 1715076003u);
        }
        if (fix.has(GpsFix::FIX_SPEED)) {
            EXPECT_EQ(fix.speed, 12.5f) << "the logged value, not converted";
        }
        EXPECT_EQ(reader->next(delay), AndroidGpsLogReader::kEnd);
    }

    // Mask 0: the fix of the line before, now without a valid mode.
    openText({androidFirstForm(0x7F, "10"), androidFirstForm(0, "10", "99")});
    // The first fix has to be read, since the mask 0 line builds on it.
    ASSERT_EQ(reader->next(delay), AndroidGpsLogReader::kPosition);
    ASSERT_EQ(reader->next(delay), AndroidGpsLogReader::kPosition);
    EXPECT_EQ(reader->fix().fixMode, GpsFix::kModeInvalid);
    EXPECT_TRUE(reader->fix().has(GpsFix::FIX_POSITION | GpsFix::FIX_MODE | GpsFix::FIX_SPEED));
    // The second line logs 99; 12.5 shows that its fields are not taken over.
    EXPECT_EQ(reader->fix().speed, 12.5f);
}

// The pause runs from a reference time to the event, divided by the speed factor. The second Today
// line moves the reference to 10:00:00, so the position at 10:00:03 waits 3000 / 2 = 1500 ms; from
// the first it would be 31500. The status line and the earlier satellites leave the reference
// alone, so the last of the four satellites waits from 10:00:03 to 10:00:05, 2000 / 2 = 1000 ms.
TEST_F(AndroidGpsLogReaderTest, DelaysRunFromEventToEventAtTheDemoSpeed) {
    settings::Settings::instance().GpsDemoSpeed.set(1);
    const std::string sat = "> onGpsSatelliteUpdate: sat: ";
    openText({
        "09:59:00@000> Today: 07 May 2024",
        "10:00:00@000> Today: 07 May 2024",
        androidFirstForm(7, "10"),  // 3 s later
        "10:00:03@500> onGpsStatusUpdate: satellites : 4, used satellites : 2",
        "10:00:04@000" + sat + "0, prn: 5, elev: 45.5, azimuth: 10.4, snr: 30, flags: 7",
        "10:00:04@100" + sat + "1, prn: 70, elev: 1, azimuth: 359.6, snr: -0.5, flags: 3",
        "10:00:04@200" + sat + "2, prn: 12, elev: 2, azimuth: 3, snr: 4, flags: 4",
        "10:00:05@000" + sat + "3, prn: 13, elev: 2, azimuth: 3, snr: 4, flags: 0",
        "10:00:05@000" + sat + "9, prn: 14, elev: 2, azimuth: 3, snr: 4, flags: 0",
    });
    // No deliver() has run since the setting changed, so the factor must come from open() itself.
    EXPECT_EQ(reader->speedFactor(), 2);
    struct Expected {
        std::int32_t result;
        std::int64_t delay;
        std::int32_t prn;
    };
    const Expected expected[] = {
        {AndroidGpsLogReader::kPosition, 1500, 0},
        {AndroidGpsLogReader::kStatus, 0, 0},
        {AndroidGpsLogReader::kSatellite, 0, 5},
        {AndroidGpsLogReader::kSatellite, 0, 70},
        {AndroidGpsLogReader::kSatellite, 0, 12},
        {AndroidGpsLogReader::kSatellite, 1000, 13},  // the group's last
        {AndroidGpsLogReader::kSatellite, 0, 14},
        {AndroidGpsLogReader::kEnd, 0, 0},
    };
    std::vector<app::SatelliteInfo> satellites;
    for (const Expected& e : expected) {
        ASSERT_EQ(reader->next(delay), e.result);
        EXPECT_EQ(delay, e.delay) << e.prn;
        if (e.result == AndroidGpsLogReader::kSatellite) {
            EXPECT_EQ(reader->satellite().prn, e.prn);
            satellites.push_back(reader->satellite());
        }
    }
    EXPECT_EQ(reader->satelliteCount(), 4u);
    EXPECT_EQ(reader->usedSatelliteCount(), 2u);
    ASSERT_EQ(satellites.size(), 5u);
    // Values are rounded to the nearest whole number: 45.5 becomes 46 and 10.4 becomes 10.
    EXPECT_EQ(satellites[0].elevation, 46);
    EXPECT_EQ(satellites[0].azimuth, 10);
    EXPECT_EQ(satellites[0].usage, app::SatelliteInfo::kUsageUsed);
    EXPECT_EQ(satellites[0].isGlonass, 0);
    // 359.6 rounds up to 360 and is not wrapped to 0.
    EXPECT_EQ(satellites[1].azimuth, 360);
    EXPECT_EQ(satellites[1].snr, 0);
    // The flag bit of value 4 decides the usage: 7 and 4 count as used, 3 does not.
    EXPECT_EQ(satellites[1].usage, app::SatelliteInfo::kUsageInView);
    EXPECT_EQ(satellites[1].isGlonass, 1);
    EXPECT_EQ(satellites[2].usage, app::SatelliteInfo::kUsageUsed);
    // An index beyond the announced count of 4 is passed on as logged.
    EXPECT_EQ(reader->satelliteIndex(), 9u);

    // A new speed applies to the open file.
    settings::Settings::instance().GpsDemoSpeed.set(2);
    application.deliver();
    EXPECT_EQ(reader->speedFactor(), 4);
}

// Only the third and the last of the eleven lines give a result. The others lack the mark, a valid
// hour, a numeric count, some fields or a known payload, and next() runs on past them.
TEST_F(AndroidGpsLogReaderTest, LinesThatAreNoEventAreSkipped) {
    openText({
        "",
        "no mark at all",
        "1:2:3@4> onGpsStatusUpdate: satellites : 4, used satellites : 2",  // read as 01:02:03.004
        "25:00:00@000> onGpsStatusUpdate: satellites : 5, used satellites : 2",
        "ab:00:00@000> onGpsStatusUpdate: satellites : 6, used satellites : 2",
        "10:00:00@000> onGpsStatusUpdate: satellites : x, used satellites : 2",
        "10:00:00@000> Position update:\tmask: 7\tUTC: 1",
        "10:00:00@000> onGpsSatelliteUpdate: sat: 1, prn: 2",
        "10:00:00@000> something else",
        "10:00:00@000>",
        "  \t10:00:01@000> onGpsStatusUpdate: satellites : 7, used satellites : 3  \t",
    });
    ASSERT_EQ(reader->next(delay), AndroidGpsLogReader::kStatus);
    EXPECT_EQ(reader->satelliteCount(), 4u);
    // This one call passes over seven lines before it reaches the last, whose surrounding blanks
    // and tabs do no harm.
    ASSERT_EQ(reader->next(delay), AndroidGpsLogReader::kStatus);
    EXPECT_EQ(reader->satelliteCount(), 7u);
    EXPECT_EQ(reader->next(delay), AndroidGpsLogReader::kEnd);
    // Skipped and empty lines count as read too.
    EXPECT_EQ(reader->linesRead(), 11u);
    EXPECT_EQ(reader->lineCount(), 11u);

    reader->close();
    EXPECT_FALSE(reader->isOpen());
    // A closed reader answers like one at its end.
    EXPECT_EQ(reader->next(delay), AndroidGpsLogReader::kEnd);
}

// The first line is the percentage times the whole hundreds of lines: 250 / 100 = 2, so 20 percent
// begins at index 40. Below 100 lines the factor is 0 and reading starts at the top.
TEST_F(AndroidGpsLogReaderTest, TheStartPercentCountsWholeHundredsOfLines) {
    os::testing::TempDeviceRoot root;
    std::string file, shorter;
    for (int i = 0; i < 250; ++i) {
        // Each line carries its own index as the satellite count, so the first result tells where
        // reading began.
        file +=
            "10:00:00@000> onGpsStatusUpdate: satellites : " + std::to_string(i) + ", used satellites : 0\n";
        // Taken after index 98 was added, so it holds 99 lines, the longest file without a whole
        // hundred.
        if (i == 98) shorter = file;
    }
    root.writeFile("log.txt", file);
    root.writeFile("short.txt", shorter);

    const struct {
        const char16_t* path;
        std::int32_t start;
        std::uint32_t first;
    } cases[] = {
        {u"\\log.txt", 0, 0},     {u"\\log.txt", 50, 100},  // 50 x (250 / 100), not 125
        {u"\\log.txt", 100, 200}, {u"\\log.txt", 150, 0},   // beyond 100: from the beginning
        {u"\\short.txt", 99, 0},
    };
    for (const auto& c : cases) {
        settings::Settings::instance().GpsDemoStart.set(c.start);
        reader->open(os::String(c.path));
        ASSERT_EQ(reader->next(delay), AndroidGpsLogReader::kStatus);
        EXPECT_EQ(reader->satelliteCount(), c.first) << c.start;
    }

    // A new start reopens the file there.
    reader->open(os::String(u"\\log.txt"));
    settings::Settings::instance().GpsDemoStart.set(20);
    application.deliver();
    ASSERT_EQ(reader->next(delay), AndroidGpsLogReader::kStatus);
    EXPECT_EQ(reader->satelliteCount(), 40u);
    // Lines before the start are counted as well.
    EXPECT_EQ(reader->lineCount(), 250u);

    // log.txt is still open at this point, so a failed open() must also let go of the earlier
    // file.
    EXPECT_THROW(reader->open(os::String(u"\\missing.txt")), os::Exception);
    EXPECT_FALSE(reader->isOpen());
}

}  // namespace
}  // namespace gps
