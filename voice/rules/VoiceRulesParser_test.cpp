/*
 * Checks the rule reader by feeding it small texts from memory and comparing error texts, spoken
 * names, listener events and the contents of the containers. Rule texts go through ruleReadError,
 * which turns an exception into a string, so that a failure is just another expected value in a
 * table. What the rules say comes from spokenByLines, which runs the first matching line directly
 * on a message. The distance unit is a setting shared by the whole process, so the test that
 * changes it does so through a guard object.
 */
#include "voice/rules/VoiceRulesParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/sound/SoundItem.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "settings/Settings.h"
#include "voice/rules/VoiceRuleObjects.h"

namespace voice {
namespace {

using RuleTestMsg = app::VoiceMessage;

// Cuts each UTF-16 unit to one char, so the result is faithful only for ASCII text, which is what
// the expected names and messages use.
std::string rulesNarrow(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) out += static_cast<char>(*s.charAt(i));
    return out;
}

// The error text reading text gives, or "" when it reads.
std::string ruleReadError(const std::string& text, VoiceRules::LineList& lines, VoiceRules::BlockMap& blocks,
                          SoundNameListener* listener = nullptr) {
    os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
    try {
        // The parser is a temporary and gone after this statement; the lines and blocks it filled
        // are run later without it.
        VoiceRulesParser(listener).parse(stream, lines, blocks);
    } catch (const VoiceMsgsParserException& e) {
        return rulesNarrow(e.messageText());
    } catch (const os::TokenizerFormatException& e) {
        // The prefix tells a fault found by the tokenizer from one found by the parser, so a table
        // entry also fixes which of the two gave up.
        return "tokenizer: " + rulesNarrow(e.messageText());
    }
    return "";
}

// For cases where only the error counts; whatever was read is thrown away.
std::string ruleReadError(const std::string& text) {
    VoiceRules::LineList lines;
    VoiceRules::BlockMap blocks;
    return ruleReadError(text, lines, blocks);
}

// The names the first matching top-level line gives for message, joined by
// spaces.
std::string spokenByLines(const VoiceRules::LineList& lines, const RuleTestMsg& message) {
    for (const auto& line : lines) {
        // Later lines are not tried once one matches, even if the matching line then says nothing.
        if (!line->test(message)) continue;
        os::Vector<os::String> names;
        VoiceRules::runLine(*line, message, names);
        std::string out;
        for (const os::String& n : names) out += (out.empty() ? "" : " ") + rulesNarrow(n);
        return out;
    }
    // Differs from an empty result: "(none)" means no line matched, "" that a line matched but
    // added no names, for example because it calls a block in which no line fits.
    return "(none)";
}

// The type is fixed to kNormal; tests that need another type, a ramp or a follow-up change the
// field afterwards.
RuleTestMsg ruleTestManeuver(std::uint32_t kind, std::int32_t distance = 300, std::int32_t exitNumber = 0) {
    RuleTestMsg m;
    m.kind = kind;
    m.type = RuleTestMsg::kNormal;
    m.exitNumber = exitNumber;
    m.distance = distance;
    return m;
}

// Sets the distance unit for one scope. Leaving the scope puts it to 0 rather than to the earlier
// value, which is the unit the other tests here rely on, and that also happens when an ASSERT
// returns early.
class DistanceUnitScope {
public:
    explicit DistanceUnitScope(std::int32_t unit) {
        settings::Settings::instance().OptionDistanceUnit.set(unit);
    }
    ~DistanceUnitScope() { settings::Settings::instance().OptionDistanceUnit.set(0); }
};

// Fixes the exact error text for each kind of fault, and thereby which check catches it. An empty
// error means that the text reads to its end.
TEST(VoiceRulesParser, ErrorTextsAndWhereTheyArise) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The text shows how far the reader got. In "msg = left, ->" the comma promises another
    // condition, so readCondition complains; in "msg = left \"a\"" the condition is complete and
    // readRuleLine misses a comma or an arrow; without a final semicolon, readActions meets the
    // end of input.
    const Case cases[] = {
        // Broken two-character tokens.
        {"dist { dist > 5 -> \"a\"; }", "Unexpected symbol (expect '=' after '>')."},
        {"msg = left - \"a\";", "Unexpected symbol (expect '>' after '-')."},
        {"msg = left - > \"a\";", ""},
        // "=" followed directly by "|": no name, then the "|" is out of place.
        {"msg =| left -> \"a\";", "Unexpected symbol."},
        {"msg = left | -> \"a\";", "Unexpected symbol."},
        // "then" is a keyword, not a sound or block name.
        {"msg = left -> then;", "Unexpected symbol. (Miss semicolon?)"},
        {"msg = left -> 5;", "Unexpected symbol. (Miss semicolon?)"},
        {"msg = left -> \"a\"", "Unexpected symbol. (Miss semicolon?)"},
        // A block named with a capital D is a rule block.
        {"Dist_x { dist >= 0 -> \"a\"; }", "Expect condition here."},
        {"b { left -> \"a\"; }", "Expect condition here."},
        {"msg = left, -> \"a\";", "Expect condition here."},
        // Lines without conditions cannot stand at the top level.
        {"-> \"a\";", "Unexpected symbol."},
        {"msg = left -> \"a\"; header { name = \"x\"; }", "Unexpected symbol."},
        {"\"a\" { -> \"b\"; }", "Unexpected symbol."},
        {"b -> \"a\";", "Unexpected symbol."},
        {"msg = left \"a\";", "Unexpected symbol."},
        {"exit_num = x -> \"a\";", "Unexpected symbol."},
        {"to_ramp = 1 -> \"a\";", "Unexpected symbol."},
        {"metrictype = nautical -> \"a\";", "Unexpected symbol."},
        {"vignette true -> \"a\";", "Unexpected symbol."},
        // Threshold lines: their own variable, then only sounds.
        {"speed { dist >= 0 -> \"a\"; }", "Unexpected symbol."},
        {"dist { dist >= x -> \"a\"; }", "Unexpected symbol."},
        {"dist { dist >= 0 -> other; }", "Unexpected symbol."},
        {"dist_km { dist >= 0 \"a\"; }", "Unexpected symbol."},
        // Header entries.
        {"header { 5 = \"x\"; }", "Unexpected symbol. (Miss semicolon?)"},
        {"header { type = \"x\"; }", "Unexpected symbol. (Miss semicolon?)"},
        {"header { name = x; }", "Unexpected symbol. (String value expected)"},
        {"header { name \"x\"; }", "Unexpected symbol."},
        {"header name", "Unexpected symbol."},
        // The tokenizer's own faults.
        {"msg = left -> \"\\xZZ\";", "tokenizer: Wrong char hex format."},
        {"msg = left -> \"\xff\";", "tokenizer: Invalid token"},
        // Quiet ends and empty input.
        {"", ""},
        {"header { name = \"x\"; }", ""},
        {"msg = left -> \"a\"; # ) { ->", ""},
        {"msg = left -> \"a\"; /* msg = right -> \"b\"; */", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ruleReadError(c.text), c.error) << c.text;
}

// Reads each text, which must succeed, and then compares what its first matching line says for one
// message.
TEST(VoiceRulesParser, WhatTheRulesSay) {
    struct Case {
        const char* text;
        RuleTestMsg message;
        const char* names;
    };
    // These messages need fields that ruleTestManeuver does not take, or an exit number other than
    // its default.
    RuleTestMsg roundabout2 = ruleTestManeuver(RuleTestMsg::kOnRoundabout, 300, 2);
    RuleTestMsg ramp = ruleTestManeuver(RuleTestMsg::kRight);
    ramp.toRamp = 1;
    RuleTestMsg afterThen = ruleTestManeuver(RuleTestMsg::kLeft);
    afterThen.then = RuleTestMsg::kThenAfter;
    RuleTestMsg longTurn = ruleTestManeuver(RuleTestMsg::kLeft);
    longTurn.type = RuleTestMsg::kLong;
    // With a speed of 30 the speed block in the table picks the line for 0, because 50 is above
    // it; the line before the call adds "lim", so the result is "lim slow".
    RuleTestMsg slow = ruleTestManeuver(RuleTestMsg::kWarning);
    slow.warningType = RuleTestMsg::kSpeedLimit;
    slow.speed = 30;
    const Case cases[] = {
        // Keywords and names read without regard to case; names joined by
        // "|" or by white space alone.
        {"MSG = LEFT -> \"a\";", ruleTestManeuver(RuleTestMsg::kLeft), "a"},
        {"Msg = Keep_Left Right -> \"a\";", ruleTestManeuver(RuleTestMsg::kRight), "a"},
        {"msg = left|right|uleft -> \"a\"; msg = keep_left -> \"b\";",
         ruleTestManeuver(RuleTestMsg::kKeepLeft), "b"},
        {"msg = left -> \"a\";", ruleTestManeuver(RuleTestMsg::kRight), "(none)"},
        // A condition without names never holds.
        {"msg = , msg = left -> \"a\"; msg = left -> \"b\";", ruleTestManeuver(RuleTestMsg::kLeft), "b"},
        // Quoted, "then" is a sound like any other; escapes and both quotes.
        {"msg = left -> \"then\" 'it\\'s' \"t\\tx\" \"\\x0041\";", ruleTestManeuver(RuleTestMsg::kLeft),
         "then it's t\tx A"},
        // Every condition of a line must hold.
        {"msg = onroundabout, exit_num = 2 -> \"two\"; msg = onroundabout -> \"other\";", roundabout2, "two"},
        {"exit_num = 0x2 -> \"hex\";", roundabout2, "hex"},
        {"to_ramp = true, msg = right -> \"ramp\"; msg = right -> \"plain\";", ramp, "ramp"},
        {"vignette = TRUE -> \"v\"; msg = right -> \"plain\";", ramp, "plain"},
        {"then = before | after -> \"t\";", afterThen, "t"},
        {"then = no -> \"t\"; type = short long -> \"l\";", longTurn, "l"},
        {"wtype = speed_control bad_road -> \"cam\"; wtype = speed_limit -> \"lim\" speed;"
         "speed { speed >= 0 -> \"slow\"; speed >= 50 -> \"fast\"; }",
         slow, "lim slow"},
        // Blocks: called by name, an undefined one says nothing, a later
        // definition replaces an earlier one, comments are skipped.
        {"msg = left -> \"a\" nowhere b \"c\"; b { -> \"one\"; } // b { -> \"x\"; }\n b { msg = right -> "
         "\"r\"; -> "
         "\"two\"; }",
         ruleTestManeuver(RuleTestMsg::kLeft), "a two c"},
        {"msg = left -> b; b { msg = right -> \"r\"; }", ruleTestManeuver(RuleTestMsg::kLeft), ""},
        // The reading ends quietly at a character without meaning.
        {"msg = left -> \"a\"; # msg = right -> \"b\";", ruleTestManeuver(RuleTestMsg::kRight), "(none)"},
        {"msg = left -> \"a\"; # msg = right -> \"b\";", ruleTestManeuver(RuleTestMsg::kLeft), "a"},
        // A block calling itself stops at the depth bound; one whose calls
        // fan out stops at the run bound.
        {"msg = left -> loop; loop { -> \"a\" loop; }", ruleTestManeuver(RuleTestMsg::kLeft),
         "a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a"},
        {"msg = left -> fan \"end\"; fan { -> fan fan; }", ruleTestManeuver(RuleTestMsg::kLeft), "end"},
    };
    // Fresh containers for each case, since parse appends to the lines it is given and blocks
    // would carry over too.
    for (const Case& c : cases) {
        VoiceRules::LineList lines;
        VoiceRules::BlockMap blocks;
        ASSERT_EQ(ruleReadError(c.text, lines, blocks), "") << c.text;
        EXPECT_EQ(spokenByLines(lines, c.message), c.names) << c.text;
    }
}

// Covers both sides of a threshold and the ends of the range. With 0 and 15, a distance of 14
// gives the line for 0 and 15 gives its own; -5 lies below both and still gets the lowest line.
// With six lines from 0 to 50, 29 picks 20 and 30 picks 30. An empty block says nothing.
TEST(VoiceRulesParser, ThresholdLookupTakesTheLargestThresholdNotAbove) {
    struct Case {
        const char* thresholds;
        std::int32_t distance;
        const char* names;
    };
    const Case cases[] = {
        {"dist >= 0 -> \"0\"; dist >= 15 -> \"15\";", 14, "0"},
        {"dist >= 0 -> \"0\"; dist >= 15 -> \"15\";", 15, "15"},
        {"dist >= 0 -> \"0\"; dist >= 15 -> \"15\";", 1000, "15"},
        {"dist >= 0 -> \"0\"; dist >= 15 -> \"15\";", -5, "0"},
        {"dist >= -10 -> \"-10\"; dist >= 0 -> \"0\";", -5, "-10"},
        {"dist >= 0 -> \"0\"; dist >= 10 -> \"10\"; dist >= 20 -> \"20\"; dist >= 30 -> \"30\"; dist >= 40 "
         "-> "
         "\"40\"; dist >= 50 -> \"50\";",
         29, "20"},
        {"dist >= 0 -> \"0\"; dist >= 10 -> \"10\"; dist >= 20 -> \"20\"; dist >= 30 -> \"30\"; dist >= 40 "
         "-> "
         "\"40\"; dist >= 50 -> \"50\";",
         30, "30"},
        {"dist >= 0 -> \"0\"; dist >= 10 -> \"10\"; dist >= 20 -> \"20\"; dist >= 30 -> \"30\"; dist >= 40 "
         "-> "
         "\"40\"; dist >= 50 -> \"50\";",
         11, "10"},
        {"dist >= 0 -> \"0\"; dist >= 10 -> \"10\"; dist >= 20 -> \"20\"; dist >= 30 -> \"30\"; dist >= 40 "
         "-> "
         "\"40\"; dist >= 50 -> \"50\";",
         49, "40"},
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        // The block is called dist_m, so the prefix makes it a distance block, while its lines use
        // the plain word dist.
        const std::string text = std::string("msg = left -> dist_m; dist_m { ") + c.thresholds + " }";
        VoiceRules::LineList lines;
        VoiceRules::BlockMap blocks;
        ASSERT_EQ(ruleReadError(text, lines, blocks), "") << text;
        EXPECT_EQ(spokenByLines(lines, ruleTestManeuver(RuleTestMsg::kLeft, c.distance)), c.names)
            << text << " at " << c.distance;
    }
}

// The rules are read once and then asked under three settings, which shows that the unit is looked
// up when a line is tested and not when it is read.
TEST(VoiceRulesParser, TheUnitConditionFollowsTheDistanceSetting) {
    VoiceRules::LineList lines;
    VoiceRules::BlockMap blocks;
    ASSERT_EQ(ruleReadError(
                  "metrictype = statute, msg = left -> \"ft\"; METRICTYPE = Metric -> \"m\"; msg = left -> "
                  "\"other\";",
                  lines, blocks),
              "");
    // Indexed by the unit setting. 0 matches the Metric line, 2 the statute line, and 1 matches
    // neither, so the last line without a unit condition answers.
    const char* expected[] = {"m", "other", "ft"};
    for (std::int32_t unit = 0; unit <= 2; ++unit) {
        DistanceUnitScope scope(unit);
        EXPECT_EQ(spokenByLines(lines, ruleTestManeuver(RuleTestMsg::kLeft)), expected[unit])
            << "unit " << unit;
    }
}

// Keeps its own narrow copies, because the name passed in belongs to the parser and changes with
// the next token.
class RecordingNameListener final : public SoundNameListener {
public:
    void nameFound(const os::String& name) override { events.push_back(rulesNarrow(name)); }
    void readingEnded() override { events.push_back("(ended)"); }
    std::vector<std::string> events;
};

// Names arrive in the order of the text and repeat when the text repeats them. The call to b is
// not quoted, so it is not reported; sounds in rule blocks and threshold blocks are.
TEST(VoiceRulesParser, TheListenerHearsEveryQuotedNameThenTheEnd) {
    RecordingNameListener listener;
    VoiceRules::LineList lines;
    VoiceRules::BlockMap blocks;
    ASSERT_EQ(ruleReadError("msg = left -> \"a\" b \"a\"; b { -> \"c\"; } dist { dist >= 0 -> \"d\" \"e\"; }",
                            lines, blocks, &listener),
              "");
    EXPECT_EQ(listener.events, (std::vector<std::string>{"a", "a", "c", "d", "e", "(ended)"}));

    // An error leaves the names met so far and no end.
    RecordingNameListener broken;
    // The keyword then cannot be an action, so reading throws after "c" has been reported and
    // before readingEnded is reached.
    EXPECT_EQ(ruleReadError("msg = left -> \"a\"; b { -> \"c\" then; }", lines, blocks, &broken),
              "Unexpected symbol. (Miss semicolon?)");
    EXPECT_EQ(broken.events, (std::vector<std::string>{"a", "c"}));
}

// The last block breaks off after "msg =". The end of input is taken as a condition without names,
// and readRuleLine then finds neither a comma nor an arrow, which gives the plain error text.
TEST(VoiceRulesParser, AnErrorKeepsWhatWasCompleteBeforeIt) {
    VoiceRules::LineList lines;
    VoiceRules::BlockMap blocks;
    EXPECT_EQ(
        ruleReadError("msg = left -> \"a\"; done { -> \"x\"; } msg = right -> \"b\"; half { -> \"y\"; msg = ",
                      lines, blocks),
        "Unexpected symbol.");
    // Both top-level lines were finished before the fault, although a block stands between them.
    // Of the blocks only done had reached its closing brace.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(blocks.count(), 1u);
    EXPECT_NE(blocks.find(os::String(u"done")), nullptr);
    EXPECT_EQ(blocks.find(os::String(u"half")), nullptr);
    // The half-read line was never entered.
    EXPECT_EQ(ruleReadError("msg = left -> \"a\"; msg = right -> \"b\" 5;"),
              "Unexpected symbol. (Miss semicolon?)");
}

// Reads just the header, so the rest may be faulty: the first text goes on with an action that
// parse would refuse. A name given twice keeps its second value, the keyword matches in capitals,
// and a header that follows a rule line is not found.
TEST(VoiceRulesParser, TheHeaderAloneIsReadIntoTheCallersMap) {
    struct Case {
        const char* text;
        bool hasHeader;
        const char* name;  // the value of "name", "" when absent
    };
    const Case cases[] = {
        {"header { name = \"First\"; langid = \"0407\"; name = \"Second\"; } msg = left -> then;", true,
         "Second"},
        {"// a comment first\nHEADER { name = 'Quoted'; }", true, "Quoted"},
        {"msg = left -> \"a\"; header { name = \"Late\"; }", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        os::CMemoryInputStream stream(c.text, static_cast<std::uint32_t>(std::strlen(c.text)));
        os::HashMap<os::String, os::String> values;
        EXPECT_EQ(readRulesHeader(stream, values), c.hasHeader) << c.text;
        // A null result means that the entry is absent, which the table writes as an empty string.
        const os::String* name = values.find(os::String(u"name"));
        EXPECT_EQ(name != nullptr ? rulesNarrow(*name) : "", c.name) << c.text;
    }
    // The length is the 20 characters of the literal without its terminating zero. The value x is
    // a word and not a quoted string, hence the exception.
    os::CMemoryInputStream broken("header { name = x; }", 20);
    os::HashMap<os::String, os::String> values;
    EXPECT_THROW(readRulesHeader(broken, values), VoiceMsgsParserException);
}

}  // namespace
}  // namespace voice
