/*
 * Checks the notifier against a channel that records instead of posting, so that the exact
 * messages, their order and the device calls can be compared. The fixture owns that channel and
 * spells out the broadcasts expected at either end; tests add the titled windows and the device
 * values on top. A test chooses which windows and whether the device exist, drives begin and end,
 * and clears the posts between the two. The last test uses the desktop's own channel in place of
 * the recorder.
 */
#include "device/partners/VoicePromptNotifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "device/partners/PartnerChannel.h"

namespace device {
namespace {

// Numbers message names from 0xC000 and records every post and device
// value; the partners that run are the windows it knows by title.
class RecordingPartners : public PartnerChannel {
public:
    struct Post {
        std::string target;  // "*" for every window, else the title
        std::uint32_t message;
        std::int32_t wParam;
        std::int32_t lParam;
        // Lets whole vectors of posts be compared at once, so a missing, extra or reordered post
        // fails the test.
        bool operator==(const Post&) const = default;
    };

    // Each call is logged, repeats included, but a name gets a number only the first time. With
    // the rules of create, MMS_MSG_BROADCAST is given 0xC000 on both of its calls and
    // EMT_MP3_PAUSE, the next new name, 0xC001.
    std::uint32_t registerMessage(const char16_t* name) override {
        const std::string key = os::toUtf8String(os::String(name));
        registered.push_back(key);
        auto [it, added] = numbers_.try_emplace(key, 0xC000 + static_cast<std::uint32_t>(numbers_.size()));
        return it->second;
    }
    // A window's id is 0x1000 plus its index, which keeps the first one apart from kNoWindow (0)
    // and the short lists used here well below kBroadcast (0xFFFF).
    WindowId findWindow(const os::String& title) override {
        const std::string key = os::toUtf8String(title);
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i] == key) return 0x1000 + i;
        }
        return kNoWindow;
    }
    void postMessage(WindowId target, std::uint32_t message, std::int32_t wParam,
                     std::int32_t lParam) override {
        // Takes the id back to its title; at() throws for an id that findWindow did not hand out.
        posts.push_back({target == kBroadcast ? "*" : windows.at(target - 0x1000), message, wParam, lParam});
    }
    bool controlDevice(const char16_t* name, std::uint32_t code, std::uint32_t value) override {
        // Recorded before the answer is given, so attempts that the absent device refuses are
        // counted too.
        deviceCalls.emplace_back(os::toUtf8String(os::String(name)), code, value);
        return devicePresent;
    }

    // Throws for a name that was not registered, so the expected lists below can be built only
    // after create has run.
    std::uint32_t number(const std::string& name) const { return numbers_.at(name); }

    std::vector<std::string> windows;
    // Tests switch this between calls to make the device disappear and come back.
    bool devicePresent = false;
    std::vector<std::string> registered;
    std::vector<Post> posts;
    std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> deviceCalls;

private:
    std::map<std::string, std::uint32_t> numbers_;
};

using Post = RecordingPartners::Post;

class Notifier : public ::testing::Test {
protected:
    // In the order in which create adds the rules. The comparison is exact, so a broadcast added,
    // moved or changed there has to be matched here and in broadcastsAtEnd.
    std::vector<Post> broadcastsAtBegin() const {
        return {{"*", partners_.number("MMS_MSG_BROADCAST"), 1001, 0},
                {"*", 8590, 1, 0},
                {"*", partners_.number("EMT_MP3_PAUSE"), 0, 0},
                {"*", partners_.number("NAV_VOICE_GUIDANCE"), 1, 0},
                {"*", partners_.number("DunmereOrvalis"), 3, 0},
                {"*", partners_.number("MSG_FROM_NAVI"), 3, 0},
                {"*", 2125, 1, 0}};
    }
    // Most rules repeat the begin's number with another wParam; the EMT pair instead changes the
    // name and keeps wParam 0.
    std::vector<Post> broadcastsAtEnd() const {
        return {{"*", partners_.number("MMS_MSG_BROADCAST"), 1002, 0},
                {"*", 8590, 0, 0},
                {"*", partners_.number("EMT_MP3_PLAY"), 0, 0},
                {"*", partners_.number("NAV_VOICE_GUIDANCE"), 0, 0},
                {"*", partners_.number("DunmereOrvalis"), 4, 0},
                {"*", partners_.number("MSG_FROM_NAVI"), 4, 0},
                {"*", 2125, 0, 0}};
    }
    using DeviceCall = std::tuple<std::string, std::uint32_t, std::uint32_t>;
    static DeviceCall deviceValue(std::uint32_t value) { return {"OVC1:", 0x100005, value}; }

    // A member of the fixture, so it outlives the notifier that each test body holds as a local
    // and that refers to it.
    RecordingPartners partners_;
};

