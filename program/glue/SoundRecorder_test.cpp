// The recorder that stands in for the sound module: one log line per queued
// item, an empty queue and sounds of two seconds.
#include "program/glue/SoundRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "base/log/Log.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"

namespace program {
namespace {

// A program log of its own in a temporary device root.
class SoundRecorderTest : public ::testing::Test {
protected:
    SoundRecorderTest() { os::Log::resetForTests(); }
    ~SoundRecorderTest() override { os::Log::resetForTests(); }

    // The messages of the log's lines, without the time prefix or the
    // run's header.
    std::vector<std::string> recordedMessages() const {
        std::vector<std::string> messages;
        std::istringstream lines(root_.readFile("log.txt"));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t prefixEnd = line.find("]: ");
            if (prefixEnd != std::string::npos) messages.push_back(line.substr(prefixEnd + 3));
        }
        return messages;
    }

    os::testing::TempDeviceRoot root_;
    SoundRecorder recorder_;
};

TEST_F(SoundRecorderTest, EveryQueuedItemIsOneLineOfTheLog) {
    struct Case {
        app::SoundItem item;
        bool forced;
        const char* line;
    };
    using Item = app::SoundItem;
    const Case cases[] = {
        {Item::routeSound(Item::kRouteOut), false, "sound: RouteOut"},
        {Item::routeSound(Item::kRouteCalculated), false, "sound: RouteCalculated"},
        {Item::routeSound(Item::kRouteViaPoint), true, "sound: RouteViaPoint (forced)"},
        {Item::routeSound(Item::kRouteIncludesVignettes), false, "sound: RouteIncludesVignettes"},
        {Item::routeSound(Item::kRouteEnd), true, "sound: RouteEnd (forced)"},
        // A number without a name still leaves a trace.
        {Item::routeSound(5), false, "sound: route sound 5"},
        {Item::routeSound(-1), true, "sound: route sound -1 (forced)"},
        {Item::voiceEvent(7, 2, 300), false, "sound: voice 7 stage 2 distance 300"},
        {Item::voiceEvent(0, 0, 0), true, "sound: voice 0 stage 0 distance 0 (forced)"},
        {Item::voiceEvent(12, 3, -50), false, "sound: voice 12 stage 3 distance -50"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        recorder_.enqueue(c.item, c.forced);
        expected.push_back(c.line);
        // Nothing is played, so nothing waits.
        EXPECT_EQ(recorder_.queuedMs(), 0) << c.line;
    }
    EXPECT_EQ(recordedMessages(), expected);
}

TEST_F(SoundRecorderTest, TheRouteCalculatedSoundIsQueuedForAnyOwner) {
    const int owner = 0;
    recorder_.playRouteCalculated(nullptr);
    recorder_.playRouteCalculated(&owner);
    EXPECT_EQ(recordedMessages(),
              (std::vector<std::string>{"sound: RouteCalculated", "sound: RouteCalculated"}));
}

TEST_F(SoundRecorderTest, EverySoundLastsTwoSeconds) {
    using Item = app::SoundItem;
    for (const Item& item : {Item::routeSound(Item::kRouteOut), Item::routeSound(Item::kRouteEnd),
                             Item::voiceEvent(3, 1, 1000)}) {
        EXPECT_EQ(recorder_.durationMs(item), 2000);
    }
    EXPECT_EQ(recorder_.queuedMs(), 0);
    EXPECT_FALSE(root_.existsOnHost("log.txt")) << "asking queued nothing";
}

TEST(RouteSoundNames, TheFiveRouteSoundsHaveNamesAndNoOtherNumber) {
    const struct {
        std::int32_t sound;
        const char* name;
    } cases[] = {{-1, ""},
                 {0, "RouteOut"},
                 {1, "RouteCalculated"},
                 {2, "RouteViaPoint"},
                 {3, "RouteIncludesVignettes"},
                 {4, "RouteEnd"},
                 {5, ""},
                 {INT32_MIN, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(os::testing::toUtf8(app::routeSoundName(c.sound)), c.name) << c.sound;
}

}  // namespace
}  // namespace program
