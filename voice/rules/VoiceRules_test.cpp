/*
 * Checks a complete rule set from message to sound: the names it gives, the chain of sound files
 * made from them and how long they last. Rule sets come from the built-in text, from short texts
 * in memory and from the voice pack that the build produces. Most checks call namesFor through
 * saidByRules; those about chains and durations add RulesFakePack, which supplies the sound
 * lengths and passes pack calls back to the rules. The distance unit is shared by the whole
 * process and alters both numbers and words, so tests change it only through RulesUnitSetting.
 */
#include "voice/rules/VoiceRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/sound/SoundItem.h"
#include "app/sound/SoundItems.h"
#include "app/sound/VoicePack.h"
#include "base/files/SystemName.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "settings/Settings.h"
#include "voice/rules/VoiceRuleObjects.h"
#include "voice/rules/VoiceRulesParser.h"

namespace voice {
namespace {

using RuleTestMsg = app::VoiceMessage;

// Joins names with single spaces. Characters are cut to one byte, which suits the ASCII names used
// here.
std::string rulesJoinNames(const os::Vector<os::String>& names) {
    std::string out;
    for (const os::String& n : names) {
        if (!out.empty()) out += ' ';
        for (std::uint32_t i = 0; i < n.length(); ++i) out += static_cast<char>(*n.charAt(i));
    }
    return out;
}

// Goes through namesFor, so the message is converted to the current distance unit before the rules
// see it.
std::string saidByRules(const VoiceRules& rules, const RuleTestMsg& message) {
    os::Vector<os::String> names;
    rules.namesFor(message, names);
    return rulesJoinNames(names);
}

// Follows the next pointers without taking over the chain; an empty chain gives an empty string,
// so a null result can be compared as well.
std::string rulesChainText(const app::SoundFile* chain) {
    std::string out;
    for (const app::SoundFile* e = chain; e != nullptr; e = e->next) {
        if (!out.empty()) out += ' ';
        for (std::uint32_t i = 0; i < e->name.length(); ++i) out += static_cast<char>(*e->name.charAt(i));
    }
    return out;
}

// Fields not listed keep the defaults of the message; tests for ramps, vignettes and follow-ups
// set them afterwards.
RuleTestMsg rulesTurn(std::uint32_t kind, std::uint32_t type, std::int32_t distance,
                      std::int32_t exitNumber = 0) {
    RuleTestMsg m;
    m.kind = kind;
    m.type = type;
    m.exitNumber = exitNumber;
    m.distance = distance;
    return m;
}

// Several callers pass -1 as the speed for warnings that have none to announce.
RuleTestMsg rulesWarning(std::uint32_t warningType, std::uint32_t type, std::int32_t distance,
                         std::int32_t speed) {
    RuleTestMsg m;
    m.kind = RuleTestMsg::kWarning;
    m.type = type;
    m.exitNumber = -1;
    m.warningType = warningType;
    m.distance = distance;
    m.speed = speed;
    return m;
}

// Sets the unit for one scope and puts it back to 0 at the end, not to what it was before, so
// nested use would not restore an outer value. The reset also runs when an ASSERT leaves the test
// early.
class RulesUnitSetting {
public:
    explicit RulesUnitSetting(std::int32_t unit) {
        settings::Settings::instance().OptionDistanceUnit.set(unit);
    }
    ~RulesUnitSetting() { settings::Settings::instance().OptionDistanceUnit.set(0); }
};

// A pack whose sounds last 100 ms each, but for those it lacks (0) or
// cannot play (-1).
class RulesFakePack final : public app::VoicePack, public DurationSource {
public:
    // Keeps only a reference, so the rules have to outlive the pack; the tests create them first.
    explicit RulesFakePack(const VoiceRules& rules) : rules_(rules) {}
    // Durations by name that replace the usual 100 ms. Tests change the map between calls to make
    // a sound go missing or come back.
    std::map<std::string, std::int32_t> special;

