/*
 * Feeds gpsd lines as text to GpsdReports and compares the position record that comes back. The
 * caller passes the time in with a line and again when reading, so no daemon, socket or real clock
 * takes part and ageing is tested to the millisecond. Lines fed to one object build on each other:
 * a device list, a sky report, a position report and a fix sentence each add their part. Fresh
 * objects therefore separate the table cases, while the test of damaged lines keeps one object to
 * show that nothing in it moves.
 */
#include "platform/GpsdReports.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Lines as gpsd 3.22 writes them for a receiver replayed by gpsfake.
const char kDevices[] =
    R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/1","activated":"2026-06-14T23:56:00.565Z","native":0,"bps":4800,"parity":"N","stopbits":1,"cycle":1.00}]})";
// Two of the four satellites are marked used, so counts of used and of visible ones can't be mixed
// up unnoticed. PRN 70 has a fractional elevation, and PRN 24 lacks elevation and signal strength,
// to show what the whole-number fields then hold.
const char kSky[] =
    R"({"class":"SKY","device":"/dev/pts/1","xdop":1.51,"ydop":1.43,"vdop":2.10,"tdop":2.61,"hdop":1.30,"gdop":6.56,"pdop":2.50,"nSat":4,"uSat":2,"satellites":[{"PRN":1,"el":40.0,"az":83.0,"ss":46.0,"used":false,"gnssid":0,"svid":1},{"PRN":12,"el":7.0,"az":344.0,"ss":39.0,"used":true,"gnssid":0,"svid":12},{"PRN":70,"el":22.5,"az":228.0,"ss":45.0,"used":true,"gnssid":0,"svid":70},{"PRN":24,"az":10.0,"used":false}]})";
// The two altitudes differ (592.3 and 545.4), so swapping them would show. Longitude and magnetic
// variation are negative to cover the sign.
const char kTpv[] =
    R"({"class":"TPV","device":"/dev/pts/1","status":2,"mode":3,"time":"2026-06-14T23:56:14.250Z","ept":0.005,"lat":48.117366667,"lon":-11.516666667,"altHAE":592.3000,"altMSL":545.4000,"alt":545.4000,"epx":5.668,"track":84.4000,"magtrack":81.3000,"magvar":-3.1,"speed":11.524,"geoidSep":46.900,"eph":4.275})";

// The length goes along explicitly, without the terminating zero. Calls that leave out the time
// all count as arriving at 1000 ms, which the ages in the tests below are reckoned from.
GpsdReports::Report feedLine(GpsdReports& reports, const std::string& line, std::uint64_t now = 1000) {
    return reports.feed(line.data(), line.size(), now);
}

