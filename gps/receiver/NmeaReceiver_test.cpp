/*
 * Drives the receiver on a recording port with a clock that the tests move by hand, and checks
 * what comes out. A test builds sentences with the helpers, passes them to feed(), calls
 * deliver(), and then reads the collected fixes and satellite reports. The results of feed() are 1
 * for a seen message, 0 for undecided and 2 for an absent protocol. The complete list takes
 * published epochs, while the updates sent in between reach the everything list. Because an epoch
 * goes out when a sentence brings another time, many tests end their input with a sentence of a
 * later time.
 */
#include "gps/receiver/NmeaReceiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "gps/testing/NmeaSentences.h"
#include "gps/testing/ReceiverHarness.h"

namespace gps {
namespace {

using app::GpsFix;
using app::SatelliteInfo;
using testing::nmeaSentence;
using testing::ReceiverHarness;

// Sentences of the test drive: position A at 48.1173 N 11.5167 E.
constexpr float kNmeaLatitudeA = 48.1173f;
// NMEA writes degrees and minutes as one number: 4807.038 is 48 + 7.038 / 60 = 48.1173, and
// 01131.000 is 11 + 31 / 60 = 11.516667.
constexpr float kNmeaLongitudeA = 11.516667f;

std::string nmeaGgaAt(const std::string& time, int quality = 1,
                      const std::string& position = "4807.038,N,01131.000,E") {
    // The fixed tail gives 8 satellites, HDOP 0.9, altitude 545.4 m and geoid separation 46.9 m;
    // the epoch test compares the published fix with these numbers.
    return nmeaSentence("GPGGA," + time + "," + position + "," + std::to_string(quality) +
                        ",08,0.9,545.4,M,46.9,M,,");
}

// The dates lie after 2010: older ones would be taken for a receiver's week
// count that wrapped, and moved by the hub.
std::string nmeaRmcAt(const std::string& time, char status = 'A', const std::string& date = "070524",
                      const std::string& position = "4807.038,N,01131.000,E") {
    // Speed is in knots, course in degrees, and the date is day, month, year: 070524 is 7 May
    // 2024. The variation 003.1,W comes out as -3.1.
    return nmeaSentence("GPRMC," + time + "," + status + "," + position + ",022.4,084.4," + date +
                        ",003.1,W,A");
}

// A GSA carries no time, so it joins whatever epoch is being collected. This one gives mode 3 with
// satellite 05, and PDOP, HDOP and VDOP.
const std::string kNmeaGsa3D = nmeaSentence("GPGSA,A,3,05,,,,,,,,,,,,1.8,1.0,1.5");

// An NMEA receiver opened on the harness's port.
struct NmeaRig {
    // Opening restarts the publication clock, so the first read that finds collected values
    // publishes them at once, whatever their age. Tests that feed in several steps have to count
    // that extra publication.
    NmeaRig() : rig(&NmeaReceiver::create) { EXPECT_TRUE(rig.receiver->open()); }
    NmeaReceiver& receiver() { return rig.as<NmeaReceiver>(); }

    ReceiverHarness rig;
};

// Keyed by satellite number, so that a comparison does not depend on the order of the report; a
// number listed twice would keep its last usage.
std::map<std::int32_t, std::int32_t> nmeaUsageByPrn(const std::vector<SatelliteInfo>& satellites) {
    std::map<std::int32_t, std::int32_t> usage;
    for (const SatelliteInfo& s : satellites) usage[s.prn] = s.usage;
    return usage;
}

TEST(NmeaReceiver, OpenConfiguresThePortAndLogsOnlyQueueFailures) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    // 4800 bits per second, 8 data bits, no parity, one stop bit.
    EXPECT_EQ(h.port.formats, (std::vector<testing::RecordingSerialPort::DataFormat>{{4800, 8, 0, 0}}));
    EXPECT_EQ(h.port.queueSizes, (std::vector<std::uint32_t>{4096, 4096}));
    EXPECT_EQ(h.port.purges, 1u);
    EXPECT_TRUE(h.rawLog.lines.empty());

    // The new rate takes effect at the next open(), which is why the receiver is opened again
    // before the format is checked.
    h.receiver->setBitRate(9600);
    h.port.acceptQueues = false;
    h.port.acceptPurge = false;
    EXPECT_TRUE(h.receiver->open());
    EXPECT_EQ(h.port.formats.back().bitRate, 9600u);
    EXPECT_EQ(h.rawLog.lines, (std::vector<std::u16string>{u"NMEA-0183: SetQueue on COM3: failed",
                                                           u"NMEA-0183: ClearQueues on COM3: failed"}));
    EXPECT_FALSE(h.receiver->openFailed());