    app::SoundFile* composeManeuver(const app::ManeuverSoundItem& item) const override {
        // Passes itself as the source of sounds, so composing asks this pack which sounds it has.
        return rules_.composeManeuver(item, this);
    }
    app::SoundFile* composeWarning(const app::WarningSoundItem& item) const override {
        return rules_.composeWarning(item, this);
    }
    std::int32_t maneuverDuration(const app::ManeuverSoundItem& item) const override {
        return rules_.maneuverDuration(item, *this);
    }
    std::int32_t warningDuration(const app::WarningSoundItem& item) const override {
        return rules_.warningDuration(item, *this);
    }
    std::int32_t soundDuration(const os::String& name) const override {
        std::string n;
        for (std::uint32_t i = 0; i < name.length(); ++i) n += static_cast<char>(*name.charAt(i));
        auto found = special.find(n);
        return found != special.end() ? found->second : 100;
    }
    // Only 0 means that a sound is lacking; -1 is not 0, so a sound of unknown length counts as
    // present.
    bool hasSound(const os::String& name) const override { return soundDuration(name) != 0; }
    os::InputStream* openSound(const os::String&) const override { return nullptr; }

private:
    const VoiceRules& rules_;
};

// The stream ends with this function, so the rules returned cannot depend on it any more. A faulty
// text does not throw here; it leads to the mixture of file and built-in rules tested further
// down.
std::unique_ptr<VoiceRules> rulesFromText(const char* text) {
    os::CMemoryInputStream stream(text, static_cast<std::uint32_t>(std::strlen(text)));
    return VoiceRules::fromStream(stream);
}

// Walks through maneuvers and warnings of each message type. In these cases a normal or long
// maneuver states its distance and a short one does not, while a warning begins with "Prepare"
// unless it is additional.
TEST(VoiceRulesComposition, TheBuiltInRulesSpeakEveryKindOfMessage) {
    const std::unique_ptr<VoiceRules> rules = VoiceRules::builtIn();
    RuleTestMsg afterFollow = rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kAdditional, 100);
    RuleTestMsg additionalThen = afterFollow;
    additionalThen.then = RuleTestMsg::kThenBefore;
    RuleTestMsg ramp = rulesTurn(RuleTestMsg::kKeepRight, RuleTestMsg::kShort, 500);
    ramp.toRamp = 1;
    RuleTestMsg vignette = rulesTurn(RuleTestMsg::kRight, RuleTestMsg::kNormal, 50);
    vignette.vignette = 1;
    struct Case {
        RuleTestMsg message;
        const char* names;
    };
    // Numbers are put together from several sounds: a speed of 125 becomes "100 20 5 kmh" and a
    // distance of 2250 becomes "2 kilometers1_4 300 meters", rounded up to 2300. Exit 7 gets no
    // ordinal, only "Roundabout exit".
    const Case cases[] = {
        {rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 300), "in 300 meters Left"},
        {rulesTurn(RuleTestMsg::kOnRoundabout, RuleTestMsg::kLong, 1300, 2),
         "Prepare in 1 kilometer 300 meters Roundabout 2nd exit"},
        {rulesTurn(RuleTestMsg::kSharpRight, RuleTestMsg::kShort, 40), "RightHi"},
        {rulesTurn(RuleTestMsg::kURight, RuleTestMsg::kNormal, 2250),
         "in 2 kilometers1_4 300 meters UTurnRight"},
        {rulesTurn(RuleTestMsg::kOnRoundabout, RuleTestMsg::kShort, 10, 7), "Roundabout exit"},
        {rulesTurn(RuleTestMsg::kVignetteAhead, RuleTestMsg::kShort, 10), "VignetteRoadAhead"},
        {ramp, "KeepRight ToRamp"},
        {vignette, "in 50 meters Right VignetteRoadAhead"},
        {rulesTurn(RuleTestMsg::kFollow, RuleTestMsg::kNormal, 32000), "Follow 30 2 kilometers1_4"},
        // An additional maneuver says nothing unless a follow-up comes.
        {afterFollow, ""},
        {additionalThen, "then"},
        {rulesWarning(RuleTestMsg::kSpeedLimit, RuleTestMsg::kNormal, 220, 60),
         "Prepare in 200 meters warning_speedlim 60 kmh"},
        {rulesWarning(RuleTestMsg::kSpeedControl, RuleTestMsg::kShort, 220, 125),
         "Prepare warning_speed 100 20 5 kmh"},
        {rulesWarning(RuleTestMsg::kPedestrianCrossing, RuleTestMsg::kAdditional, 220, -1),
         "pedestrian_crossing"},
        {rulesWarning(RuleTestMsg::kPlainSignal, RuleTestMsg::kNormal, 220, -1), "Prepare in 200 meters"},
        // Kind 0x200 has no name: no top-level line.
        {rulesTurn(0x200, RuleTestMsg::kNormal, 300), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saidByRules(*rules, c.message), c.names)
            << "kind " << c.message.kind << " at " << c.message.distance;
}

// Tries the distance and speed blocks on both sides of their boundaries, where a wrong or missing
// threshold shows up first.
TEST(VoiceRulesComposition, TheBuiltInThresholdsCoverEveryRange) {
    const std::unique_ptr<VoiceRules> rules = VoiceRules::builtIn();
    // The cast gives null both when the block is missing and when it is not a threshold block, so
    // the assertion below covers either case.
    const auto* dist =
        dynamic_cast<const VoiceRules::ThresholdBlock*>(rules->data().blocks.find(os::String(u"dist")));
    const auto* speed =
        dynamic_cast<const VoiceRules::ThresholdBlock*>(rules->data().blocks.find(os::String(u"speed")));
    ASSERT_NE(dist, nullptr);
    ASSERT_NE(speed, nullptr);
    // The counts catch a line lost or doubled in the built-in text that none of the sampled values
    // would hit.
    EXPECT_EQ(dist->lines().size(), 216u);
    EXPECT_EQ(speed->lines().size(), 32u);
    EXPECT_EQ(std::strchr(VoiceRules::builtInText(), '\n'), nullptr);

    struct Case {
        std::int32_t distance;
        const char* names;
    };
    // The rounding changes with the range. 14 gives 10 and 15 gives 20; 924 gives 900 and 925
    // gives 950; 1049 stays at 1 kilometer and 1050 adds 100 meters. From 10 kilometers on whole
    // kilometers are cut off, so 31999 is still 31, and from 100 kilometers on the steps are 50
    // wide. Values outside the range take the lowest or highest line.
    const Case distances[] = {
        {-5, "10 meters"},
        {14, "10 meters"},
        {15, "20 meters"},
        {94, "90 meters"},
        {95, "100 meters"},
        {125, "100 50 meters"},
        {924, "900 meters"},
        {925, "900 50 meters"},
        {975, "1 kilometer"},
        {1049, "1 kilometer"},
        {1050, "1 kilometer 100 meters"},
        {1950, "2 kilometers1_4"},
        {5480, "5 kilometers 500 meters"},
        {9949, "9 kilometers 900 meters"},
        {9950, "10 kilometers"},
        {11000, "11 kilometers"},
        {21000, "20 1 kilometer"},
        {31999, "30 1 kilometer"},
        {32000, "30 2 kilometers1_4"},
        {99999, "90 9 kilometers"},
        {100000, "100 kilometers"},
        {124999, "100 kilometers"},
        {125000, "100 50 kilometers"},
        {474999, "400 50 kilometers"},
        {475000, "500 kilometers"},
        {9000000, "500 kilometers"},
    };
    for (const Case& c : distances)
        EXPECT_EQ(saidByRules(*rules, rulesTurn(RuleTestMsg::kFollow, RuleTestMsg::kNormal, c.distance)),
                  std::string("Follow ") + c.names)
            << c.distance;

    // Speeds are cut down to a multiple of five, so 99 is spoken as 95 and 129 as 125. Below 10
    // the answer is 5, and above 160 it stays at 160. The speed travels in the field named
    // distance.
    const Case speeds[] = {
        {-1, "5 kmh"},         {9, "5 kmh"},        {10, "10 kmh"},      {20, "20 kmh"},
        {25, "20 5 kmh"},      {99, "90 5 kmh"},    {100, "100 kmh"},    {105, "100 5 kmh"},
        {129, "100 20 5 kmh"}, {160, "100 60 kmh"}, {300, "100 60 kmh"},
    };
    // An additional warning brings neither "Prepare" nor a distance, which leaves just the
    // warning's name and the speed to compare.
    for (const Case& c : speeds)
        EXPECT_EQ(saidByRules(*rules, rulesWarning(RuleTestMsg::kSpeedLimit, RuleTestMsg::kAdditional, 0,
                                                   c.distance)),
                  std::string("warning_speedlim ") + c.names)
            << c.distance;
}

// Units 1 and 2 convert alike, 100 meters to 328 feet, and differ only in which unit conditions
// hold in the rules.
TEST(VoiceRulesComposition, StatuteAndNauticalSettingsConvertDistanceAndSpeed) {
    RuleTestMsg m = rulesWarning(RuleTestMsg::kSpeedLimit, RuleTestMsg::kNormal, 100, 60);
    struct Case {
        std::int32_t unit;
        std::int32_t distance;
        std::int32_t speed;
    };
    // 60 km/h is 37.28 mph, truncated to 37, to the nearest five 35.
    const Case cases[] = {{0, 100, 60}, {1, 328, 35}, {2, 328, 35}};
    for (const Case& c : cases) {
        RulesUnitSetting unit(c.unit);
        // Gives back a converted message and leaves m as it was, so each round starts from the
        // same 100 and 60.
        const RuleTestMsg converted = VoiceRules::convertUnits(m);
        EXPECT_EQ(converted.distance, c.distance) << c.unit;
        EXPECT_EQ(converted.speed, c.speed) << c.unit;
        EXPECT_EQ(converted.kind, m.kind);
        EXPECT_EQ(converted.warningType, m.warningType);
    }
    RulesUnitSetting statute(2);
    m.speed = 62;  // 38.5 mph: 38 * 0.2 + 0.5 = 8.1, so 40
    EXPECT_EQ(VoiceRules::convertUnits(m).speed, 40);
    // The built-in rules speak the converted numbers with metric words.
    const std::unique_ptr<VoiceRules> rules = VoiceRules::builtIn();
    // The statute setting made above is still in force: 100 meters become 328, which the built-in
    // thresholds round to 350, spoken as "300 50".
    EXPECT_EQ(saidByRules(*rules, rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 100)),
              "in 300 50 meters Left");
}