// Covers the full mapping: all three lines arrive at 1000 and the record is read at 1500, so the
// parts are 500 ms old and well inside the limit of 2000.
TEST(GpsdReportsTest, PositionAndSkyReportsFillTheRecord) {
    GpsdReports reports;
    EXPECT_EQ(feedLine(reports, kDevices), GpsdReports::Report::Devices);
    EXPECT_EQ(feedLine(reports, kSky), GpsdReports::Report::Sky);
    EXPECT_EQ(feedLine(reports, kTpv), GpsdReports::Report::Position);
    const GpsPosition record = reports.position(1500, 2000);

    EXPECT_EQ(record.version, kGpsRecordVersion);
    EXPECT_EQ(record.size, sizeof(GpsPosition));
    // Zero depends on the device list fed first; without one the record carries
    // kGpsDataHardwareOff, as the next test shows.
    EXPECT_EQ(record.dataFlags, 0u);
    // Compared for equality, so a flag set for a field the lines did not carry fails just as a
    // missing one does.
    EXPECT_EQ(record.validFields,
              kGpsValidUtcTime | kGpsValidLatitude | kGpsValidLongitude | kGpsValidSpeed | kGpsValidHeading |
                  kGpsValidMagneticVariation | kGpsValidAltitudeSeaLevel | kGpsValidAltitudeEllipsoid |
                  kGpsValidPositionDop | kGpsValidHorizontalDop | kGpsValidVerticalDop |
                  kGpsValidSatelliteCount | kGpsValidSatellitesUsedPrns | kGpsValidSatellitesInView |
                  kGpsValidSatellitesInViewPrns | kGpsValidSatellitesInViewElevation |
                  kGpsValidSatellitesInViewAzimuth | kGpsValidSatellitesInViewSnr);
    EXPECT_EQ(record.utcTime.year, 2026);
    EXPECT_EQ(record.utcTime.month, 6);
    EXPECT_EQ(record.utcTime.day, 14);
    EXPECT_EQ(record.utcTime.dayOfWeek, 0);  // a Sunday
    EXPECT_EQ(record.utcTime.hour, 23);
    EXPECT_EQ(record.utcTime.minute, 56);
    EXPECT_EQ(record.utcTime.second, 14);
    EXPECT_EQ(record.utcTime.milliseconds, 250);
    EXPECT_DOUBLE_EQ(record.latitude, 48.117366667);
    EXPECT_DOUBLE_EQ(record.longitude, -11.516666667);
    // 11.524 m/s in knots.
    EXPECT_NEAR(record.speed, 22.4008, 1e-3);
    EXPECT_FLOAT_EQ(record.heading, 84.4f);
    EXPECT_FLOAT_EQ(record.magneticVariation, -3.1f);
    EXPECT_FLOAT_EQ(record.altitudeSeaLevel, 545.4f);
    EXPECT_FLOAT_EQ(record.altitudeEllipsoid, 592.3f);
    EXPECT_EQ(record.fixType, kGpsFixType3D);
    // This follows from the report's status of 2; the reports without a status in the next test
    // give plain GPS quality.
    EXPECT_EQ(record.fixQuality, kGpsFixQualityDifferential);
    EXPECT_FLOAT_EQ(record.positionDop, 2.5f);
    EXPECT_FLOAT_EQ(record.horizontalDop, 1.3f);
    EXPECT_FLOAT_EQ(record.verticalDop, 2.1f);

    // Counts the used satellites only, PRN 12 and 70, whose numbers are packed to the front of
    // their own array. The arrays of satellites in view keep all four in report order.
    EXPECT_EQ(record.satelliteCount, 2u);
    EXPECT_EQ(record.satellitesUsedPrns[0], 12u);
    EXPECT_EQ(record.satellitesUsedPrns[1], 70u);
    ASSERT_EQ(record.satellitesInView, 4u);
    const std::uint32_t prns[] = {1, 12, 70, 24};
    // 22.5 degrees becomes 22, and the elevation PRN 24 does not give reads as 0. Its entry still
    // stays in the list, so the same index means the same satellite in all four arrays.
    const std::int32_t elevations[] = {40, 7, 22, 0};
    const std::int32_t azimuths[] = {83, 344, 228, 10};
    const std::int32_t snrs[] = {46, 39, 45, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(record.satellitesInViewPrns[i], prns[i]) << i;
        EXPECT_EQ(record.satellitesInViewElevation[i], elevations[i]) << i;
        EXPECT_EQ(record.satellitesInViewAzimuth[i], azimuths[i]) << i;
        EXPECT_EQ(record.satellitesInViewSnr[i], snrs[i]) << i;
    }
}