    // The queue calls still fail here, but a disabled log takes no lines, so the count stays at
    // the two from before.
    h.rawLog.enabled = false;
    EXPECT_TRUE(h.receiver->open());
    EXPECT_EQ(h.rawLog.lines.size(), 2u);

    // A refused data format ends open() before the queues are touched and marks the receiver as
    // failed, unlike the queue failures above.
    h.port.acceptFormat = false;
    EXPECT_FALSE(h.receiver->open());
    EXPECT_TRUE(h.receiver->openFailed());
}

TEST(NmeaReceiver, EpochIsPublishedByTheFirstSentenceOfTheNextTime) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    // Epoch T whole, then the first sentence of T+1 with another position.
    EXPECT_EQ(h.feed(nmeaGgaAt("123519") + nmeaRmcAt("123519") +
                     nmeaGgaAt("123520", 1, "4900.000,N,01200.000,E")),
              1);
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), 1u);
    const GpsFix& t = h.complete.fixes[0];
    EXPECT_NEAR(t.latitude, kNmeaLatitudeA, 1e-4);
    EXPECT_NEAR(t.longitude, kNmeaLongitudeA, 1e-4);
    ASSERT_TRUE(t.has(GpsFix::FIX_TIME));
    EXPECT_EQ(t.time.year, 2024);
    EXPECT_EQ(t.time.month, 5);
    EXPECT_EQ(t.time.day, 7);
    EXPECT_EQ(t.time.hour, 12);
    EXPECT_EQ(t.time.minute, 35);
    EXPECT_EQ(t.time.second, 19);
    EXPECT_TRUE(t.time.utc);
    EXPECT_EQ(t.fixMode, GpsFix::kMode3D);
    EXPECT_EQ(t.satellitesUsed, 8);
    EXPECT_FLOAT_EQ(t.hdop, 0.9f);
    EXPECT_FLOAT_EQ(t.altitude, 545.4f);
    EXPECT_FLOAT_EQ(t.geoidSeparation, 46.9f);
    // The sentence's 22.4 knots become km/h: 22.4 * 1.852 = 41.4848.
    EXPECT_NEAR(t.speed, 22.4 * 1.852, 1e-4);
    EXPECT_FLOAT_EQ(t.heading, 84.4f);
    EXPECT_FLOAT_EQ(t.magneticVariation, -3.1f);
    // VDOP comes with a GSA, and this epoch has none; the HDOP above is the GGA's.
    EXPECT_FALSE(t.has(GpsFix::FIX_VDOP));

    // T+1 continues; the first sentence of T+2 publishes it, dated from T.
    h.advance(1000);
    // This read comes 1000 ms after the publication, below the 6000 ms stale limit, so the held
    // T+1 stays whole until the GGA of 123521 arrives.
    EXPECT_EQ(h.feed(nmeaRmcAt("123520", 'A', "070524", "4900.000,N,01200.000,E") + nmeaGgaAt("123521")), 1);
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), 2u);
    EXPECT_NEAR(h.complete.fixes[1].latitude, 49.0, 1e-4);
    EXPECT_EQ(h.complete.fixes[1].time.second, 20);
    // The known date follows published epochs: it is at second 20, although the epoch being
    // collected is already at 21.
    EXPECT_EQ(n.receiver().sentenceHandler().knownDate().second, 20);
}