// A message is spoken whole or not at all: one lacking sound replaces the entire chain, so no
// sentence is heard with a gap in it. The caller gets the chain and releases it with deleteChain.
TEST(VoiceRulesComposition, AMissingSoundTurnsTheWholeMessageIntoTheSignal) {
    const std::unique_ptr<VoiceRules> rules = VoiceRules::builtIn();
    RulesFakePack pack(*rules);
    const RuleTestMsg left = rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 300);

    app::SoundFile* chain = rules->compose(left, 0, &pack);
    ASSERT_EQ(rulesChainText(chain), "in 300 meters Left");
    // The remaining time of an element includes its own sound and those after it. With four sounds
    // of 100 ms that is 400, 300, 200 and 100, and only the first element is marked as head.
    std::uint32_t remaining = 400;
    for (const app::SoundFile* e = chain; e != nullptr; e = e->next, remaining -= 100) {
        EXPECT_EQ(e->kind, 0);
        EXPECT_EQ(e->remainingMs, remaining);
        EXPECT_EQ(e->head, e == chain ? 1 : 0);
    }
    app::SoundFile::deleteChain(chain);

    // Missing first, in the middle or last: one signal of kind 6.  A sound
    // the pack has in an unknown form (-1) counts as present.
    for (const char* missing : {"in", "meters", "Left"}) {
        // Assigning the whole map drops the name of the previous round, so exactly one sound is
        // missing each time.
        pack.special = {{missing, 0}};
        chain = rules->compose(left, 0, &pack);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(rulesChainText(chain), "warning_signal") << missing;
        EXPECT_EQ(chain->kind, 6);
        EXPECT_EQ(chain->next, nullptr);
        app::SoundFile::deleteChain(chain);
    }
    pack.special = {{"meters", -1}};
    chain = rules->compose(left, 0, &pack);
    EXPECT_EQ(rulesChainText(chain), "in 300 meters Left");
    app::SoundFile::deleteChain(chain);

    pack.special = {{"meters", 0}};
    // The same rule holds for a warning composed through the pack. Its kind is 6 even when all
    // sounds are there, so for warnings the kind does not tell the signal from the full message;
    // the names do.
    app::WarningSoundItem warning(RuleTestMsg::kSpeedLimit, 220, 60);
    chain = pack.composeWarning(warning);
    EXPECT_EQ(rulesChainText(chain), "warning_signal");
    app::SoundFile::deleteChain(chain);
    pack.special.clear();
    chain = pack.composeWarning(warning);
    EXPECT_EQ(rulesChainText(chain), "Prepare in 200 meters warning_speedlim 60 kmh");
    EXPECT_EQ(chain->kind, 6);
    app::SoundFile::deleteChain(chain);

    // Nothing to say: no chain at all.
    EXPECT_EQ(rules->compose(rulesTurn(0x200, RuleTestMsg::kNormal, 300), 0, &pack), nullptr);
}