TEST(GpsdReportsTest, FixKindsAgeAndTheAttachedReceiver) {
    // The mode decides which fields count, whatever else the report holds: mode 1 drops the
    // coordinates but keeps the time, and mode 2 drops both altitudes. In the last case a latitude
    // of 95.5 also takes the good longitude with it, while the heading and the fix type stay.
    const struct {
        const char* line;
        std::int32_t fixType;
        std::int32_t fixQuality;
        std::uint32_t validFields;
    } cases[] = {
        {R"({"class":"TPV","mode":1,"time":"2026-06-14T23:56:14.000Z","lat":48.1,"lon":11.5})",
         kGpsFixTypeUnknown, kGpsFixQualityUnknown, kGpsValidUtcTime},
        {R"({"class":"TPV","mode":2,"lat":48.1,"lon":11.5,"altHAE":600,"altMSL":550})", kGpsFixType2D,
         kGpsFixQualityGps, kGpsValidLatitude | kGpsValidLongitude},
        {R"({"class":"TPV","mode":3,"lat":48.1,"lon":11.5,"altMSL":550})", kGpsFixType3D, kGpsFixQualityGps,
         kGpsValidLatitude | kGpsValidLongitude | kGpsValidAltitudeSeaLevel},
        // Positions outside the globe and values beyond any float are
        // dropped, not passed on.
        {R"({"class":"TPV","mode":3,"lat":95.5,"lon":11.5,"speed":1e300,"track":84})", kGpsFixType3D,
         kGpsFixQualityGps, kGpsValidHeading},
    };
    // A new object for each case, so a field left by the case before can't pass for one of this
    // line.
    for (const auto& c : cases) {
        GpsdReports reports;
        ASSERT_EQ(feedLine(reports, c.line), GpsdReports::Report::Position) << c.line;
        const GpsPosition record = reports.position(1000, 2000);
        EXPECT_EQ(record.fixType, c.fixType) << c.line;
        EXPECT_EQ(record.fixQuality, c.fixQuality) << c.line;
        EXPECT_EQ(record.validFields, c.validFields) << c.line;
    }

    GpsdReports reports;
    // Until the daemon lists a receiver, the hardware counts as off.
    EXPECT_EQ(reports.position(0, 2000).dataFlags, kGpsDataHardwareOff);
    feedLine(reports, kDevices);
    EXPECT_TRUE(reports.hasDevice());
    // Sky and position get different times so that they expire apart. With a maximum age of 2000
    // the sky part lasts through 3000 and the position part through 4000.
    feedLine(reports, kSky, 1000);
    feedLine(reports, kTpv, 2000);
    // The limit is inclusive: at 3000 the sky report is exactly 2000 ms old and still counts.
    EXPECT_EQ(reports.position(3000, 2000).validFields & kGpsValidSatellitesInView,
              kGpsValidSatellitesInView);
    // Older than the maximum age: the sky part goes first, then the rest.
    GpsPosition record = reports.position(3001, 2000);
    // The flags a position report can set fill the low eight bits, so a bit above them would be
    // left over from the expired sky report.
    EXPECT_EQ(record.validFields & ~0xFFu, 0u);
    EXPECT_EQ(record.satellitesInView, 0u);
    EXPECT_NE(record.validFields & kGpsValidLatitude, 0u);
    EXPECT_EQ(reports.position(4001, 2000).validFields, 0u);
    // An empty list means the receiver is gone, unlike no list at all, which leaves it unknown;
    // both read as hardware off.
    feedLine(reports, R"({"class":"DEVICES","devices":[]})");
    EXPECT_FALSE(reports.hasDevice());
    EXPECT_EQ(reports.position(4001, 2000).dataFlags, kGpsDataHardwareOff);
    // A single DEVICE report with an activation time is enough to bring the receiver back, without
    // a new list.
    feedLine(reports, R"({"class":"DEVICE","path":"/dev/pts/1","activated":"2026-06-14T23:56:00.885Z"})");
    EXPECT_TRUE(reports.hasDevice());
}