// With no partner running only the seven broadcasts go out; the missing
// device is tried at the begin and left alone at the end.
TEST_F(Notifier, WithNoPartnerRunningOnlyTheBroadcastsGo) {
    auto notifier = VoicePromptNotifier::create(partners_);
    // Five registered rules give ten calls, the begin name before the end name for each, all made
    // by create before any prompt starts.
    EXPECT_EQ(partners_.registered,
              (std::vector<std::string>{"MMS_MSG_BROADCAST", "MMS_MSG_BROADCAST", "EMT_MP3_PAUSE",
                                        "EMT_MP3_PLAY", "NAV_VOICE_GUIDANCE", "NAV_VOICE_GUIDANCE",
                                        "DunmereOrvalis", "DunmereOrvalis", "MSG_FROM_NAVI",
                                        "MSG_FROM_NAVI"}));
    notifier->begin();
    EXPECT_EQ(partners_.posts, broadcastsAtBegin());
    EXPECT_EQ(partners_.deviceCalls, std::vector<DeviceCall>{deviceValue(1)});

    partners_.posts.clear();
    notifier->end();
    EXPECT_EQ(partners_.posts, broadcastsAtEnd());
    // Still only the call from begin: the refused 1 left the device rule inactive, so end had no 0
    // to send.
    EXPECT_EQ(partners_.deviceCalls, std::vector<DeviceCall>{deviceValue(1)});
}

// Every partner running: the named windows get their own values, after the
// broadcasts and in the rules' order, and the device its value.
TEST_F(Notifier, EachRunningPartnerGetsItsOwnBeginAndEndValues) {
    // Listed in a different order from the rules, so the posts show that the rules decide the
    // order. NavigReceive differs by one letter from the title looked for and must get nothing.
    partners_.windows = {"RadioCommWindow", "MAGR", "Launcher application", "NavigRecive", "NavigReceive"};
    partners_.devicePresent = true;
    auto notifier = VoicePromptNotifier::create(partners_);

    notifier->begin();
    std::vector<Post> begin = broadcastsAtBegin();
    begin.insert(begin.end(), {{"NavigRecive", 2026, 3, 0},
                               {"Launcher application", 3033, 3, 1},
                               {"MAGR", 1343, 10, 1},
                               {"RadioCommWindow", 4125, 1, 0}});
    EXPECT_EQ(partners_.posts, begin);

    partners_.posts.clear();
    notifier->end();
    std::vector<Post> end = broadcastsAtEnd();
    end.insert(end.end(), {{"NavigRecive", 2026, 4, 0},
                           {"Launcher application", 3033, 3, 0},
                           {"MAGR", 1343, 10, 0},
                           {"RadioCommWindow", 4125, 0, 0}});
    EXPECT_EQ(partners_.posts, end);
    EXPECT_EQ(partners_.deviceCalls, (std::vector<DeviceCall>{deviceValue(1), deviceValue(0)}));

    // The volume concerns nobody.
    partners_.posts.clear();
    notifier->volumeChanged(30000);
    EXPECT_TRUE(partners_.posts.empty());
    EXPECT_EQ(partners_.deviceCalls.size(), 2u);
}

// The device is opened once for two begins; an end it does not answer
// leaves it owed, and the next end tries again.
TEST_F(Notifier, TheDeviceIsToldOnceAndAnUnansweredEndIsRetried) {
    partners_.devicePresent = true;
    auto notifier = VoicePromptNotifier::create(partners_);
    notifier->begin();
    notifier->begin();
    // Message rules do not remember an earlier begin: seven broadcasts for each of two begins make
    // 14, while the device is told once.
    EXPECT_EQ(partners_.posts.size(), 14u);
    EXPECT_EQ(partners_.deviceCalls, std::vector<DeviceCall>{deviceValue(1)});

    partners_.devicePresent = false;
    // This 0 is recorded but refused, so the rule stays active. The second end sends another 0,
    // which is accepted, and the third sends none: one 1 and two 0s in all.
    notifier->end();
    partners_.devicePresent = true;
    notifier->end();
    notifier->end();
    EXPECT_EQ(partners_.deviceCalls,
              (std::vector<DeviceCall>{deviceValue(1), deviceValue(0), deviceValue(0)}));
}

// The sound output reaches the rules through its own seam.
TEST_F(Notifier, TheSoundOutputsSeamDrivesTheRules) {
    auto notifier = VoicePromptNotifier::create(partners_);
    // Called through the base class, as the sound output sees the notifier, so the overrides have
    // to forward to begin.
    os::VoicePromptNotifier& seam = *notifier;
    seam.promptBegins();
    EXPECT_EQ(partners_.posts, broadcastsAtBegin());
}

// This desktop's partners: nobody is found, the device is not there, and
// names get the window layer's numbers.
TEST(NoPartners, NothingIsFoundAndNamesAreNumberedOnce) {
    NoPartners& partners = NoPartners::instance();
    EXPECT_EQ(partners.findWindow(os::String(u"MAGR")), PartnerChannel::kNoWindow);
    EXPECT_FALSE(partners.controlDevice(u"OVC1:", 0x100005, 1));
    const std::uint32_t pause = partners.registerMessage(u"EMT_MP3_PAUSE");
    EXPECT_GE(pause, 0xC000u);
    EXPECT_EQ(partners.registerMessage(u"EMT_MP3_PAUSE"), pause);
    EXPECT_NE(partners.registerMessage(u"EMT_MP3_PLAY"), pause);

    auto notifier = makeVoicePromptNotifier();
    // The factory returns the base type, and setPartnerDeviceState exists only on the derived
    // class.
    auto* ours = dynamic_cast<VoicePromptNotifier*>(notifier.get());
    ASSERT_NE(ours, nullptr);
    EXPECT_FALSE(ours->setPartnerDeviceState(1));
}

}  // namespace
}  // namespace device