// The chain joins both messages, with "then" between them only if the first message has something
// to say. An additional first maneuver adds nothing but "then"; one of a kind without rules adds
// nothing.
TEST(VoiceRulesComposition, AFollowUpIsSaidAfterThen) {
    const std::unique_ptr<VoiceRules> rules = VoiceRules::builtIn();
    RulesFakePack pack(*rules);
    struct Case {
        std::uint32_t firstKind;
        std::uint32_t firstType;
        const char* chain;
    };
    const Case cases[] = {
        {RuleTestMsg::kOnRoundabout, RuleTestMsg::kLong,
         "Prepare in 1 kilometer 300 meters Roundabout 2nd exit then in 50 meters Left"},
        {RuleTestMsg::kLeft, RuleTestMsg::kAdditional, "then in 50 meters Left"},
        // The first says nothing at all: the follow-up alone.
        {0x200, RuleTestMsg::kNormal, "in 50 meters Left"},
    };
    for (const Case& c : cases) {
        auto* first = new app::ManeuverSoundItem(c.firstKind, c.firstType, 2, false, false, 1300);
        auto* second =
            new app::ManeuverSoundItem(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 0, false, false, 50);
        // After this the second item hangs from the first as its follow-up, and only the first is
        // passed on to the pack.
        ASSERT_TRUE(second->absorb(*first));
        ASSERT_EQ(first->followUp(), second);
        app::SoundFile* chain = pack.composeManeuver(*first);
        EXPECT_EQ(rulesChainText(chain), c.chain);
        app::SoundFile::deleteChain(chain);
        // Only the first message counts towards the duration.
        const std::int32_t words = c.firstType == RuleTestMsg::kLong         ? 10
                                   : c.firstType == RuleTestMsg::kAdditional ? 1
                                                                             : 0;
        // The word "then" belongs to the first message. The roundabout case has ten sounds up to
        // and including it, which makes 1000 ms, and "in 50 meters Left" is left out of the sum.
        EXPECT_EQ(pack.maneuverDuration(*first), words * 100) << c.chain;
        delete first;
    }
}