// A receiver that sends only GGA and RMC gets no sky report from gpsd 3.22:
// the fix sentence passed on with the reports is all that carries its
// dilution and its count of satellites in use.
TEST(GpsdReportsTest, TheFixSentenceFillsWhatNoSkyReportGives) {
    // The fields that matter here are 08, the satellites in use, and 1.0, the horizontal dilution.
    // Both differ from the values in kSky (2 and 1.3), so the result tells which source was taken.
    const char kGga[] = "$GPGGA,120004.00,5230.9600,N,01322.6200,E,1,08,1.0,50.0,M,40.0,M,,*5E";
    // The expected dilution and count are compared only where their valid flag is expected; the
    // zeros in the other rows are fillers.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool hdopValid;
        float hdop;
        bool countValid;
        std::uint32_t count;
    };
    // The sky report wins by its kind, not by arrival: the sentence comes last in that case and
    // still loses. The choice is made per field, so with no satellite marked used the dilution is
    // the sky's 1.2 and the count the sentence's 8. In the last case the checksum 0B matches the
    // text, so it is the fields -8 and 1e3 themselves that must be turned down.
    const Case cases[] = {
        {"position and fix sentence", {kTpv, kGga}, true, 1.0f, true, 8},
        {"a line end is no part of the sentence", {kTpv, std::string(kGga) + "\r"}, true, 1.0f, true, 8},
        {"another talker",
         {kTpv, "$GNGGA,120004.00,5230.9600,N,01322.6200,E,1,11,0.7,50.0,M,40.0,M,,*4E"},
         true,
         0.7f,
         true,
         11},
        {"the sky report wins", {kSky, kTpv, kGga}, true, 1.3f, true, 2},
        {"a sky report that marks none used leaves the count to the sentence",
         {R"({"class":"SKY","hdop":1.20,"satellites":[{"PRN":3,"el":10,"az":20,"ss":30,"used":false}]})",
          kTpv, kGga},
         true,
         1.2f,
         true,
         8},
        {"a wrong checksum",
         {kTpv, "$GPGGA,120004.00,5230.9600,N,01322.6200,E,1,08,1.0,50.0,M,40.0,M,,*5F"},
         false,
         0,
         false,
         0},
        {"not a fix sentence",
         {kTpv, "$GPRMC,120004.00,A,5230.9600,N,01322.6200,E,3.0,45.0,010526,,,A*66"},
         false,
         0,
         false,
         0},
        {"empty fields", {kTpv, "$GPGGA,120004.00,,,,,0,,,,,,,,*4F"}, false, 0, false, 0},
        {"fields that are no numbers",
         {kTpv, "$GPGGA,120004.00,5230.9600,N,01322.6200,E,1,-8,1e3,50.0,M,40.0,M,,*0B"},
         false,
         0,
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsdReports reports;
        for (const std::string& line : c.lines) feedLine(reports, line);
        const GpsPosition record = reports.position(1500, 2000);
        EXPECT_EQ((record.validFields & kGpsValidHorizontalDop) != 0, c.hdopValid);
        if (c.hdopValid) {
            EXPECT_FLOAT_EQ(record.horizontalDop, c.hdop);
        }
        EXPECT_EQ((record.validFields & kGpsValidSatelliteCount) != 0, c.countValid);
        if (c.countValid) {
            EXPECT_EQ(record.satelliteCount, c.count);
        }
    }
    // A sentence ages as the reports do.
    GpsdReports reports;
    // At 3001 the sentence is 2001 ms old, one past the limit. No sky report was fed, so the
    // dilution could come from nowhere else.
    feedLine(reports, kGga, 1000);
    EXPECT_EQ(reports.position(3001, 2000).validFields & kGpsValidHorizontalDop, 0u);
}

TEST(GpsdReportsTest, MoreSatellitesThanTheRecordHoldsAreCutButAllUsedOnesCounted) {
    std::string line = R"({"class":"SKY","satellites":[)";
    // The comma goes before all entries but the first, which keeps the array valid JSON.
    for (int i = 1; i <= 20; ++i)
        line += (i > 1 ? "," : "") + std::string(R"({"PRN":)") + std::to_string(i) +
                R"(,"el":10,"az":20,"ss":30,"used":true})";
    line += "]}";
    GpsdReports reports;
    ASSERT_EQ(feedLine(reports, line), GpsdReports::Report::Sky);
    const GpsPosition record = reports.position(1000, 2000);
    // The list in view stops at the array size, but the count of used satellites goes on to 20. A
    // reader of the record must therefore not use satelliteCount as the bound for
    // satellitesUsedPrns.
    EXPECT_EQ(record.satellitesInView, kGpsMaxSatellites);
    EXPECT_EQ(record.satelliteCount, 20u);
    // Index 11 holding PRN 12 shows that the first satellites of the report are kept, in order.
    EXPECT_EQ(record.satellitesInViewPrns[11], 12u);
    EXPECT_EQ(record.satellitesUsedPrns[11], 12u);
}