TEST(NmeaReceiver, ValidRmcIsReportedAtOnceAsAnUpdate) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    // One epoch published, and epoch 101500 begun.
    h.feed(nmeaGgaAt("101459") + nmeaGgaAt("101500"));
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), 1u);
    // Both lists are emptied so that the counts below show only what the RMC and the later
    // sentences cause.
    h.complete.clear();
    h.everything.clear();

    h.feed(nmeaRmcAt("101500"));
    h.deliver();
    // The RMC repeats the time 101500, so no epoch ends and the complete list stays empty; the
    // update reaches the everything list alone.
    EXPECT_TRUE(h.complete.fixes.empty());
    ASSERT_EQ(h.everything.fixes.size(), 1u);
    const GpsFix& update = h.everything.fixes[0];
    EXPECT_NEAR(update.latitude, kNmeaLatitudeA, 1e-4);
    // An RMC has no altitude, so that value comes from a GGA: the update carries what the epoch
    // has collected, not just the sentence that caused it.
    EXPECT_TRUE(update.has(GpsFix::FIX_SPEED | GpsFix::FIX_TIME | GpsFix::FIX_MODE | GpsFix::FIX_ALTITUDE));

    // Without a position, or with status V, there is no update.
    h.feed(nmeaRmcAt("101500", 'A', "070524", ",,,") + nmeaRmcAt("101500", 'V'));
    // The positions of the RTMMF count only with a fix mode above 1 (the
    // V above set 0).
    h.feed(nmeaSentence("RTMMF,4807.038,N,01131.000,E,90.0,12.5"));
    h.deliver();
    EXPECT_EQ(h.everything.fixes.size(), 1u);
    // The GSA raises the epoch's mode to 2, so the same RTMMF that was held back above now gives
    // the second update, with its heading of 90.
    h.feed(nmeaSentence("GPGSA,A,2,05,,,,,,,,,,,,1.8,1.0,1.5") +
           nmeaSentence("RTMMF,4807.038,N,01131.000,E,90.0,12.5"));
    h.deliver();
    ASSERT_EQ(h.everything.fixes.size(), 2u);
    EXPECT_FLOAT_EQ(h.everything.fixes[1].heading, 90);
    EXPECT_TRUE(h.complete.fixes.empty());
}

TEST(NmeaReceiver, InvalidEpochDropsItsPositionAndOldValuesExpireAfterFiveSeconds) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    // Epoch 0 valid at A; epochs 1 to 7 have status V at another place.
    const std::string elsewhere = "5000.000,N,01000.000,E";
    h.feed(nmeaGgaAt("080000") + nmeaRmcAt("080000"));
    for (int k = 1; k <= 7; ++k) {
        // On the first pass the clock moves to 101000 and the read publishes epoch 0; from then on
        // pass k publishes epoch k - 1.
        h.advance(1000);
        const std::string time = "08000" + std::to_string(k);
        h.feed(nmeaGgaAt(time, 1, elsewhere) + nmeaRmcAt(time, 'V', "070524", elsewhere));
    }
    // Seven fixes are out by now: epoch 0 and epochs 1 to 6. Epoch 7 is still held, since no
    // sentence with a later time followed it.
    h.deliver();
    // The first chunk after the open publishes epoch 0 at once; each later
    // epoch is published by the next one's first sentence.
    ASSERT_EQ(h.complete.fixes.size(), 7u);
    EXPECT_EQ(h.complete.fixes[0].fixMode, GpsFix::kMode3D);
    // Each of these epochs had a GGA of quality 1 first; the status V of the RMC after it
    // overrides that mode and takes the position back.
    for (std::size_t i = 1; i < 7; ++i) {
        const GpsFix& fix = h.complete.fixes[i];
        EXPECT_TRUE(fix.has(GpsFix::FIX_MODE)) << i;
        EXPECT_EQ(fix.fixMode, GpsFix::kModeInvalid) << i;
        // Speed and heading are no position values: they come through.
        EXPECT_TRUE(fix.has(GpsFix::FIX_SPEED | GpsFix::FIX_HEADING)) << i;
    }
    // A's values were set at 100000: the publication at 106000 still has
    // them and drops them afterwards, while nothing of the V epochs
    // replaced them.
    for (std::size_t i = 0; i < 6; ++i) {
        const GpsFix& fix = h.complete.fixes[i];
        ASSERT_TRUE(
            fix.has(GpsFix::FIX_POSITION | GpsFix::FIX_TIME | GpsFix::FIX_ALTITUDE | GpsFix::FIX_HDOP))
            << i;
        EXPECT_NEAR(fix.latitude, kNmeaLatitudeA, 1e-4) << i;
        // The time ages together with the position: fix 5 still says 08:00:00, although its own
        // sentences were sent for 08:00:05.
        EXPECT_EQ(fix.time.second, 0) << i;
    }
    // Fix 6 goes out at 107000, which is 7000 ms after A's values were set, so none of the masked
    // values is left in it.
    EXPECT_EQ(h.complete.fixes[6].flags & 0x301Fu, 0u);
}

