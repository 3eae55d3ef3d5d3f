/*
 * Checks the protocol registry and the receivers its descriptors make. The first test reads the
 * descriptors, asks for them again to see that their addresses stay the same, then creates a
 * receiver from each and compares the concrete classes and starting values. The second test opens
 * fresh receivers that were never given a port.
 */
#include "gps/receiver/ReceiverProtocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gps/receiver/GpsReceiver.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/receiver/SirfReceiver.h"

namespace gps {
namespace {

TEST(ReceiverProtocols, NmeaThenSirfWithTheirKeysNamesAndDefaults) {
    os::Vector<const ReceiverProtocol*> protocols;
    protocols.pushBack(nullptr);  // the list is appended to
    ASSERT_TRUE(ReceiverProtocols::all(protocols));
    ASSERT_EQ(protocols.size(), 3u);
    EXPECT_EQ(protocols[0], nullptr);
    // Index 0 still holds the null pushed above, so the descriptors start at 1.
    const ReceiverProtocol& nmea = *protocols[1];
    const ReceiverProtocol& sirf = *protocols[2];
    EXPECT_EQ(std::u16string(nmea.key.c_str()), u"nmea");
    EXPECT_EQ(std::u16string(nmea.displayName.c_str()), u"NMEA-0183");
    EXPECT_EQ(nmea.enabledByDefault, 1);
    EXPECT_EQ(std::u16string(sirf.key.c_str()), u"sirf100");
    EXPECT_EQ(std::u16string(sirf.displayName.c_str()), u"SiRF binary");
    EXPECT_EQ(sirf.enabledByDefault, 0);

    // The same descriptors on every call.
    os::Vector<const ReceiverProtocol*> again;
    ASSERT_TRUE(ReceiverProtocols::all(again));
    // Addresses are compared, not contents: callers may keep the pointers between calls.
    EXPECT_EQ(again[0], &nmea);
    EXPECT_EQ(again[1], &sirf);

    const std::unique_ptr<GpsReceiver> nmeaReceiver = nmea.create();
    const std::unique_ptr<GpsReceiver> sirfReceiver = sirf.create();
    EXPECT_NE(dynamic_cast<NmeaReceiver*>(nmeaReceiver.get()), nullptr);
    EXPECT_NE(dynamic_cast<SirfReceiver*>(sirfReceiver.get()), nullptr);
    // The effective rate equals the default of 4800 until setBitRate() replaces it.
    for (GpsReceiver* receiver : {nmeaReceiver.get(), sirfReceiver.get()}) {
        EXPECT_EQ(receiver->defaultBitRate(), 4800);
        EXPECT_EQ(receiver->silenceTimeout(), 5000u);
        EXPECT_EQ(receiver->effectiveBitRate(), 4800);
        receiver->setBitRate(38400);
        EXPECT_EQ(receiver->effectiveBitRate(), 38400);
        EXPECT_FALSE(receiver->detectOnly());
        EXPECT_FALSE(receiver->openFailed());
    }
}

// open() must both return false and leave openFailed() set, whichever protocol is tried.
TEST(ReceiverProtocols, OpenWithoutAPortFails) {
    for (auto create : {&NmeaReceiver::create, &SirfReceiver::create}) {
        const std::unique_ptr<GpsReceiver> receiver = create();
        EXPECT_FALSE(receiver->open());
        EXPECT_TRUE(receiver->openFailed());
    }
}

}  // namespace
}  // namespace gps
