#include "base/log/Log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/log/LocalClock.h"
#include "base/system/Clock.h"
#include "base/system/VersionInfo.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"

namespace os {
namespace {

class FixedClock final : public LocalClock {
public:
    DateTime now() override { return value; }
    DateTime value = DateTime::fromFields(2024, 1, 31, 17, 45, 2, 123, false);
};

std::string header() {
    const std::string flavour = testing::toUtf8(VersionInfo::instance().buildFlavour());
    return "\n=== Program start ===\nDate: 31.01.2024; Time: 17:45:02; Version: 1.0.0; Platform: " + flavour +
           "; Device: " + flavour + "\n\n";
}

std::vector<std::u16string> gDebugLines;
void recordDebugLine(const char16_t* text) { gDebugLines.emplace_back(text); }

// A fresh run in a temporary device root, with the clock at 17:45:02.123 and
// the tick counter at 50042.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::resetForTests();
        gDebugLines.clear();
        previousDebug_ = Log::setDebugOutput(recordDebugLine);
    }
    void TearDown() override {
        Log::setDebugOutput(previousDebug_);
        Log::resetForTests();
    }
    std::string logText() const { return root_.readFile("log.txt"); }

    testing::TempDeviceRoot root_;
    FixedClock clock_;
    ScopedLocalClock clockScope_{clock_};
    ManualTickSource ticks_{50042};
    ScopedTickSource tickScope_{ticks_};
    Log::DebugOutput previousDebug_ = nullptr;
};

TEST_F(LogTest, FirstLineOfARunCarriesTheStartHeader) {
    Log::printf(u"Hello %ls, %d%% done", u"world", 5);
    clock_.value = DateTime::fromFields(2024, 1, 31, 17, 45, 3, 0, false);
    ticks_.set(12345);
    Log::printf(u"second\n");
    Log::printf(u"");
    EXPECT_EQ(logText(), header() +
                             "17:45:02 [0042]: Hello world, 5% done\n"
                             "17:45:03 [2345]: second\n"
                             "17:45:03 [2345]: \n");
}

TEST_F(LogTest, LinesAreAppendedToAnExistingFile) {
    root_.writeFile("log.txt", "earlier run\n");
    Log::printf(u"now");
    EXPECT_EQ(logText(), "earlier run\n" + header() + "17:45:02 [0042]: now\n");
}

TEST_F(LogTest, DisabledLinesAndDebugLinesLeaveTheHeaderPending) {
    Log::print(0, u"off");
    EXPECT_FALSE(root_.existsOnHost("log.txt"));
    Log::debugPrint(u"to the debugger %d", 7);
    ASSERT_EQ(gDebugLines.size(), 1u);
    EXPECT_EQ(gDebugLines[0], u"17:45:02 [0042]: to the debugger 7\n");
    EXPECT_FALSE(root_.existsOnHost("log.txt"));
    Log::print(1, u"on");
    EXPECT_EQ(logText(), header() + "17:45:02 [0042]: on\n");
}

TEST_F(LogTest, WrittenLinesAreNotFormatsAgainAndTextIsUtf8) {
    Log::printf(u"%ls", u"100% %d %ls Z\u00FCrich \u20AC");
    EXPECT_EQ(logText(), header() + "17:45:02 [0042]: 100% %d %ls Z\xC3\xBCrich \xE2\x82\xAC\n");
}

TEST_F(LogTest, LongLinesAreCutToTheBuffer) {
    // The prefix "17:45:02 [0042]: " takes 17 units; the buffer holds 8191
    // units and the terminator.
    struct Cut {
        std::uint32_t messageLength;
        std::uint32_t lineLength;
        bool newline;
    } cases[] = {
        {8173, 8191, true},   // room left for the newline
        {8174, 8191, false},  // full: no newline
        {9000, 8191, false},  // cut
    };
    for (const Cut& c : cases) {
        const std::u16string message(c.messageLength, u'x');
        char16_t buffer[Log::LineBufferSize];
        auto pack = makeFormatArgs(message.c_str());
        FormatArgList list = pack.list();
        const std::uint32_t length = Log::formatLine(false, true, u"%ls", list, buffer, Log::LineBufferSize);
        EXPECT_EQ(length, c.lineLength) << c.messageLength;
        EXPECT_EQ(std::char_traits<char16_t>::length(buffer), c.lineLength) << c.messageLength;
        EXPECT_EQ(buffer[c.lineLength - 1] == u'\n', c.newline) << c.messageLength;
        EXPECT_EQ(std::u16string(buffer, 17), u"17:45:02 [0042]: ");
    }

    const std::u16string longMessage(9000, u'y');
    Log::printf(u"%ls", longMessage.c_str());
    const std::string text = logText();
    EXPECT_EQ(text.size(), 8191u);
    EXPECT_EQ(text.substr(0, header().size()), header());
    EXPECT_EQ(text.back(), 'y');
}

TEST(LogAppendFormat, StopsAtTheEndOfTheBuffer) {
    char16_t buffer[8];
    std::uint32_t index = Log::appendFormat(buffer, 8, 0, u"a%dc", 2);
    EXPECT_EQ(index, 3u);
    index = Log::appendFormat(buffer, 8, index, u"defghij");
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(std::u16string(buffer), u"a2cdefg");
    EXPECT_EQ(Log::appendFormat(buffer, 8, index, u"more"), 7u);
    EXPECT_EQ(std::u16string(buffer), u"a2cdefg");
    // An index far past the end (even one whose successor wraps) is returned
    // unchanged and nothing is written.
    EXPECT_EQ(Log::appendFormat(buffer, 8, UINT32_MAX, u"more"), UINT32_MAX);
    EXPECT_EQ(std::u16string(buffer), u"a2cdefg");
    // Exactly filling the room up to the terminator fits.
    index = Log::appendFormat(buffer, 8, 3, u"%s", "1234");
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(std::u16string(buffer), u"a2c1234");
}

TEST_F(LogTest, LinesOfThreadsNeverInterleave) {
    constexpr int kThreads = 4;
    constexpr int kLines = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            const std::u16string filler(300, static_cast<char16_t>(u'a' + t));
            for (int i = 0; i < kLines; ++i) Log::printf(u"%d %ls", t, filler.c_str());
        });
    for (std::thread& t : threads) t.join();

    // The thread that takes the start header may reach the lock after
    // another thread's line, so the header is looked for once anywhere (it
    // always comes whole, in front of a line of its own thread).
    std::string text = logText();
    const std::size_t headerAt = text.find(header());
    ASSERT_NE(headerAt, std::string::npos);
    text.erase(headerAt, header().size());
    ASSERT_EQ(text.find("=== Program start ==="), std::string::npos);
    std::size_t pos = 0;
    int lines = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end - pos);
        ASSERT_EQ(line.size(), 17u + 2u + 300u) << line;
        const int t = line[17] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(line.substr(19), std::string(300, static_cast<char>('a' + t)));
        pos = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, kThreads * kLines);
}

// A static object built before the log's first line is destroyed after the
// log's own state; its destructor may still log.
TEST(LogAtExit, StaticDestructorsMayStillLog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct LateLogger {
                testing::TempDeviceRoot root;
                ~LateLogger() { Log::printf(u"leaving"); }
            };
            static LateLogger late;
            Log::printf(u"running");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace os