TEST(NmeaReceiver, GgaQualityGivesTheFixMode) {
    struct QualityCase {
        const char* before;  // a GSA of the same epoch, or nothing
        int quality;
        std::int32_t mode;
    };
    // Quality 1 keeps the 2D or 3D of a GSA and makes 3D of a missing mode or of a GSA's 1.
    // Quality 2 over a 2D GSA gives the differential 3D mode, and quality 0 cancels even a 3D GSA.
    const QualityCase cases[] = {
        {"", 1, GpsFix::kMode3D},
        {"GPGSA,A,2,05,,,,,,,,,,,,1.8,1.0,1.5", 1, GpsFix::kMode2D},
        {"GPGSA,A,3,05,,,,,,,,,,,,1.8,1.0,1.5", 1, GpsFix::kMode3D},
        {"GPGSA,A,1,,,,,,,,,,,,,,,", 1, GpsFix::kMode3D},
        {"GPGSA,A,2,05,,,,,,,,,,,,1.8,1.0,1.5", 2, GpsFix::kMode3DDiff},
        {"", 3, GpsFix::kModePps},
        {"", 4, GpsFix::kModeRtk},
        {"", 5, GpsFix::kModeFloatRtk},
        {"", 6, GpsFix::kModeEstimated},
        {"", 7, GpsFix::kModeUnknown},
        {"", 8, GpsFix::kModeUnknown},
        {"GPGSA,A,3,05,,,,,,,,,,,,1.8,1.0,1.5", 0, GpsFix::kModeInvalid},
    };
    for (const QualityCase& c : cases) {
        // A new receiver for each case, so that no mode or value of the case before can stand in
        // for a missing one.
        NmeaRig n;
        ReceiverHarness& h = n.rig;
        const std::string gsa = *c.before != '\0' ? nmeaSentence(c.before) : "";
        // The GSA has to precede the GGA, because the GGA's mode depends on the one the epoch
        // already holds.
        h.feed(gsa + nmeaGgaAt("120000", c.quality) + nmeaGgaAt("120001"));
        h.deliver();
        ASSERT_EQ(h.complete.fixes.size(), 1u) << c.before << " " << c.quality;
        const GpsFix& fix = h.complete.fixes[0];
        EXPECT_EQ(fix.fixMode, c.mode) << c.before << " " << c.quality;
        // An invalid mode must also keep the GGA's position out of the fix; every other mode lets
        // it through.
        EXPECT_EQ(fix.has(GpsFix::FIX_POSITION), c.mode != GpsFix::kModeInvalid) << c.quality;
    }
}

TEST(NmeaReceiver, RmcYearsBelowEightyAreThisCentury) {
    struct YearCase {
        const char* date;
        const char* time;
        int year;
        int millisecond;
    };
    // The century changes between 79 and 80: 79 gives 2079 and 80 gives 1980. A fraction counts as
    // part of a second, so .30 is 300 ms and .995 is 995 ms.
    const YearCase cases[] = {
        {"230379", "235959.30", 2079, 300},
        {"230380", "235959.30", 1980, 300},
        {"010100", "000000", 2000, 0},
        {"311299", "120000.995", 1999, 995},
    };
    for (const YearCase& c : cases) {
        NmeaRig n;
        ReceiverHarness& h = n.rig;
        // knownDate() takes the time of a published epoch with a valid fix, so the GSA supplies
        // the mode and the RMC of 000001 causes the publication.
        h.feed(nmeaRmcAt(c.time, 'A', c.date) + kNmeaGsa3D + nmeaRmcAt("000001", 'A', c.date));
        h.deliver();
        ASSERT_EQ(h.complete.fixes.size(), 1u) << c.date;
        // The receiver's own time: the hub moves dates before 2010 by 1024
        // weeks.
        const os::DateTime& time = n.receiver().sentenceHandler().knownDate();
        EXPECT_EQ(time.year, c.year) << c.date;
        EXPECT_EQ(time.millisecond, c.millisecond) << c.date;
    }
}

TEST(NmeaReceiver, RmcDateThatIsNoDayGivesNoTime) {
    // In order: day 0, day 32, 31 April, 29 February of 2001, which is no leap year, and month 13.
    // A check of the day against 31 alone would let the third and fourth pass.
    for (const char* date : {"000194", "321294", "310494", "290201", "231394"}) {
        NmeaRig n;
        ReceiverHarness& h = n.rig;
        // The GSA gives the epoch a mode, without which its time would not
        // be published anyway.
        h.feed(nmeaRmcAt("120000", 'A', date) + kNmeaGsa3D + nmeaRmcAt("120001", 'A', date));
        h.deliver();
        // The bad date costs the fix only its time; the epoch itself is still published.
        ASSERT_EQ(h.complete.fixes.size(), 1u) << date;
        EXPECT_FALSE(h.complete.fixes[0].has(GpsFix::FIX_TIME)) << date;
    }
}