// Unlike composing, adding up durations does not switch to the signal when a sound is lacking:
// that sound counts 0 and the others still count.
TEST(VoiceRulesComposition, DurationsAddUpTheSoundsOfTheFirstMatchingLine) {
    const std::unique_ptr<VoiceRules> rules = VoiceRules::builtIn();
    RulesFakePack pack(*rules);
    pack.special = {{"in", 250}, {"meters", 0}};
    // "in" 250, "300" 100, "meters" lacking, "Left" 100.
    EXPECT_EQ(rules->durationOf(rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 300), pack), 450);
    EXPECT_EQ(rules->durationOf(rulesTurn(0x200, RuleTestMsg::kNormal, 300), pack), 0);
    app::WarningSoundItem warning(RuleTestMsg::kBadRoad, 220, -1);
    // Adds up "Prepare" 100, "in" 250, "200" 100, "meters" 0 and the warning's name 100, which is
    // 550. The speed of -1 contributes no sound.
    EXPECT_EQ(pack.warningDuration(warning), 250 + 100 + 0 + 100 + 100);
}

// When a text breaks off, the rules read so far stay and the built-in ones are added behind them.
// Since the first matching line answers, the file wins wherever it has a line of its own, and the
// built-in lines serve the rest, such as follow here.
TEST(VoiceRulesComposition, ABrokenFileKeepsItsLinesAheadOfTheBuiltInOnes) {
    // The file's own left turn wins; its "turn" block gives way to the
    // built-in one of that name; the broken block is dropped.
    const std::unique_ptr<VoiceRules> rules = rulesFromText(
        "header { name = \"x\"; } msg = left -> \"file_left\"; msg = right -> turn; turn { -> \"file_turn\"; "
        "} "
        "mine { -> \"mine\"; } broken { -> then; }");
    EXPECT_EQ(saidByRules(*rules, rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 300)), "file_left");
    EXPECT_EQ(saidByRules(*rules, rulesTurn(RuleTestMsg::kRight, RuleTestMsg::kNormal, 300)),
              "in 300 meters Right");
    EXPECT_EQ(saidByRules(*rules, rulesTurn(RuleTestMsg::kFollow, RuleTestMsg::kNormal, 300)),
              "Follow 300 meters");
    EXPECT_NE(rules->data().blocks.find(os::String(u"mine")), nullptr);
    EXPECT_EQ(rules->data().blocks.find(os::String(u"broken")), nullptr);
    // Two lines come from the text and three from the built-in rules; those in the blocks are not
    // counted.
    EXPECT_EQ(rules->data().lines.size(), 2u + 3u);

    // A file that reads, however small, is all there is.
    for (const char* text : {"", "header { name = \"x\"; }", "msg = left -> \"only\";"}) {
        // Text without a fault gets no built-in rules added, not even when it is empty, so a right
        // turn stays silent.
        const std::unique_ptr<VoiceRules> own = rulesFromText(text);
        EXPECT_EQ(saidByRules(*own, rulesTurn(RuleTestMsg::kRight, RuleTestMsg::kNormal, 300)), "") << text;
    }
    // So is a missing file's fallback: the built-in rules alone.
    const std::unique_ptr<VoiceRules> missing =
        VoiceRules::fromFile(os::String(u"/nonexistent/vmconfig.cfg"));
    EXPECT_EQ(saidByRules(*missing, rulesTurn(RuleTestMsg::kRight, RuleTestMsg::kNormal, 300)),
              "in 300 meters Right");
    EXPECT_EQ(missing->data().lines.size(), 3u);
}

