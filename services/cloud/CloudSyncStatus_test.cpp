// The log tells the status as the map's cloud button shows it, once per
// change of what is shown.
#include "services/cloud/CloudSyncStatus.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/log/Log.h"
#include "base/testing/TempDeviceRoot.h"

namespace services {
namespace {

class CloudSyncStatusLog : public ::testing::Test {
protected:
    CloudSyncStatusLog() {
        // Members are built before this body runs, so the log is reset with the temporary root
        // already in place. The destructor's body likewise runs while the root still exists.
        os::Log::resetForTests();
        app::testing::freshSettings();
    }
    ~CloudSyncStatusLog() override {
        app::testing::dropSettings();
        os::Log::resetForTests();
    }

    std::vector<std::string> logged() const {
        std::vector<std::string> messages;
        std::istringstream lines(root.readFile("log.txt"));
        for (std::string line; std::getline(lines, line);) {
            // Keeps what follows the line's prefix; the 3 skips the three characters of the mark
            // itself. A line without the mark is left out of the result.
            const std::size_t prefixEnd = line.find("]: ");
            if (prefixEnd != std::string::npos) messages.push_back(line.substr(prefixEnd + 3));
        }
        return messages;
    }

    os::testing::TempDeviceRoot root;
    CloudSyncStatus status;
};

TEST_F(CloudSyncStatusLog, EachShownChangeIsOneLine) {
    // The other inputs are still 0, so switching on alone already reads as synchronised.
    status.setTurnedOn(true);
    status.setSyncState(3);
    status.setConnection(1, os::String());  // still in progress: no line
    status.setConnection(3, os::String());
    status.setSyncState(1);
    status.setSyncState(0);  // still synchronised
    status.setConnection(2, os::String(u"Connection failed"));
    // The code stays 3 here and only the text differs, which is enough for a new line.
    status.setConnection(2, os::String(u"Connection failed: -2"));
    // With the connection's text gone, the same code falls back to the general error wording.
    status.setConnection(2, os::String());
    // The connection is still at 2, but the switch ranks above it.
    status.setTurnedOn(false);
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "cloud: status \"Synchronized\"",
                            "cloud: status \"Synchronization in progress\"",
                            "cloud: status \"Synchronized\"",
                            "cloud: status \"Connection failed\"",
                            "cloud: status \"Connection failed: -2\"",
                            "cloud: status \"Synchronization error\"",
                            "cloud: status \"Turned off\"",
                        }));
}

}  // namespace
}  // namespace services