TEST(NmeaReceiver, GgaTakesTheKnownDateAndRollsOverMidnight) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    // No date known yet: the GGA's time gives no fix time.
    h.feed(nmeaGgaAt("235958"));
    h.advance(1000);
    // This read first publishes 235958, still without a date; only then does the RMC bring 31
    // December 2023 into the next epoch.
    h.feed(nmeaGgaAt("235959") + nmeaRmcAt("235959", 'A', "311223"));
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), 1u);
    EXPECT_FALSE(h.complete.fixes[0].has(GpsFix::FIX_TIME));

    h.advance(1000);
    // The first GGA publishes 23:59:59 of 31 December, which thereby becomes the known date. Its
    // own time, 00:00:01.25, is then placed on the following day, 1 January 2024, and the second
    // GGA publishes it.
    h.feed(nmeaGgaAt("000001.25") + nmeaGgaAt("000002"));
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), 3u);
    const os::DateTime& before = h.complete.fixes[1].time;
    EXPECT_EQ(before.year, 2023);
    EXPECT_EQ(before.hour, 23);
    const os::DateTime& after = h.complete.fixes[2].time;
    EXPECT_EQ(after.year, 2024);
    EXPECT_EQ(after.month, 1);
    EXPECT_EQ(after.day, 1);
    EXPECT_EQ(after.hour, 0);
    EXPECT_EQ(after.minute, 0);
    EXPECT_EQ(after.second, 1);
    EXPECT_EQ(after.millisecond, 250);
    EXPECT_TRUE(after.isValid());
}

TEST(NmeaReceiver, GsaUsageDecaysFiveSecondsAfterTheSystemsLastGsa) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    const std::string gpsGsv = nmeaSentence("GPGSV,1,1,03,05,40,083,46,12,17,308,41,20,07,344,39");
    // Usage 2 marks a satellite used in the fix, 1 one that is only in view. Satellite 20 is in
    // the GSV but not in the GSA, so it gets 1.
    h.feed(nmeaSentence("GPGSA,A,3,05,12,,,,,,,,,,,1.8,1.0,1.5") + gpsGsv);
    h.deliver();
    ASSERT_FALSE(h.complete.satelliteReports.empty());
    EXPECT_EQ(nmeaUsageByPrn(h.complete.satelliteReports.back()),
              (std::map<std::int32_t, std::int32_t>{{5, 2}, {12, 2}, {20, 1}}));

    // Another system's GSA 5 s later leaves the GPS bits alone; 1 ms more
    // and they are cleared.
    h.advance(5000);
    // The GSV is sent again because a report goes out with the last message of a GSV cycle; a GSA
    // alone would show nothing to compare.
    h.feed(nmeaSentence("GLGSA,A,3,70,,,,,,,,,,,,1.8,1.0,1.5") + gpsGsv);
    h.deliver();
    EXPECT_EQ(nmeaUsageByPrn(h.complete.satelliteReports.back())[5], 2);
    h.advance(1);
    // The GPS bits are now 5001 ms old and go, while 70 is marked by this very GLGSA. The report
    // then holds the satellites of both systems, including 71, whose signal strength is empty.
    h.feed(nmeaSentence("GLGSA,A,3,70,,,,,,,,,,,,1.8,1.0,1.5") + gpsGsv +
           nmeaSentence("GLGSV,1,1,02,70,45,120,40,71,10,300,"));
    h.deliver();
    EXPECT_EQ(nmeaUsageByPrn(h.complete.satelliteReports.back()),
              (std::map<std::int32_t, std::int32_t>{{5, 1}, {12, 1}, {20, 1}, {70, 2}, {71, 1}}));
    for (const SatelliteInfo& s : h.complete.satelliteReports.back()) {
        EXPECT_EQ(s.isGlonass, s.prn >= 65 ? 1 : 0) << s.prn;
    }
}

