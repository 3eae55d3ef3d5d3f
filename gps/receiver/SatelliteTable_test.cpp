/*
 * Drives the satellite table of a receiver built by the harness and reads back what its source was
 * told. The harness clock is moved by hand, so the 2 s and 15 s limits are tested to the
 * millisecond. Reports are looked at only after deliver() has passed them on.
 */
#include "gps/receiver/SatelliteTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gps/receiver/NmeaReceiver.h"
#include "gps/testing/ReceiverHarness.h"

namespace gps {
namespace {

using app::SatelliteInfo;
using testing::ReceiverHarness;

// Only number and signal strength vary between the tests; the other values are fixed filler.
SatelliteInfo tableSatellite(std::int32_t prn, std::int32_t snr) {
    SatelliteInfo info;
    info.prn = prn;
    info.elevation = 30;
    info.azimuth = 120;
    info.snr = snr;
    info.usage = SatelliteInfo::kUsageInView;
    return info;
}

// Keeps the order of the report, so the comparisons check order as well as content.
std::vector<std::int32_t> tablePrns(const std::vector<SatelliteInfo>& satellites) {
    std::vector<std::int32_t> prns;
    for (const SatelliteInfo& s : satellites) prns.push_back(s.prn);
    return prns;
}

TEST(SatelliteTable, SameNumberTwiceKeepsOneEntryWithTheSecondRecord) {
    ReceiverHarness h(&NmeaReceiver::create);
    SatelliteTable& table = h.receiver->satellites();
    table.update(tableSatellite(5, 30));
    table.update(tableSatellite(7, 31));
    // Satellite 5 is replaced in place: it stays ahead of 7 and takes the new strength of 44.
    table.update(tableSatellite(5, 44));
    table.expireAndReport();
    h.deliver();
    ASSERT_EQ(h.complete.satelliteReports.size(), 1u);
    const std::vector<SatelliteInfo>& report = h.complete.satelliteReports[0];
    EXPECT_EQ(tablePrns(report), (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(report[0].snr, 44);
}

TEST(SatelliteTable, SatellitesLeaveFifteenSecondsAfterTheirLastUpdate) {
    ReceiverHarness h(&NmeaReceiver::create);
    SatelliteTable& table = h.receiver->satellites();
    table.update(tableSatellite(3, 30));
    table.update(tableSatellite(9, 30));
    table.update(tableSatellite(12, 30));
    h.advance(1000);
    table.update(tableSatellite(9, 35));
    h.advance(14000);  // 3 and 12: 15 s; 9: 14 s
    // An age of exactly 15000 ms is not yet over the limit, so all three stay.
    table.expireAndReport();
    EXPECT_EQ(tablePrns({table.satellites().begin(), table.satellites().end()}),
              (std::vector<std::int32_t>{3, 9, 12}));
    // Now 3 and 12 are 15001 ms old and go, while 9 is 14001 ms old and stays.
    h.advance(1);
    table.expireAndReport();
    h.deliver();
    // The order of the rest is kept.
    EXPECT_EQ(tablePrns(h.complete.satelliteReports.back()), (std::vector<std::int32_t>{9}));
    // Satellite 9 reaches 15001 ms too; the emptied list is still reported, which tells the source
    // that nothing is left.
    h.advance(1000);
    table.expireAndReport();
    h.deliver();
    EXPECT_TRUE(h.complete.satelliteReports.back().empty());
}

TEST(SatelliteTable, UpdateMoreThanTwoSecondsAfterTheLastReportReportsTheStateBeforeIt) {
    ReceiverHarness h(&NmeaReceiver::create);
    SatelliteTable& table = h.receiver->satellites();
    table.update(tableSatellite(5, 30));
    table.expireAndReport();
    h.deliver();
    ASSERT_EQ(h.complete.satelliteReports.size(), 1u);

    h.advance(2000);
    table.update(tableSatellite(6, 30));  // 2 s exactly: no report
    h.deliver();
    EXPECT_EQ(h.complete.satelliteReports.size(), 1u);

    // At 2001 ms the update reports first and stores afterwards, so 7 is in the table but not in
    // the report.
    h.advance(1);
    table.update(tableSatellite(7, 30));
    h.deliver();
    ASSERT_EQ(h.complete.satelliteReports.size(), 2u);
    EXPECT_EQ(tablePrns(h.complete.satelliteReports[1]), (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(tablePrns({table.satellites().begin(), table.satellites().end()}),
              (std::vector<std::int32_t>{5, 6, 7}));
}

}  // namespace
}  // namespace gps
