/*
 * Turns constant tables of message rules into rule text, either on one line or laid out with line
 * breaks. The walk goes over the tables once per unit system, replaces each "$" by that system's
 * suffix, and then appends distance and speed blocks computed from number ranges. The built-in
 * text and the pack text both come out of this walk and differ in the separator and in whether the
 * statute system takes part, so an edit to a table reaches both. The remaining functions render a
 * pack's header block and wrap a text as C++ source.
 */
#include "tools/voicepack/VoiceRuleTable.h"

namespace voice::packmaker {

namespace {

// "$" in a block name stands for the unit system's suffix: nothing for the
// metric rules, "_statute" for the statute ones.  Blocks without it are
// shared by both.
struct RuleLineSpec {
    const char* conditions;  // empty: always
    // Quoted words are sound names, bare words call other blocks: "Follow" dist$ plays one sound
    // and then runs the distance block.
    const char* actions;
};

struct RuleBlockSpec {
    const char* name;
    std::vector<RuleLineSpec> lines;
};

// A message kind handed to turn$ here also needs its line in turn_msg or turn_msg_terminal, or
// there is no word for it.
const std::vector<RuleLineSpec>& topLevelLines() {
    static const std::vector<RuleLineSpec> lines = {
        {"msg = left | right | keep_left | keep_right | sharp_left | sharp_right | uleft | uright | "
         "onroundabout | "
         "vignette_ahead",
         "turn$"},
        {"msg = follow", "follow_msg$"},
        {"msg = warning", "warning_msg$"},
    };
    return lines;
}

// Within a block the specific lines stand before the general ones, and a line without conditions
// comes last. A block whose name has no "$" must not use "$" in its actions either: it is written
// once, with the empty suffix, and would call the metric block under both unit systems.
const std::vector<RuleBlockSpec>& ruleBlocks() {
    static const std::vector<RuleBlockSpec> blocks = {
        {"turn$", {{"then = before", "turn_no_then$ \"then\""}, {"", "turn_no_then$"}}},
        {"turn_no_then$",
         {{"type = short", "turn_msg"},
          {"type = normal", "\"in\" dist$ turn_msg"},
          {"type = long", "\"Prepare\" \"in\" dist$ turn_msg"}}},
        {"turn_msg",
         {{"msg = vignette_ahead", "\"VignetteRoadAhead\""},
          {"vignette = true", "turn_msg_terminal \"VignetteRoadAhead\""},
          {"exit_num = 0, to_ramp = true", "turn_msg_terminal \"ToRamp\""},
          {"exit_num = 0", "turn_msg_terminal"},
          {"", "turn_msg_terminal exit_num_msg \"exit\""}}},
        {"turn_msg_terminal",
         {{"msg = left", "\"Left\""},
          {"msg = right", "\"Right\""},
          {"msg = keep_left", "\"KeepLeft\""},
          {"msg = keep_right", "\"KeepRight\""},
          {"msg = sharp_left", "\"LeftHi\""},
          {"msg = sharp_right", "\"RightHi\""},
          {"msg = uleft", "\"UTurnLeft\""},
          {"msg = uright", "\"UTurnRight\""},
          {"msg = onroundabout", "\"Roundabout\""}}},
        {"exit_num_msg",
         {{"exit_num = 1", "\"1st\""},
          {"exit_num = 2", "\"2nd\""},
          {"exit_num = 3", "\"3rd\""},
          {"exit_num = 4", "\"4th\""},
          {"exit_num = 5", "\"5th\""}}},
        {"follow_msg$", {{"", "\"Follow\" dist$"}}},
        {"warning_msg$",
         {{"type = normal", "\"Prepare\" \"in\" dist$ warning_terminal$"},
          {"type = additional", "warning_terminal$"},
          {"type = short", "\"Prepare\" warning_terminal$"}}},
        {"warning_terminal$",
         {{"wtype = speed_control", "\"warning_speed\" speed$"},
          {"wtype = speed_limit", "\"warning_speedlim\" speed$"},
          {"wtype = sleeping_policeman", "\"warning_pol\""},
          {"wtype = pedestrian_crossing", "\"pedestrian_crossing\""},
          {"wtype = bad_road", "\"warning_road\""},
          {"wtype = bad_turn", "\"warning_turn\""},
          {"wtype = bad_crossing", "\"warning_crossing\""},
          {"wtype = other_warning", "\"warning_other\""}}},
    };
    return blocks;
}

using Names = std::vector<std::string>;

// The names to speak, in order, once the variable has reached the threshold.
struct ThresholdLine {
    long threshold;
    Names names;
};

std::string num(long v) { return std::to_string(v); }

Names concat(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 1 to 99 as the packs hold them: up to 20 one word, then tens and units.
Names numberWords(long v) {
    // 47 gives "40" "7", 30 gives "30" alone and 15 stays one word.
    if (v <= 20) return {num(v)};
    Names out = {num(v / 10 * 10)};
    if (v % 10 != 0) out.push_back(num(v % 10));
    return out;
}

// The kilometre word by the count's last digit (11 to 20 take the plural).
std::string kilometreWord(long count) {
    // The teens must be caught before the digit test, which would give 12 the form for 2 to 4.
    // Above 20 the last digit decides: 21 takes "kilometer", 23 "kilometers1_4" and 25
    // "kilometers".
    if (count >= 10 && count <= 20) return "kilometers";
    const long d = count % 10;
    if (d == 1) return "kilometer";
    if (d >= 2 && d <= 4) return "kilometers1_4";
    return "kilometers";
}

std::string mileWord(long count) { return count == 1 ? "mile" : "miles"; }

// Thresholds are in metres and ascend. Up to 10 km, and again from 125 km, each lies about half a
// step below the distance it speaks, so the nearest one is said.
std::vector<ThresholdLine> metricDistance() {
    std::vector<ThresholdLine> out;
    out.push_back({0, {"10", "meters"}});
    // The threshold 15 speaks "20", so 15 to 24 metres are called 20.
    for (long t = 15; t <= 85; t += 10) out.push_back({t, {num(t + 5), "meters"}});
    out.push_back({95, {"100", "meters"}});
    // 125 speaks 150 as "100" "50" "meters", and 175 speaks 200 as "200" "meters".
    for (long t = 125; t <= 925; t += 50) {
        const long v = t + 25;
        Names n = {num(v / 100 * 100)};
        if (v % 100 == 50) n.push_back("50");
        n.push_back("meters");
        out.push_back({t, n});
    }
    out.push_back({975, {"1", "kilometer"}});
    // 1050 speaks "1" "kilometer" "100" "meters". At 1950 the value is a round 2000, so the metres
    // are left out.
    for (long t = 1050; t <= 9850; t += 100) {
        const long v = t + 50;
        const long km = v / 1000;
        Names n = {num(km), kilometreWord(km)};
        if (v % 1000 != 0) n = concat(n, {num(v % 1000), "meters"});
        out.push_back({t, n});
    }
    out.push_back({9950, {"10", "kilometers"}});
    // Whole kilometres start at their exact value here, so 11,999 metres still counts as 11. 21 km
    // is spoken as "20" "1" "kilometer".
    for (long km = 11; km <= 99; ++km)
        out.push_back({km * 1000, concat(numberWords(km), {kilometreWord(km)})});
    out.push_back({100000, {"100", "kilometers"}});
    // 125000 speaks 150 km as "100" "50" "kilometers", and the last line, 475000, speaks 500.
    for (long t = 125000; t <= 475000; t += 50000) {
        const long v = t + 25000;
        Names n = {num(v / 100000 * 100)};
        if (v % 100000 == 50000) n.push_back("50");
        n.push_back("kilometers");
        out.push_back({t, n});
    }
    return out;
}

// Feet up to 900, a thousand feet, the quarters of a mile, then miles.
std::vector<ThresholdLine> statuteDistance() {
    constexpr long kMile = 5280;
    std::vector<ThresholdLine> out;
    out.push_back({0, {"50", "feet"}});
    // The first step is shorter, from 50 to 100 feet, so its threshold is 75. The others lie 50
    // feet below their value, such as 150 for 200.
    for (long h = 1; h <= 9; ++h) out.push_back({h * 100 - (h == 1 ? 25 : 50), {num(h * 100), "feet"}});
    out.push_back({950, {"1000", "feet"}});
    out.push_back({1150, {"a_quarter_mile"}});
    // Half way between a quarter mile (1320 feet) and half a mile (2640). The next two thresholds
    // are midpoints in the same way.
    out.push_back({1980, {"half_a_mile"}});
    out.push_back({3300, {"three_quarters_mile"}});
    out.push_back({4620, {"1", "mile"}});
    // Two miles start at one and a half: 2 * 5280 - 2640 = 7920 feet.
    for (long m = 2; m <= 99; ++m)
        out.push_back({m * kMile - kMile / 2, concat(numberWords(m), {mileWord(m)})});
    for (long v = 100; v <= 300; v += 50) {
        Names n = {num(v / 100 * 100)};
        if (v % 100 == 50) n.push_back("50");
        n.push_back("miles");
        out.push_back({v * kMile - 25 * kMile, n});
    }
    return out;
}

// Speeds come in fives: below 10 the lowest word, then each five up to top.
std::vector<ThresholdLine> speeds(long top, const std::string& unit) {
    // Takes multiples of five, which is why the units word can only be "5": 45 gives "40" "5".
    auto below100 = [](long r) {
        if (r <= 20) return Names{num(r)};
        Names n = {num(r / 10 * 10)};
        if (r % 10 != 0) n.push_back("5");
        return n;
    };
    std::vector<ThresholdLine> out;
    out.push_back({0, {"5", unit}});
    // A speed between two steps is spoken as the lower one, so 47 is called 45. The top speed
    // itself is included.
    for (long s = 10; s <= top; s += 5) {
        Names n = s < 100 ? below100(s) : Names{"100"};
        // 115 becomes "100" "15" and the unit. One hundred is all that is split off, so top must
        // stay below 200.
        if (s > 100) n = concat(n, below100(s - 100));
        n.push_back(unit);
        out.push_back({s, n});
    }
    return out;
}

// Replaces the first "$" only, which is enough because a block name carries at most one.
std::string unitName(const char* name, const char* suffix) {
    std::string out = name;
    const std::size_t at = out.find('$');
    if (at != std::string::npos) out.replace(at, 1, suffix);
    return out;
}

// Replaces each "$", within quotes as well, so a sound name cannot contain that character.
std::string expand(const char* text, const char* suffix) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '$')
            out += suffix;
        else
            out += *p;
    }
    return out;
}