TEST(GpsdReportsTest, HostileLinesAreNoReportsAndLeaveTheRecord) {
    // The first would keep the daemon's own parser busy for ever.
    const char* const lines[] = {
        R"({"class":"DEVICES","devices":[{{"class":"DEVICES","devices":[{{"class":"DEVICES","devices":[{)",
        R"({"class":"TPV","mode":3,"lat":1}x)",
        R"({"class":"TPV","mode":3,"lat":01})",
        R"({"class":"TPV","mode":"3","lat":1,"lon":2})",
        R"({"class":"SKY","satellites":[[[[[[[[1]]]]]]]]})",
        R"({"class":"SKY","satellites":{}})",
        R"({"class":"TPV")",
        R"({"class":"ERROR","message":"unrecognized request"})",
        R"(["class","TPV"])",
        "",
    };
    GpsdReports reports;
    // A filled record comes first, so that a damaged line which clears or overwrites something is
    // noticed.
    feedLine(reports, kTpv);
    const GpsPosition before = reports.position(1000, 2000);
    for (const char* line : lines) {
        const GpsdReports::Report kind = feedLine(reports, line);
        // A position report without a mode the parser accepts changes
        // nothing either.
        if (kind == GpsdReports::Report::Position) {
            // The one line allowed to count as a position report: its JSON is sound, only the mode
            // is a string. The record must still stay as it was.
            EXPECT_STREQ(line, R"({"class":"TPV","mode":"3","lat":1,"lon":2})");
        } else {
            EXPECT_EQ(kind, GpsdReports::Report::Other) << line;
        }
        const GpsPosition after = reports.position(1000, 2000);
        // Feeding and reading all happen at 1000, so age can't explain a difference. Comparing the
        // bytes also covers fields whose valid flag is not set.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << line;
    }
    // A line longer than the reports take.
    std::string longLine = kTpv;
    // The spaces go in before the closing brace, so the line is still valid JSON and only its
    // length can be the reason to turn it down.
    longLine.insert(longLine.size() - 1, std::string(GpsdReports::kMaxLineLength, ' '));
    EXPECT_EQ(feedLine(reports, longLine), GpsdReports::Report::Other);
}

// The gpsdreports_fuzz corpus (tools/make_fuzz_seeds.py): each seed holds
// the reports its name promises, so the fuzzer starts from lines that reach
// every part of the mapping.
TEST(GpsdReportsTest, TheFuzzSeedsCarryTheReportsTheyAreNamedFor) {
    // The sentence count defaults to 0, so only the row with NMEA lines names it.
    const struct {
        const char* seed;
        int positions;
        int skies;
        int devices;
        int sentences = 0;
    } seeds[] = {
        {"session", 4, 4, 1},
        // Mode 0 is the daemon's "not seen yet": no report.
        {"position_forms", 8, 0, 0},
        {"sky_forms", 0, 6, 0},
        {"devices", 0, 0, 4},
        // One line only repeats its keys, which is still JSON.
        {"damaged", 1, 0, 0},
        // Two fix sentences of two talkers; a wrong checksum and another
        // sentence are none.
        {"nmea_forms", 1, 0, 0, 2},
    };
    // The folder is found from the path this source was compiled under, so the source tree must be
    // in place when the test runs.
    const std::filesystem::path folder =
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "gpsdreports_fuzz";
    for (const auto& s : seeds) {
        std::ifstream in(folder / s.seed, std::ios::binary);
        ASSERT_TRUE(in) << s.seed;
        GpsdReports reports;
        // One counter for each Report value, indexed by the enum; a new value needs a larger
        // array. Lines of kind Other are counted but not compared.
        int counts[5] = {};
        for (std::string line; std::getline(in, line);) ++counts[static_cast<int>(feedLine(reports, line))];
        EXPECT_EQ(counts[static_cast<int>(GpsdReports::Report::Position)], s.positions) << s.seed;
        EXPECT_EQ(counts[static_cast<int>(GpsdReports::Report::Sky)], s.skies) << s.seed;
        EXPECT_EQ(counts[static_cast<int>(GpsdReports::Report::Devices)], s.devices) << s.seed;
        EXPECT_EQ(counts[static_cast<int>(GpsdReports::Report::Sentence)], s.sentences) << s.seed;
    }
}

}  // namespace
}  // namespace platform