TEST(NmeaReceiver, CombinedGsaRebuildsTheSystemsOfItsSatellitesOnly) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    h.feed(nmeaSentence("GPGSA,A,3,12,,,,,,,,,,,,1.8,1.0,1.5") +
           nmeaSentence("GLGSA,A,3,71,,,,,,,,,,,,1.8,1.0,1.5") +
           nmeaSentence("GAGSA,A,3,301,,,,,,,,,,,,1.8,1.0,1.5"));
    // One second is well below the 5 s lifetime, so the loss of 12 and 71 below comes from the
    // combined GSA and not from age.
    h.advance(1000);
    // Numbers 05 and 70 make the GNGSA rebuild GPS and GLONASS, which drops 12 and 71. It lists no
    // Galileo satellite, so 301 keeps its bit.
    h.feed(nmeaSentence("GNGSA,A,3,05,70,,,,,,,,,,,1.8,1.0,1.5") +
           nmeaSentence("GPGSV,2,1,02,05,40,083,46,12,17,308,41") +
           nmeaSentence("GLGSV,1,1,02,70,45,120,40,71,10,300,") + nmeaSentence("GAGSV,1,1,01,301,30,270,33"));
    h.deliver();
    ASSERT_FALSE(h.complete.satelliteReports.empty());
    EXPECT_EQ(nmeaUsageByPrn(h.complete.satelliteReports.back()),
              (std::map<std::int32_t, std::int32_t>{{5, 2}, {12, 1}, {70, 2}, {71, 1}, {301, 2}}));
}

TEST(NmeaReceiver, LaterGsvMessagesBorrowMissingValuesFromMessageOne) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    // The four entries of message 1 are kept by position in the sentence, and later messages of
    // the same system fill their gaps from the same position.
    h.feed(nmeaSentence("GPGSV,3,1,10,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45"));
    h.deliver();
    const std::size_t reportsAfterFirst = h.complete.satelliteReports.size();
    // 05 lacks elevation and signal strength and takes 40 and 46 from the first entry, 01; 08
    // lacks all three values and takes those of the fourth, 04. What a sentence does give, such as
    // the azimuth 120 of 05, stays.
    h.feed(nmeaSentence("GPGSV,3,2,10,05,,120,,06,14,,,07,50,200,30,08,,,") +
           // No GLONASS message 1 was seen: nothing to borrow.
           nmeaSentence("GLGSV,3,2,09,70,,100,30"));
    h.deliver();
    // Neither is the last message of its cycle.
    EXPECT_EQ(h.complete.satelliteReports.size(), reportsAfterFirst);
    h.feed(nmeaSentence("GPGSV,3,3,10,400,10,10,10,,20,20,20"));
    h.deliver();
    ASSERT_GT(h.complete.satelliteReports.size(), reportsAfterFirst);
    std::map<std::int32_t, SatelliteInfo> byPrn;
    // Nine satellites are expected: 1 to 8 from the first two GPS messages, and 70 from GLONASS.
    // Message 3 adds none, but as the last of its cycle it brings the report.
    for (const SatelliteInfo& s : h.complete.satelliteReports.back()) byPrn[s.prn] = s;
    // Numbers of 331 and more, and entries without one, are left out.
    ASSERT_EQ(byPrn.size(), 9u);
    const SatelliteInfo& five = byPrn[5];
    EXPECT_EQ(five.elevation, 40);
    EXPECT_EQ(five.azimuth, 120);
    EXPECT_EQ(five.snr, 46);
    const SatelliteInfo& six = byPrn[6];
    EXPECT_EQ(six.elevation, 14);
    EXPECT_EQ(six.azimuth, 308);
    EXPECT_EQ(six.snr, 41);
    const SatelliteInfo& eight = byPrn[8];
    EXPECT_EQ(eight.elevation, 22);
    EXPECT_EQ(eight.azimuth, 228);
    EXPECT_EQ(eight.snr, 45);
    const SatelliteInfo& seventy = byPrn[70];
    // The slots are kept per system: 70 stands first in its sentence, yet its elevation stays 0
    // and does not become the 40 of GPS satellite 01.
    EXPECT_EQ(seventy.elevation, 0);
    EXPECT_EQ(seventy.azimuth, 100);
    EXPECT_EQ(seventy.usage, SatelliteInfo::kUsageInView);
}