// The English pack speaks feet and miles per hour under the statute setting,
// and falls back on its metric lines for the others.
TEST(VoiceRulesComposition, TheEnglishPackSpeaksStatuteUnits) {
    const std::string path = std::string(ORVALIS_VOICE_PACKS) + "/0409~English (WAV)/vmconfig.cfg";
    // Checked first because fromFile falls back on the built-in rules for a missing file, and the
    // comparisons below would then fail without showing the cause.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path << " is missing: build the voice_packs target";
    std::fclose(file);
    // The pack's own rules must read without falling back.
    {
        os::FileInputStream stream(os::fromSystemName(path.c_str()));
        VoiceRules::LineList lines;
        VoiceRules::BlockMap blocks;
        // Parsed directly so that a fault in the pack's rules throws here instead of being covered
        // up by the built-in rules.
        VoiceRulesParser().parse(stream, lines, blocks);
        EXPECT_EQ(lines.size(), 6u);
    }
    const std::unique_ptr<VoiceRules> rules = VoiceRules::fromFile(os::fromSystemName(path.c_str()));
    struct Case {
        std::int32_t unit;
        RuleTestMsg message;
        const char* names;
    };
    // Under statute units 100 meters become 328 feet, and the pack rounds them to 300. 60 km/h
    // become 35 mph, spoken as "30 5 mph". Unit 1 converts the numbers as well but speaks them
    // with the metric lines, hence "300 50 meters" for the same turn.
    const Case cases[] = {
        {2, rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 100), "in 300 feet Left"},
        {2, rulesWarning(RuleTestMsg::kSpeedLimit, RuleTestMsg::kNormal, 220, 60),
         "Prepare in 700 feet warning_speedlim 30 5 mph"},
        {2, rulesTurn(RuleTestMsg::kFollow, RuleTestMsg::kNormal, 1609), "Follow 1 mile"},
        {2, rulesTurn(RuleTestMsg::kFollow, RuleTestMsg::kNormal, 400), "Follow a_quarter_mile"},
        {2, rulesTurn(RuleTestMsg::kFollow, RuleTestMsg::kNormal, 35000), "Follow 20 2 miles"},
        {1, rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 100), "in 300 50 meters Left"},
        {0, rulesTurn(RuleTestMsg::kLeft, RuleTestMsg::kNormal, 300), "in 300 meters Left"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the same rule set has to answer under all three units.
        RulesUnitSetting unit(c.unit);
        EXPECT_EQ(saidByRules(*rules, c.message), c.names) << "unit " << c.unit;
    }
}

}  // namespace
}  // namespace voice
