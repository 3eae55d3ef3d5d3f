// The sound requests: the chains their names make, how maneuvers join, and
// what each family replaces.
#include "app/sound/SoundItems.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/sound/VoicePack.h"
#include "base/testing/Printers.h"

namespace app {
namespace {

// A pack that knows some sounds, each with its own length.
class NamedPack final : public VoicePack, public VoicePackSource {
public:
    // Installs itself as the voice pack source for as long as it lives and remembers the one it
    // displaced. The destructor puts that one back, so nested packs have to end in the reverse
    // order of their making, and the next test starts without this pack.
    explicit NamedPack(std::map<std::string, std::int32_t> sounds) : sounds_(std::move(sounds)) {
        previous_ = installVoicePackSource(this);
    }
    ~NamedPack() override { installVoicePackSource(previous_); }

    // Null, so a chain that a test expects cannot have come from here: the plain signal in the
    // table below has to build its own from its name.
    SoundFile* composeManeuver(const ManeuverSoundItem&) const override { return nullptr; }
    SoundFile* composeWarning(const WarningSoundItem&) const override { return nullptr; }
    std::int32_t maneuverDuration(const ManeuverSoundItem&) const override { return 0; }
    // A fixed 700 that differs from the length listed for "warning_signal", so the result of
    // WarningSoundItem::duration() tells which path it took: the composed warning or the named
    // sound.
    std::int32_t warningDuration(const WarningSoundItem&) const override { return 700; }
    // An unknown name lasts 0, as the VoicePack interface has it for a sound the pack lacks; the
    // interface's -1 is not imitated.
    std::int32_t soundDuration(const os::String& name) const override {
        auto it = sounds_.find(os::testing::toUtf8(name));
        return it == sounds_.end() ? 0 : it->second;
    }
    // Derived from the length, so a sound listed with 0 would count as missing.
    bool hasSound(const os::String& name) const override { return soundDuration(name) != 0; }
    os::InputStream* openSound(const os::String&) const override { return nullptr; }
    // Hands out this same object as the pack and counts the call; comparing the two counters later
    // shows whether the read locks were matched by unlocks. They are plain ints, so the pack is
    // meant for one thread.
    const VoicePack* lockRead() override {
        ++locks;
        return this;
    }
    void unlockRead() override { ++unlocks; }