TEST(NmeaReceiver, OtherSentencesFillTheirFields) {
    struct SentenceCase {
        const char* payload;
        std::uint32_t bits;
        // A pointer to the member under test lets one loop compare a different field for each
        // sentence.
        float GpsFix::*field;
        float value;
    };
    // Values arrive in the fix's units: the 246 feet of PGRMZ become 246 * 0.3048 = 74.98 m, DBT
    // gives its metres, 10.6, and not its feet, and a western longitude turns negative.
    const SentenceCase cases[] = {
        {"HCHDG,98.3,0.0,E,12.6,W", GpsFix::FIX_HEADING, &GpsFix::heading, 98.3f},
        {"RTMMF,4807.038,N,01131.000,E,90.0,12.5", GpsFix::FIX_ALTITUDE | GpsFix::FIX_POSITION,
         &GpsFix::altitude, 12.5f},
        {"SDDPT,10.5,0.5,100", GpsFix::FIX_DEPTH, &GpsFix::depth, 10.5f},
        {"SDDBT,34.4,f,10.6,M,5.7,F", GpsFix::FIX_DEPTH, &GpsFix::depth, 10.6f},
        {"YXMTW,17.5,C", GpsFix::FIX_WATER_TEMPERATURE, &GpsFix::waterTemperature, 17.5f},
        {"PGRMZ,246,f,3", GpsFix::FIX_ALTITUDE, &GpsFix::altitude, static_cast<float>(246 * 0.3048)},
        {"PGRME,15.0,M,45.0,M,25.0,M", GpsFix::FIX_HORIZONTAL_ERROR | GpsFix::FIX_VERTICAL_ERROR,
         &GpsFix::verticalError, 45.0f},
        {"GPGLL,4916.45,N,12311.12,W,225443,A,A", GpsFix::FIX_POSITION, &GpsFix::longitude,
         static_cast<float>(-(123 + 11.12 / 60))},
    };
    for (const SentenceCase& c : cases) {
        NmeaRig n;
        ReceiverHarness& h = n.rig;
        // The GGAs carry the mode, no position and no altitude.
        h.feed(nmeaSentence("GPGGA,225443,,,,,1,08,0.9,,,,,,") + nmeaSentence(c.payload) +
               nmeaSentence("GPGGA,225445,,,,,1,08,0.9,,,,,,"));
        // Only the GGA of 225445 ends the epoch; the GLL repeats 225443 and so stays in the same
        // epoch as the first GGA.
        h.deliver();
        ASSERT_EQ(h.complete.fixes.size(), 1u) << c.payload;
        const GpsFix& fix = h.complete.fixes[0];
        EXPECT_TRUE(fix.has(c.bits)) << c.payload;
        EXPECT_FLOAT_EQ(fix.*c.field, c.value) << c.payload;
    }

    // GLL with status V gives no position.
    NmeaRig n;
    n.rig.feed(nmeaSentence("GPGGA,225443,,,,,1,08,0.9,,,,,,") +
               nmeaSentence("GPGLL,4916.45,N,12311.12,W,225443,V,A") +
               nmeaSentence("GPGGA,225445,,,,,1,08,0.9,,,,,,"));
    n.rig.deliver();
    ASSERT_FALSE(n.rig.complete.fixes.empty());
    EXPECT_FALSE(n.rig.complete.fixes.back().has(GpsFix::FIX_POSITION));
}

TEST(NmeaReceiver, StaleEpochIsPublishedAfterSixSeconds) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    h.feed(nmeaGgaAt("090000") + nmeaGgaAt("090001"));
    h.deliver();
    ASSERT_EQ(h.complete.fixes.size(), 1u);
    // Epoch 090001 gets no successor; bytes keep coming.
    h.advance(6000);
    // A bare line end holds no sentence but still makes processData() look for a stale epoch,
    // which an empty read does not. At exactly 6000 ms the epoch still waits, because its age must
    // exceed the limit.
    h.feed("\r\n");
    h.deliver();
    EXPECT_EQ(h.complete.fixes.size(), 1u);
    h.advance(1);
    h.feed("\r\n");
    h.deliver();
    EXPECT_EQ(h.complete.fixes.size(), 2u);
    // With nothing new in the epoch nothing more is published.
    h.advance(7000);
    h.feed("\r\n");
    h.deliver();
    EXPECT_EQ(h.complete.fixes.size(), 2u);
}

