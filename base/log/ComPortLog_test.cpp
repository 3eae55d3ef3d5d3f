#include "base/log/ComPortLog.h"

#include <gtest/gtest.h>

#include <string>

#include "base/datetime/DateTime.h"
#include "base/log/LocalClock.h"
#include "base/settingsfile/BaseSettingsView.h"
#include "base/streams/FileStreams.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"

namespace os {
namespace {

class FixedClock final : public LocalClock {
public:
    DateTime now() override { return value; }
    DateTime value = DateTime::fromFields(2024, 1, 31, 17, 45, 2, 7, false);
};

std::string headerAt(const std::string& time) {
    return time + "> -----------------------\r\n" + time + "> Version: 1.0.0\r\n" + time +
           "> Today: 31 January 2024\r\n" + time + "> OEMInfo: " + testing::toUtf8(ComPortLog::oemInfo()) +
           "\r\n";
}

void noPause(std::uint32_t) {}

class ComPortLogTest : public ::testing::Test {
protected:
    void SetUp() override { setLogging(false); }
    void TearDown() override { setLogging(false); }
    static void setLogging(bool on) { BaseSettingsView::instance().LogCOMPorts.set(on); }

    static constexpr const char* kFile = "Logs/gps_log_20240131_174502.txt";

    testing::TempDeviceRoot root_;
    FixedClock clock_;
    ScopedLocalClock clockScope_{clock_};
};

TEST_F(ComPortLogTest, WritesNothingWhileTheSettingIsOff) {
    ComPortLog log;
    EXPECT_FALSE(log.isEnabled(String()));
    EXPECT_FALSE(log.write(String(u"$GPGGA")));
    EXPECT_FALSE(root_.existsOnHost("Logs"));
    EXPECT_FALSE(log.printLine(u"no file yet"));
}

TEST_F(ComPortLogTest, FirstLineOpensTheFileWithItsHeader) {
    {
        ComPortLog log;
        EXPECT_FALSE(log.write(String(u"before")));
        setLogging(true);
        EXPECT_TRUE(log.isEnabled(String()));
        EXPECT_TRUE(log.write(String(u"$GPRMC,100%,%d,%ls")));
        // Buffered: the bytes reach the file in blocks or when the log ends.
        EXPECT_EQ(root_.readFile(kFile), "");
        clock_.value = DateTime::fromFields(2024, 1, 31, 17, 45, 3, 250, false);
        EXPECT_TRUE(log.write(String(u"Z\u00FCrich \u20AC")));
        setLogging(false);
        EXPECT_FALSE(log.write(String(u"after")));
    }
    EXPECT_EQ(root_.readFile(kFile), headerAt("17:45:02@007") +
                                         "17:45:02@007> $GPRMC,100%,%d,%ls\r\n"
                                         "17:45:03@250> Z\xC3\xBCrich \xE2\x82\xAC\r\n");
}

TEST_F(ComPortLogTest, AnExistingFileIsContinued) {
    root_.makeFolder("Logs");
    root_.writeFile(kFile, "earlier\r\n");
    setLogging(true);
    {
        ComPortLog log;
        EXPECT_TRUE(log.write(String(u"line")));
    }
    EXPECT_EQ(root_.readFile(kFile), "earlier\r\n" + headerAt("17:45:02@007") + "17:45:02@007> line\r\n");
}

TEST_F(ComPortLogTest, AFileThatCannotBeOpenedLosesTheLine) {
    // A file where the log folder should be: nothing can be created in it.
    root_.writeFile("Logs", "not a folder");
    const FileWriter::PauseFunction previous = FileWriter::setOpenFailurePause(noPause);
    setLogging(true);
    {
        ComPortLog log;
        EXPECT_FALSE(log.write(String(u"lost")));
        EXPECT_FALSE(log.printLine(u"no stream"));
    }
    FileWriter::setOpenFailurePause(previous);
    EXPECT_EQ(root_.readFile("Logs"), "not a folder");
}

TEST(ComPortLogOemInfo, IsShortAndNeverEmpty) {
    const String info = ComPortLog::oemInfo();
    EXPECT_FALSE(info.isEmpty());
    EXPECT_LE(info.length(), 127u);
}

}  // namespace
}  // namespace os