    int locks = 0;
    int unlocks = 0;

private:
    std::map<std::string, std::int32_t> sounds_;
    VoicePackSource* previous_ = nullptr;
};

// A null chain gives an empty list, which is how the table below writes an event value without a
// sound.
std::vector<std::string> namesOf(const SoundFile* chain) {
    std::vector<std::string> names;
    for (; chain != nullptr; chain = chain->next) names.push_back(os::testing::toUtf8(chain->name));
    return names;
}

// Passes the head to deleteChain, where the default deleter would call plain delete on it.
// unique_ptr skips the deleter for null, so a silent item needs no special case.
struct ChainDeleter {
    void operator()(SoundFile* chain) const { SoundFile::deleteChain(chain); }
};
using Chain = std::unique_ptr<SoundFile, ChainDeleter>;

// remainingMs is an element's own length plus the lengths of those after it. With 100, 200 and 300
// the first element goes 100, 300, 600 as the others arrive, the second goes 200, 500, and the
// third stays at 300. Appended elements belong to the chain, so they get no owner of their own
// here.
TEST(SoundFiles, AppendingAddsEachNewTimeToEveryEarlierElement) {
    NamedPack pack({{"a", 100}, {"b", 200}, {"c", 300}});
    Chain chain(new SoundFile(1, u"a"));
    SoundFile::append(chain.get(), new SoundFile(1, u"b"));
    SoundFile::append(chain.get(), new SoundFile(1, u"c"));
    std::vector<std::uint32_t> remaining;
    std::vector<int> heads;
    for (const SoundFile* f = chain.get(); f != nullptr; f = f->next) {
        remaining.push_back(f->remainingMs);
        heads.push_back(f->head);
    }
    EXPECT_EQ(remaining, (std::vector<std::uint32_t>{600, 500, 300}));
    // The head mark stays with the first element; joining a chain must leave it unset on the
    // newcomers.
    EXPECT_EQ(heads, (std::vector<int>{1, 0, 0}));

    // Built with a next element, the head carries the sum at once; a sound
    // the pack lacks lasts 0.
    Chain linked(new SoundFile(1, u"a", new SoundFile(1, u"missing")));
    EXPECT_EQ(linked->remainingMs, 100u);
    // The list checked here starts at the missing sound, whose length of 0 is enough to fail it.
    EXPECT_FALSE(SoundFile::allHaveDuration(linked->next));
    EXPECT_EQ(linked->next->head, 0);
}

TEST(SoundFiles, WithoutAPackEverySoundLastsNothing) {
    // Guards the premise: a source still installed from elsewhere would supply lengths, and the
    // zeros below would prove nothing.
    ASSERT_EQ(voicePackSource(), nullptr);
    Chain chain(new SoundFile(3, u"RouteEnd"));
    EXPECT_EQ(chain->remainingMs, 0u);
    EXPECT_EQ(RouteSoundItem::soundDuration(RouteSoundItem::kEnd), 0);
    EXPECT_EQ(WarningSoundItem(VoiceMessage::kPlainSignal, 0, -1).duration(), 0);
}

// Kinds and priorities are plain numbers rather than enum names, so renumbering SoundKind shows up
// here. "GPSPoor" is absent from the pack and still gives a chain, while proximity asks the pack
// first: 0x01A2 finds "Proximity0x01A2", but 0x01A3 has no entry and falls back to "Proximity".
TEST(SoundFamilies, EventValuesNameTheirSounds) {
    NamedPack pack(
        {{"Proximity0x01A2", 400}, {"Proximity", 300}, {"RouteEnd", 900}, {"warning_signal", 250}});
    struct Case {
        std::unique_ptr<SoundItem> item;
        std::int32_t kind;
        std::uint32_t priority;
        std::vector<std::string> names;
    };
    // A plain array, because the unique_ptr members cannot be copied out of an initializer list
    // into a vector.
    Case cases[] = {
        {std::make_unique<GpsSoundItem>(0), 1, 2, {"GPSMissing"}},
        {std::make_unique<GpsSoundItem>(1), 1, 2, {"GPSPoor"}},
        {std::make_unique<GpsSoundItem>(2), 1, 2, {"GPSConnected"}},
        {std::make_unique<GpsSoundItem>(3), 1, 2, {}},
        {std::make_unique<ProximitySoundItem>(0x01A2), 2, 2, {"Proximity0x01A2"}},
        {std::make_unique<ProximitySoundItem>(0x01A3), 2, 2, {"Proximity"}},
        {std::make_unique<RouteSoundItem>(0), 3, 1, {"RouteOut"}},
        {std::make_unique<RouteSoundItem>(3), 3, 1, {"RouteIncludesVignettes"}},
        {std::make_unique<RouteSoundItem>(4), 3, 1, {"RouteEnd"}},
        {std::make_unique<RouteSoundItem>(5), 3, 1, {}},
        {std::make_unique<PowerSoundItem>(0), 4, 3, {"ACPowerOff"}},
        {std::make_unique<PowerSoundItem>(1), 4, 3, {"BatteryDischarged"}},
        {std::make_unique<WarningToneItem>(0), 6, 3, {"warning_spedlimit_sound"}},
        {std::make_unique<WarningToneItem>(1), 6, 3, {"warning_camspeed_sound"}},
        {std::make_unique<WarningToneItem>(2), 6, 3, {"warning_cam_sound"}},
        {std::make_unique<WarningToneItem>(9), 6, 3, {"warning_other_sound"}},
        {std::make_unique<WarningSoundItem>(VoiceMessage::kPlainSignal, 100, -1), 6, 3, {"warning_signal"}},
        {std::make_unique<SmsSoundItem>(), 8, 3, {"SMS"}},
        {std::make_unique<FriendsSoundItem>(1), 9, 3, {"SMS"}},
        {std::make_unique<FriendsSoundItem>(0), 9, 3, {"Friends"}},
        {std::make_unique<LifecycleSoundItem>(0), 10, 3, {"onLaunch"}},
        {std::make_unique<LifecycleSoundItem>(1), 10, 3, {"onQuit"}},
        {std::make_unique<LifecycleSoundItem>(2), 10, 3, {}},
        {std::make_unique<BeepSoundItem>(u"warning_beep_high"), 7, 3, {"warning_beep_high"}},
    };
    for (Case& c : cases) {
        Chain chain(c.item->makeChain());
        const std::string label = c.names.empty() ? "silent" : c.names[0];
        EXPECT_EQ(namesOf(chain.get()), c.names) << label;
        EXPECT_EQ(c.item->kind, c.kind) << label;
        EXPECT_EQ(c.item->priority, c.priority) << label;
        // Values without a sound, such as GPS 3 or route 5, give a null chain that has no kind to
        // compare.
        if (chain) {
            EXPECT_EQ(chain->kind, c.kind) << label;
        }
    }
    EXPECT_EQ(RouteSoundItem::soundDuration(RouteSoundItem::kEnd), 900);
    EXPECT_EQ(RouteSoundItem::soundDuration(7), 0);
    // The plain signal is measured by its name (250 from the map); the speed limit goes through
    // warningDuration (700).
    EXPECT_EQ(WarningSoundItem(VoiceMessage::kPlainSignal, 0, -1).duration(), 250);
    EXPECT_EQ(WarningSoundItem(VoiceMessage::kSpeedLimit, 0, 50).duration(), 700);
    // Every lock was let go.
    EXPECT_EQ(pack.locks, pack.unlocks);
}

// The queue holds eleven items, two of them of kind 6. Matching goes by kind and not by value: a
// new GPS item with value 1 drops the queued one with value 0.
TEST(SoundFamilies, WhatANewItemReplaces) {
    GpsSoundItem gps(0);
    ProximitySoundItem proximity(1);
    RouteSoundItem route(1);
    PowerSoundItem power(0);
    WarningSoundItem warning(VoiceMessage::kSpeedControl, 100, 50);
    WarningToneItem tone(1);
    SmsSoundItem sms;
    FriendsSoundItem friends(0);
    LifecycleSoundItem quit(LifecycleSoundItem::kQuit);
    BeepSoundItem beep(u"warning_beep_high");
    ManeuverSoundItem maneuver(VoiceMessage::kLeft, VoiceMessage::kNormal, 0, false, false, 300);
    const std::vector<const SoundItem*> queued = {&gps, &proximity, &route, &power, &warning, &tone,
                                                  &sms, &friends,   &quit,  &beep,  &maneuver};
    // Which queued items each new one drops, by kind.
    const auto dropped = [&queued](const SoundItem& item) {
        std::vector<std::int32_t> kinds;
        for (const SoundItem* q : queued)
            if (item.supersedes(*q)) kinds.push_back(q->kind);
        return kinds;
    };
    EXPECT_EQ(dropped(GpsSoundItem(1)), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(dropped(ProximitySoundItem(2)), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(dropped(RouteSoundItem(0)), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(dropped(PowerSoundItem(1)), (std::vector<std::int32_t>{4}));
    // A spoken warning drops tones and warnings alike; a tone drops nothing.
    EXPECT_EQ(dropped(WarningSoundItem(VoiceMessage::kBadRoad, 50, -1)), (std::vector<std::int32_t>{6, 6}));
    EXPECT_EQ(dropped(WarningToneItem(0)), (std::vector<std::int32_t>{}));
    EXPECT_EQ(dropped(SmsSoundItem()), (std::vector<std::int32_t>{8}));
    EXPECT_EQ(dropped(FriendsSoundItem(1)), (std::vector<std::int32_t>{9}));
    // Comparing the count is enough: eleven dropped out of eleven takes in the beep, the maneuver
    // and the queued quit item.
    EXPECT_EQ(dropped(LifecycleSoundItem(0)).size(), queued.size());
    EXPECT_EQ(dropped(BeepSoundItem(u"x")), (std::vector<std::int32_t>{}));
    // A maneuver drops nothing, not even another maneuver; it joins the queued one through absorb
    // instead.
    EXPECT_EQ(dropped(ManeuverSoundItem(VoiceMessage::kRight, 1, 0, false, false, 0)),
              (std::vector<std::int32_t>{}));
}

// absorb is called on the new item with the queued one as its argument. When it returns true the
// queued item owns the new one, so the single unique_ptr on first frees all three.
TEST(SoundFamilies, ManeuversJoinTheQueuedOneAtItsLastFollowUp) {
    auto* first = new ManeuverSoundItem(VoiceMessage::kLeft, VoiceMessage::kNormal, 0, false, false, 300);
    std::unique_ptr<ManeuverSoundItem> owner(first);
    auto* second = new ManeuverSoundItem(VoiceMessage::kRight, VoiceMessage::kShort, 0, false, false, 0);
    auto* third = new ManeuverSoundItem(VoiceMessage::kKeepLeft, VoiceMessage::kShort, 0, true, false, 0);
    GpsSoundItem gps(0);
    // A refused item stays with its caller, unchanged enough to be offered to the next queued
    // item, as happens right below.
    EXPECT_FALSE(second->absorb(gps));
    ASSERT_TRUE(second->absorb(*first));
    EXPECT_EQ(first->message.then, VoiceMessage::kThenBefore);
    EXPECT_EQ(second->message.then, VoiceMessage::kThenAfter);
    // A third joins the second, which becomes "before" in its turn.
    ASSERT_TRUE(third->absorb(*first));
    // third was offered to first, yet it hangs on second: absorb walks to the end of the
    // follow-ups, and the link from first to second stays as it was.
    EXPECT_EQ(first->followUp(), second);
    EXPECT_EQ(second->followUp(), third);
    EXPECT_EQ(second->message.then, VoiceMessage::kThenBefore);
    EXPECT_EQ(third->message.then, VoiceMessage::kThenAfter);
    EXPECT_EQ(first->message.then, VoiceMessage::kThenBefore);
    // Nothing else joins anything.
    EXPECT_FALSE(GpsSoundItem(1).absorb(*first));
}

// The constructor arguments land in the VoiceMessage, the two flags as 1. Fields without a meaning
// for the family get fixed values: a maneuver has speed -1 and warning type 0, a warning has exit
// number -1.
TEST(SoundFamilies, ItemsCarryTheirMessages) {
    const ManeuverSoundItem turn(VoiceMessage::kOnRoundabout, VoiceMessage::kLong, 2, true, true, 1300);
    EXPECT_EQ(turn.message.kind, VoiceMessage::kOnRoundabout);
    EXPECT_EQ(turn.message.type, VoiceMessage::kLong);
    EXPECT_EQ(turn.message.exitNumber, 2);
    EXPECT_EQ(turn.message.toRamp, 1);
    EXPECT_EQ(turn.message.vignette, 1);
    EXPECT_EQ(turn.message.then, 0u);
    EXPECT_EQ(turn.message.warningType, 0u);
    EXPECT_EQ(turn.message.distance, 1300);
    EXPECT_EQ(turn.message.speed, -1);
    const WarningSoundItem limit(VoiceMessage::kSpeedLimit, 220, 60);
    EXPECT_EQ(limit.message.kind, VoiceMessage::kWarning);
    EXPECT_EQ(limit.message.type, VoiceMessage::kNormal);
    EXPECT_EQ(limit.message.exitNumber, -1);
    EXPECT_EQ(limit.message.warningType, VoiceMessage::kSpeedLimit);
    EXPECT_EQ(limit.message.distance, 220);
    EXPECT_EQ(limit.message.speed, 60);
}

TEST(VoicePackLocks, ANestedLockOnOneThreadTakesTheReadLockOnce) {
    NamedPack pack({});
    {
        VoicePackLock outer;
        ASSERT_TRUE(outer);
        {
            VoicePackLock inner;
            EXPECT_EQ(inner.get(), outer.get());
        }
        // The inner lock has ended by now, which lowered the thread's depth from 2 to 1 without
        // touching the source; the unlock comes when the outer one brings it to 0.
        EXPECT_EQ(pack.locks, 1);
        EXPECT_EQ(pack.unlocks, 0);
    }
    EXPECT_EQ(pack.unlocks, 1);
    // With the depth back at 0 this takes the read lock afresh, making two locks. release() makes
    // the second unlock, and the destructor's own call to it then finds nothing held.
    VoicePackLock again;
    again.release();
    EXPECT_FALSE(again);
    EXPECT_EQ(pack.locks, pack.unlocks);
}

}  // namespace
}  // namespace app