TEST(NmeaReceiver, ProcessDataDecidesOnSentencesGarbageAndSilence) {
    const std::string gga = nmeaGgaAt("101010");
    {
        // Right after open, 20 bytes from the middle of a sentence.
        NmeaRig n;
        EXPECT_EQ(n.rig.feed(gga.substr(10, 20)), 2);
    }
    {
        NmeaRig n;
        ReceiverHarness& h = n.rig;
        // The beginning is kept until the next read, which completes the sentence; without that,
        // both halves would count as garbage.
        EXPECT_EQ(h.feed(gga.substr(0, 12)), 0);  // a sentence begins
        EXPECT_EQ(h.feed(gga.substr(12)), 1);
        EXPECT_EQ(h.feed(nmeaGgaAt("101011")), 1);  // publishes
        const std::uint32_t published = n.receiver().sentenceHandler().lastPublishTick();
        // After a publication garbage is borne for 5 s.
        h.advance(4999);
        EXPECT_EQ(h.feed("garbage, no sentence"), 0);
        // Now 5000 ms have passed since the publication, and the tolerance ends there. Silence is
        // measured differently: below, exactly 5000 ms without data is still undecided.
        h.advance(1);
        EXPECT_EQ(h.feed("garbage, no sentence"), 2);
        EXPECT_EQ(h.ticks.ticks() - published, 5000u);
    }
    {
        NmeaRig n;
        ReceiverHarness& h = n.rig;
        h.advance(5000);
        EXPECT_EQ(h.feedNothing(), 0);
        EXPECT_TRUE(h.rawLog.lines.empty());
        h.advance(1);
        EXPECT_EQ(h.feedNothing(), 2);
        EXPECT_EQ(h.rawLog.lines,
                  (std::vector<std::u16string>{u"Long silence detected (NMEA-0183, COM3:)."}));
        // Bytes count as data: the silence starts again.
        h.feed("x");
        // The single byte restarted the clock although it was no sentence, so 5000 ms later the
        // silence is again just within its limit.
        h.advance(5000);
        EXPECT_EQ(h.feedNothing(), 0);
    }
}

TEST(NmeaReceiver, SentencesWithWrongChecksumsAreCountedAsDamagedData) {
    const std::string good = nmeaGgaAt("101010");
    std::string bad = good;
    // One digit of the checksum changed: the sentence is whole but damaged.
    const std::size_t star = bad.find('*');
    // Whatever the digit was, it changes: a 0 becomes 1 and anything else becomes 0, so the
    // checksum cannot match by chance.
    bad[star + 1] = bad[star + 1] == '0' ? '1' : '0';
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    // One good sentence is enough for the result 1, even between two damaged ones, and both of
    // those are still counted.
    EXPECT_EQ(h.feed(bad + good + bad), 1);
    EXPECT_EQ(h.source.dataCounter(), 2u);
    // Cut in the middle: counted once, when its tail arrives.
    EXPECT_EQ(h.feed(bad.substr(0, 20)), 0);
    EXPECT_EQ(h.source.dataCounter(), 2u);
    h.feed(bad.substr(20));
    EXPECT_EQ(h.source.dataCounter(), 3u);
    // Garbage is no damaged sentence.
    h.feed("no sentence here");
    EXPECT_EQ(h.source.dataCounter(), 3u);

    // The receiver search counts nothing.
    NmeaRig detecting;
    detecting.rig.receiver->setDetectOnly(true);
    ASSERT_TRUE(detecting.rig.receiver->open());
    // The parser gets the sentence without a handler in this mode, and the counter of the source
    // stays at 0.
    detecting.rig.feed(bad);
    EXPECT_EQ(detecting.rig.source.dataCounter(), 0u);
}

TEST(NmeaReceiver, DetectOnlyChecksSentencesAndReportsNothing) {
    NmeaRig n;
    ReceiverHarness& h = n.rig;
    h.receiver->setDetectOnly(true);
    ASSERT_TRUE(h.receiver->open());
    EXPECT_EQ(h.feed(nmeaGgaAt("101010")), 1);
    // Eight seconds of changing times would publish epochs in normal operation; here each sentence
    // is only checked, so the result is 1 while fixes and satellite reports stay empty.
    for (int k = 1; k <= 8; ++k) {
        h.advance(1000);
        EXPECT_EQ(h.feed(nmeaGgaAt("10101" + std::to_string(k)) + nmeaRmcAt("10101" + std::to_string(k)) +
                         nmeaSentence("GPGSV,1,1,01,05,40,083,46")),
                  1);
    }
    h.deliver();
    EXPECT_TRUE(h.everything.fixes.empty());
    EXPECT_TRUE(h.everything.satelliteReports.empty());
    // Nothing is published, so garbage still counts as the protocol's absence.
    EXPECT_EQ(h.feed("no sentence here"), 2);
}

}  // namespace
}  // namespace gps