// Without conditions the line starts at the arrow, as in "-> turn_msg;".
void appendRuleLine(std::string& out, const std::string& conditions, const std::string& actions) {
    if (!conditions.empty()) out += conditions + " ";
    out += "->";
    if (!actions.empty()) out += " " + actions;
    out += ";";
}

void appendThresholdBlock(std::string& out, const std::string& name, const char* variable,
                          const std::vector<ThresholdLine>& lines, const char* sep) {
    out += name + " {";
    // A separator that starts with a line break means laid-out text, which is indented. The
    // one-line form gets no indent.
    const char* indent = sep[0] == '\n' ? "  " : "";
    for (const ThresholdLine& line : lines) {
        out += sep;
        out += indent + std::string(variable) + " >= " + num(line.threshold) + " ->";
        for (const std::string& n : line.names) out += " \"" + n + "\"";
        out += ";";
    }
    out += sep;
    out += "}";
}

// The top-level lines of the given unit systems, in order, then every block.
std::string rules(bool statute, const char* sep) {
    struct System {
        const char* suffix;
        const char* condition;
    };
    std::vector<System> systems;
    if (statute) systems.push_back({"_statute", "metrictype = statute, "});
    systems.push_back({"", ""});

    std::string out;
    // Puts the separator between entries and not before the first, so the text starts with a rule.
    // The final line break of a pack file is added by packRuleText().
    auto next = [&] {
        if (!out.empty()) out += sep;
    };
    for (const System& s : systems) {
        for (const RuleLineSpec& line : topLevelLines()) {
            next();
            // The statute condition ends in a comma, so a top-level line must have conditions of
            // its own: "metrictype = statute, msg = follow -> follow_msg_statute;".
            appendRuleLine(out, std::string(s.condition) + line.conditions, expand(line.actions, s.suffix));
        }
    }
    for (const System& s : systems) {
        for (const RuleBlockSpec& block : ruleBlocks()) {
            // Shared blocks are left to the metric pass, which runs with or without statute, so
            // they are written once.
            const bool shared = std::string(block.name).find('$') == std::string::npos;
            if (shared && s.suffix[0] != '\0') continue;
            next();
            out += unitName(block.name, s.suffix) + " {";
            for (const RuleLineSpec& line : block.lines) {
                out += sep;
                if (sep[0] == '\n') out += "  ";
                appendRuleLine(out, line.conditions, expand(line.actions, s.suffix));
            }
            out += sep;
            out += "}";
        }
    }
    // The block names must match what dist$ and speed$ expand to in the tables, here with the
    // suffix "_statute".
    if (statute) {
        next();
        appendThresholdBlock(out, "dist_statute", "dist", statuteDistance(), sep);
        next();
        appendThresholdBlock(out, "speed_statute", "speed", speeds(120, "mph"), sep);
    }
    next();
    appendThresholdBlock(out, "dist", "dist", metricDistance(), sep);
    next();
    appendThresholdBlock(out, "speed", "speed", speeds(160, "kmh"), sep);
    return out;
}

}  // namespace

std::string builtInRuleText() { return rules(false, " "); }

std::string packRuleText(bool statute) { return rules(statute, "\n") + "\n"; }

// Values go between the quotes as they are, so they must not contain a quote themselves.
// checkPack() requires the same six entries, so a name changed here must change there too.
std::string packHeaderText(const PackHeader& header) {
    std::string out = "header {\n";
    auto entry = [&](const char* name, const std::string& value) {
        out += std::string("  ") + name + " = \"" + value + "\";\n";
    };
    entry("name", header.name);
    entry("voice_id", header.voiceId);
    entry("version", header.version);
    entry("default", "true");
    entry("format", "wav");
    entry("langid", header.langId);
    out += "}\n";
    return out;
}

// Adjacent string literals join into one when compiled, so the pieces add up to the whole text.
// Quotes and backslashes are the only characters escaped, so the text must have no line breaks, as
// is the case for builtInRuleText().
std::string asCppArray(const std::string& name, const std::string& text) {
    std::string out = "const char " + name + "[] =\n";
    // Pieces of at most 100 characters keep the generated file readable.
    for (std::size_t at = 0; at < text.size(); at += 100) {
        out += "    \"";
        // The text is cut before it is escaped, so an escape is never split between two pieces,
        // though a piece can grow past 100 characters in the source.
        for (char c : text.substr(at, 100)) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += "\"\n";
    }
    // The definition needs at least one literal to be valid C++.
    if (text.empty()) out += "    \"\"\n";
    out += "    ;\n";
    return out;
}

}  // namespace voice::packmaker
