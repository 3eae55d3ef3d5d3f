/*
 * Checks the skin file parser from generated text up to the factory that receives the parsed
 * record. The central tests take the text of a valid file, edit single lines or sections, parse
 * the result into a SkinData and compare the kind and message of the outcome. The edit helpers
 * give back the number of the line they touched, so the expected messages follow the generated
 * layout. The later tests use the parser class directly to see which exceptions leave it and when
 * the factory is called. The icon list has to outlive the record, which points to it.
 */
#include "skin/skinfile/SkinFileParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "skin/testing/EmptySkinProvider.h"
#include "skin/testing/ParseOutcome.h"
#include "skin/testing/RecordingSkinFactory.h"
#include "skin/testing/SkinTextWriter.h"

namespace skin {
namespace {

using testing::dropSection;
using testing::iconNumbers;
using testing::insertAfter;
using testing::lineOf;
using testing::Outcome;
using testing::parseText;
using testing::removeLine;
using testing::replaceLine;
using testing::replaceSection;
using testing::wide;
using testing::writeSkinFile;

std::string str(std::uint32_t n) { return std::to_string(n); }

TEST(SkinFileParser, GeneratedDayAndNightFilesParse) {
    // The parser checks icon indices against this list, so the generated file may use just these
    // numbers; the row with icon 4 below depends on that.
    const os::Vector<std::int32_t> icons = iconNumbers({3, 5, 9});
    for (const bool night : {false, true}) {
        testing::SkinTextOptions options;
        options.night = night;
        graphics::SkinData data;
        const Outcome outcome = parseText(writeSkinFile(options), data, icons);
        EXPECT_EQ(outcome.kind, "") << std::string(outcome.message.begin(), outcome.message.end());
        // The record holds the address of the caller's list, not a copy, so icons is declared
        // outside the loop and outlives data.
        EXPECT_EQ(data.iconNumbers, &icons);
        // Day and night files must give the same counts, as both passes run through these lines.
        EXPECT_EQ(data.fonts.size(), 124u);
        EXPECT_EQ(data.colours.size(), 91u);
        EXPECT_EQ(data.routeStyles.size(), 16u);
        EXPECT_EQ(data.generalNumbers.size(), 15u);
        EXPECT_EQ(data.fogs.size(), 1u);
        EXPECT_EQ(data.buildingOpacities.size(), 1u);
    }
}

// Each row breaks one thing in the generated file; the expected message is
// built from the line the edit landed on.
struct MutationCase {
    const char* name;
    // Compared with the kind of the Outcome, where an empty string means that the parse succeeded.
    const char* kind;
    std::function<std::string(std::string&)> mutate;  // returns the expected message
};

TEST(SkinFileParser, EachMutationGivesItsMessage) {
    // Besides the messages, the rows fix the order of the checks: where one edit causes two
    // faults, the expected message shows which is found first. A line number taken before an edit
    // stays right only if the edit adds or removes no line above it.
    const MutationCase cases[] = {
        {"signature", "Format",
         [](std::string& t) {
             replaceLine(t, "Orvalis Skin", "Orvalis Skins Version 2");
             return std::string("Bad skin file signature at line 1");
         }},
        {"version 3", "Version",
         [](std::string& t) {
             // The accepted range is [2;2], so version 3 is well formed but refused, and with a
             // kind of its own.
             replaceLine(t, "Orvalis Skin", "Orvalis Skin Version 3");
             return std::string("Not supported file version 3 at line 1: must be in range [2;2]");
         }},
        {"negative version", "Format",
         [](std::string& t) {
             // The sign is checked before the version range, so -2 is reported as a bad number of
             // kind Format and not as an unsupported version.
             replaceLine(t, "Orvalis Skin", "Orvalis Skin Version -2");
             return std::string("Bad number -2 at line 1: expected non-negative value");
         }},
        {"glfogs missing", "MissingItems",
         [](std::string& t) {
             // A missing section is known only once the file has been read, so this message names
             // no line.
             dropSection(t, "glfogs");
             return std::string(
                 "Some skin-file sections are missing: error parsing set of items. Missing "
                 "definitions of the following predefined items: glfogs");
         }},
        {"two sections missing, in table order", "MissingItems",
         [](std::string& t) {
             // The sections are dropped in the reverse of the expected order, which proves that
             // the message follows the parser's table and not the order of the edits.
             dropSection(t, "glfogs");
             dropSection(t, "general");
             return std::string(
                 "Some skin-file sections are missing: error parsing set of items. Missing "
                 "definitions of the following predefined items: general glfogs");
         }},
        {"General", "Format",
         [](std::string& t) {
             // Section names are compared with case, unlike the words of the header line.
             const auto l = replaceLine(t, "general", "General");
             return "Unknown item name \"General\" at line " + str(l);
         }},
        {"general twice", "Format",
         [](std::string& t) {
             // The second header takes the place of warns, so no line moves and k stays valid. The
             // duplicate is reported at the name, before the body, which holds records of another
             // section, can cause a fault.
             const auto k = lineOf(t, "general");
             const auto l = replaceLine(t, "warns", "general");
             return "Duplicated item name \"general\" at line " + str(l) +
                    ": previous value definition was at line " + str(k);
         }},
        {"colour used before its definition", "Format",
         [](std::string& t) {
             // The line that defined BackgroundColor now defines TextColor by means of it. The
             // name is a predefined item, but it has no value yet when it is looked up, and that
             // is refused in the same way as an unknown name.
             const auto l = replaceLine(t, "BackgroundColor ", "TextColor BackgroundColor");
             return "Bad item name \"BackgroundColor\" at line " + str(l);
         }},
        {"black redefined", "Format",
         [](std::string& t) {
             // The name black has a value before the file is read, so there is no real line for
             // the earlier definition; the message prints 4294967295, the largest 32-bit unsigned
             // number.
             const auto l = insertAfter(t, "BackgroundColor ", "black 0x000000");
             return "Duplicated item name \"black\" at line " + str(l) +
                    ": previous value definition was at line 4294967295";
         }},
        {"colour given twice", "Format",
         [](std::string& t) {
             // The first definition stands above the inserted one, so k is still its line after
             // the insertion.
             const auto k = lineOf(t, "TextColor ");
             const auto l = insertAfter(t, "ErrorsColor ", "TextColor 0x123456");
             return "Duplicated item name \"TextColor\" at line " + str(l) +
                    ": previous value definition was at line " + str(k);
         }},
        {"font outline 3", "Format",
         [](std::string& t) {
             // The other fields keep valid values, so only the outline, one above the upper limit
             // of 2, can stop the parser.
             const auto l = replaceLine(t, "TinyFont ", "TinyFont 10 false true 3");
             return "Bad font outline size 3 at line " + str(l) + ": value must be in range [1;2]";
         }},
        // A font's bitmaps grow with the square of its size.
        {"font of 256 pixels", "Format",
         [](std::string& t) {
             const auto l = replaceLine(t, "TinyFont ", "TinyFont 256 false true 1");
             return "Bad font size 256 at line " + str(l) + ": value must be in range [0;255]";
         }},
        {"font of 2147483647 pixels", "Format",
         [](std::string& t) {
             // The largest signed 32-bit value has to reach the range check unchanged and be
             // refused there like 256.
             const auto l = replaceLine(t, "TinyFont ", "TinyFont 2147483647 true true 2");
             return "Bad font size 2147483647 at line " + str(l) + ": value must be in range [0;255]";
         }},
        {"TinyFont missing", "MissingItems",
         [](std::string& t) {
             removeLine(t, "TinyFont ");
             return std::string(
                 "fonts: error parsing set of items. Missing definitions of the following predefined "
                 "items: TinyFont");
         }},
        {"two colours missing, in table order", "MissingItems",
         [](std::string& t) {
             // Again removed in the reverse of table order, this time for items inside a section.
             removeLine(t, "EditedSignColor ");
             removeLine(t, "BackgroundColor ");
             return std::string(
                 "colors: error parsing set of items. Missing definitions of the following predefined "
                 "items: BackgroundColor EditedSignColor");
         }},
        {"pen missing", "MissingItems",
         [](std::string& t) {
             removeLine(t, "JamLow ");
             return std::string(
                 "pens: error parsing set of items. Missing definitions of the following predefined "
                 "items: JamLow");
         }},
        {"general number missing before a flag", "MissingItems",
         [](std::string& t) {
             // Both a flag and a number are gone, yet only BottomMargin is named: the numbers of
             // the section are checked for completeness before the flags, and the first incomplete
             // set ends the parse.
             removeLine(t, "WeatherForecastForbidden ");
             removeLine(t, "BottomMargin ");
             return std::string(
                 "general: error parsing set of items. Missing definitions of the following predefined "
                 "items: BottomMargin");
         }},
        {"OutlineWidth 11", "Format",
         [](std::string& t) {
             const auto l = replaceLine(t, "OutlineWidth ", "OutlineWidth 11");
             return "Bad OutlineWidth parameter 11 at line " + str(l) + ": value must be in range [0;10]";
         }},
        {"LogPixel 256", "Format",
         [](std::string& t) {
             const auto l = replaceLine(t, "LogPixel ", "LogPixel 256");
             return "Bad LogPixel parameter value 256 at line " + str(l) + ": must be in range[0;255]";
         }},
        {"decimal opacity", "UnexpectedToken",
         [](std::string& t) {
             // Opacities must be written in hex. A decimal is refused by its token kind, whatever
             // its value, hence UnexpectedToken and not a range message.
             const auto l = replaceLine(t, "GLPassedRouteOpacity ", "GLPassedRouteOpacity 50");
             return "Expected token \"hex\", but got \"decimal\" for term \"50\" at line " + str(l);
         }},
        {"opacity 0x100", "Format",
         [](std::string& t) {
             // 0x100 is 256, one above 0xff; the message repeats value and limits in hex.
             const auto l = replaceLine(t, "GLPassedRouteOpacity ", "GLPassedRouteOpacity 0x100");
             return "Bad opacity 0x100 at line " + str(l) + ": must be in range[0x0;0xff]";
         }},
        {"boolean yes", "Format",
         [](std::string& t) {
             // The value is a word, as a boolean must be, so the fault is found when the word is
             // compared with true and false, and the kind is Format.
             const auto l = replaceLine(t, "ShowKeyboardHints ", "ShowKeyboardHints yes");
             return "Expected boolean \"true\" or \"false\", but got \"yes\" at line " + str(l);
         }},
        {"word for a float", "UnexpectedToken",
         [](std::string& t) {
             const auto l = replaceLine(t, "MenuItemsRowsCount ", "MenuItemsRowsCount abc");
             return "Expected token \"float\", but got \"word\" for term \"abc\" at line " + str(l);
         }},
        {"unknown general parameter", "Format",
         [](std::string& t) {
             const auto l = insertAfter(t, "LogPixel ", "Foo 1");
             return "Bad parameter name \"Foo\" in section \"general\" at line " + str(l);
         }},
        {"negative number", "Format",
         [](std::string& t) {
             // The minus sign is part of the decimal token, so the parser receives -1 as one
             // number and refuses it by value.
             const auto l = replaceLine(t, "MapProgressBarHeight ", "MapProgressBarHeight -1");
             return "Bad number -1 at line " + str(l) + ": expected non-negative value";
         }},
        {"duplicate number with a bad value reports the duplicate", "Format",
         [](std::string& t) {
             const auto k = lineOf(t, "LogPixel ");
             // The new line has two faults, a repeated name and a value above 255. For numbers the
             // name is checked first, so the duplicate is what gets reported.
             const auto l = insertAfter(t, "OutlineWidth ", "LogPixel 300");
             return "Duplicated item name \"LogPixel\" at line " + str(l) +
                    ": previous value definition was at line " + str(k);
         }},
        {"duplicate float with a bad value reports the value", "UnexpectedToken",
         [](std::string& t) {
             // For floats the order is the other way round: the value is read before the name is
             // checked for a duplicate, so abc is reported.
             const auto l = insertAfter(t, "OutlineWidth ", "MenuItemsRowsCount abc");
             return "Expected token \"float\", but got \"word\" for term \"abc\" at line " + str(l);
         }},
        {"duplicate flag with a bad value reports the value", "Format",
         [](std::string& t) {
             // Flags behave like floats: maybe is refused before the repeated name is noticed.
             const auto l = insertAfter(t, "OutlineWidth ", "DlgBtnOldStyle maybe");
             return "Expected boolean \"true\" or \"false\", but got \"maybe\" at line " + str(l);
         }},
        {"pen width 256", "Format",
         [](std::string& t) {
             const auto l = replaceLine(t, "Track ", "Track 0x112233 256");
             return "Bad number 256 at line " + str(l) + ": must be in range[0;255]";
         }},
        {"pen style dashed", "Format",
         [](std::string& t) {
             const auto l =
                 replaceLine(t, "0x0005 0x000a 0x0000 0x0000 solid",
                             "0x0005 0x000a 0x0000 0x0000 dashed 4 red/red/red 1 gray SmallPolylineFont "
                             "black white false gray 0");
             return "Bad pen style name \"dashed\" at line " + str(l);
         }},
        {"polygon type 0x10000", "Format",
         [](std::string& t) {
             const auto l =
                 replaceLine(t, "0x0001 0x000f -1",
                             "0x10000 0x000f -1 red red red red red PolygonLabelFont 0 / none none none 0");
             return "Bad TypeXX parameter value 0x10000 at line " + str(l) + ": must be in range[0x0;0xffff]";
         }},
        {"polygon pattern -3", "Format",
         [](std::string& t) {
             const auto l =
                 replaceLine(t, "0x0001 0x000f -1",
                             "0x0001 0x000f -3 red red red red red PolygonLabelFont 0 / none none none 0");
             return "Bad pattern index -3 at line " + str(l) + " (can't be less than -2)";
         }},
        {"undefined font", "Format",
         [](std::string& t) {
             const auto l =
                 replaceLine(t, "0x0001 0x000f -1",
                             "0x0001 0x000f -1 red red red red red NoSuchFont 0 / none none none 0");
             return "Bad item name \"NoSuchFont\" at line " + str(l);
         }},
        {"icon not among the POI numbers", "Format",
         [](std::string& t) {
             const auto l =
                 replaceLine(t, "0x2f00, 0x2f01",
                             "0x2f00, 0x2f01 4 -1 -1 -1 -1 -1 false false PointLabelFont black white false 0 "
                             "24");
             return "Bad icon index 4 at line " + str(l);
         }},
        {"points header refuses -1", "Format",
         [](std::string& t) {
             // A record may have -1 in its icon columns, but the header of the section must name
             // an icon from the list.
             const auto l = replaceLine(t, "3 5 24", "-1 3 24");
             return "Bad icon index -1 at line " + str(l);
         }},
        {"icon below -1", "Format",
         [](std::string& t) {
             const auto l =
                 replaceLine(t, "0x2f00, 0x2f01",
                             "0x2f00, 0x2f01 -2 -1 -1 -1 -1 -1 false false PointLabelFont black white false "
                             "0 24");
             return "Bad icon index -2 at line " + str(l);
         }},
        {"decimal after a type", "UnexpectedToken",
         [](std::string& t) {
             const auto l =
                 replaceLine(t, "0x2f00, 0x2f01",
                             "0x2f00 12 3 -1 -1 -1 -1 -1 false false PointLabelFont black white false 0 24");
             return "Expected token \"hex\", but got \"decimal\" for term \"12\" at line " + str(l);
         }},
        {"preferred width 70000", "Format",
         [](std::string& t) {
             const auto l = replaceLine(t, "1 32 true", "1 70000 true");
             return "Bad preferred width 70000 at line " + str(l) + ": must be in range[0;65535]";
         }},
        {"stars 6", "Format",
         [](std::string& t) {
             const auto l =
                 replaceLine(t, "4 0x2f00",
                             "6 0x2f00 0x0000 3 -1 -1 -1 -1 -1 false false PointLabelFont black white false "
                             "0 24");
             return "Bad stars rating 6 at line " + str(l) + ": expected value between 0 and 5";
         }},
        {"interface icon header", "Format",
         [](std::string& t) {
             // The replacement is still a word, so the token kind passes and the comparison with
             // the expected name fails; the message therefore quotes both names.
             const auto l = replaceLine(t, "interfacepoints", "foo 3 5 24 24 FS");
             return "Expected icon index item name \"interfacepoints\", but got \"foo\" at line " + str(l);
         }},
        {"icon layer", "Format",
         [](std::string& t) {
             // The layer is the last field of the line; the indices and sizes before it are valid,
             // so the parser gets as far as XX.
             const auto l = replaceLine(t, "interfacepolygons", "interfacepolygons -1 -1 24 24 XX");
             return "Expected icon layer name, but got \"XX\" at line " + str(l);
         }},
        {"brand type range not increasing", "Format",
         [](std::string& t) {
             // The end must be greater than the beginning, so equal values are refused; 0x10 is
             // printed as 16. The generated record has 0x2f01 and an end of 0x0000 and parses,
             // which shows that a zero end is exempt from the comparison.
             const auto l = replaceLine(t, "Fuel 0x2f01 0x0000 3 5", "Fuel 0x10 0x10 3 5 0 1 24 24");
             return "Bad TypeXX parameters range at line " + str(l) +
                    ": TypeBegin = 16 must be less than TypeEnd = 16";
         }},
        {"brand POI index 40000", "Format",
         [](std::string& t) {
             // The index is limited to the largest signed 16-bit value, 32767.
             const auto l = replaceLine(t, "Fuel 0x2f01 0x0000 3 5", "Fuel 0x2f01 0x0000 3 5 40000 1 24 24");
             return "Bad brand POI Idx 40000 at line " + str(l) + ": value must be in range [0;32767]";
         }},
        {"fog distance 101", "Format",
         [](std::string& t) {
             // The lower limit is -1, not 0, so a distance of -1 is within range while 101 is one
             // too far.
             const auto l = replaceLine(t, "10 90 ", "101 90 0xD8E0E8 1 0");
             return "Bad GlFog distance parameter 101 at line " + str(l) +
                    ": value must be in range [-1;100]";
         }},
        {"glfogs empty", "Format",
         [](std::string& t) {
             // The section is present but has no body, so it does not count as missing; the empty
             // set of records is a fault of its own, reported without a line.
             replaceSection(t, "glfogs", "");
             return std::string("No records found in \"glfogs\" section. At least one record must present.");
         }},
        {"gl3dbuildingsopacities empty", "Format",
         [](std::string& t) {
             // A blank line in the body is not a record, so the section still counts as empty.
             replaceSection(t, "gl3dbuildingsopacities", "\n");
             return std::string(
                 "No records found in \"gl3dbuildingsopacities\" section. At least one record must present.");
         }},
        {"opacity percent 101", "Format",
         [](std::string& t) {
             const auto l = replaceLine(t, "50 80 0", "101 80 0");
             return "Bad opacity percent 101 at line " + str(l) + " (must be in range [0;100])";
         }},
        {"bad byte in a comment", "Tokenizer",
         [](std::string& t) {
             // Comments are decoded like the rest of the text, so a stray byte in one ends the
             // parse. Tokenizer messages give the line ends consumed and parser messages one more,
             // which is why 1 is taken off here.
             const auto l = replaceLine(t, "# ", "# caf\x80");
             return "Tokenizer problem: bad symbol at line " + str(l - 1);
         }},
        {"brace missing after a section name", "UnexpectedToken",
         [](std::string& t) {
             // The 11 characters cover the header line and the brace line. A blank line takes the
             // place of the brace, so the lines below keep their numbers, and the parser skips it
             // and meets LogPixel where the brace should be.
             t.replace(t.find("\ngeneral\n{\n"), 11, "\ngeneral\n\n");
             return "Expected token \"{\", but got \"word\" for term \"LogPixel\" at line " +
                    str(lineOf(t, "LogPixel"));
         }},
        {"file cut inside a section", "UnexpectedToken",
         [](std::string& t) {
             // Cuts from the last closing brace on, so the text ends with a line end while the
             // parser waits for the next record.
             t.erase(t.rfind("}\n"));
             std::uint32_t lines = 0;
             for (const char c : t) lines += c == '\n';
             return "Expected token \"decimal\", but got \"EOF\" for term \"<EOF>\" at line " +
                    str(lines + 1);
         }},
        {"record without its line end", "UnexpectedToken",
         [](std::string& t) {
             // A record must be followed by a line end; the extra 2 on the same line is refused
             // even though it is a valid number.
             const auto l = replaceLine(t, "LogPixel ", "LogPixel 1 2");
             return "Expected token \"EOL\", but got \"decimal\" for term \"2\" at line " + str(l);
         }},
    };
    const os::Vector<std::int32_t> icons = iconNumbers({3, 5, 9});
    const std::string valid = writeSkinFile();
    for (const MutationCase& c : cases) {
        std::string text = valid;
        const std::string expected = c.mutate(text);
        // An edit that changes nothing would leave a valid file and a misleading failure further
        // down, so the test stops here and names the row.
        ASSERT_NE(text, valid) << c.name;
        graphics::SkinData data;
        const Outcome outcome = parseText(text, data, icons);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.message, wide(expected)) << c.name;
    }
}

TEST(SkinFileParser, HeaderWordsAndBooleansIgnoreCaseButNamesDoNot) {
    std::string text = writeSkinFile();
    replaceLine(text, "Orvalis Skin", "orvalis SKIN version 2");
    replaceLine(text, "ShowKeyboardHints ", "ShowKeyboardHints TRUE");
    replaceLine(text, "DlgBtnOldStyle ", "DlgBtnOldStyle False");
    graphics::SkinData data;
    const os::Vector<std::int32_t> icons = iconNumbers({3, 5, 9});
    EXPECT_EQ(parseText(text, data, icons).kind, "");
    // The flags are indexed in a fixed order: 0 is ShowKeyboardHints and 1 is DlgBtnOldStyle.
    EXPECT_EQ(data.generalFlags[0], 1);
    EXPECT_EQ(data.generalFlags[1], 0);

    // This edit builds on the ones above, so the header in mixed case is still in place and only
    // the name of the parameter is new.
    replaceLine(text, "ShowKeyboardHints ", "showkeyboardhints true");
    // A second record is used, as the first one is already filled by the successful parse.
    graphics::SkinData refused;
    EXPECT_EQ(parseText(text, refused, icons).message,
              wide("Bad parameter name \"showkeyboardhints\" in section \"general\" at line " +
                   str(lineOf(text, "showkeyboardhints"))));
}

TEST(SkinFileParser, ByteOrderMarkAndCrLfLineEndsAreAccepted) {
    std::string text = writeSkinFile();
    std::string crlf = "\xEF\xBB\xBF";
    for (const char c : text) {
        // A CR goes before each LF, so the number of lines stays the same and only their ends
        // differ.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    graphics::SkinData data;
    const os::Vector<std::int32_t> icons = iconNumbers({3, 5, 9});
    EXPECT_EQ(parseText(crlf, data, icons).kind, "");
}

// The fuzz target starts from these; the complete ones must reach the end of the grammar.
TEST(SkinFileParser, CompleteFuzzSeedsParse) {
    // The folder is derived from the path the compiler was given for this source; if that is
    // relative, it resolves against the working directory of the test.
    std::string folder = __FILE__;
    folder = folder.substr(0, folder.find_last_of('/')) + "/testdata/skinfile_fuzz/";
    const os::Vector<std::int32_t> icons = iconNumbers({3, 5, 9});
    for (const char* name : {"day.skin", "night_crlf.skin", "bom.skin"}) {
        // Binary mode keeps CR LF as it is in the file on platforms that translate line ends in
        // text mode.
        std::ifstream file(folder + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        // The extra parentheses around the first iterator keep the line from being read as the
        // declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        graphics::SkinData data;
        const Outcome outcome = parseText(text, data, icons);
        EXPECT_EQ(outcome.kind, "") << name << ": "
                                    << std::string(outcome.message.begin(), outcome.message.end());
        EXPECT_EQ(data.interfaceBrandIcons.size(), 3u) << name;
    }
}

TEST(SkinFileParser, EveryMessageIsAFormatException) {
    std::string text = writeSkinFile();
    replaceLine(text, "GLPassedRouteOpacity ", "GLPassedRouteOpacity 50");
    os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
    const os::Vector<std::int32_t> icons = iconNumbers({3, 5, 9});
    // Stream and icons are declared before the parser, so they are destroyed after it.
    SkinFileParser parser(stream, icons);
    graphics::SkinData data;
    // An unexpected token has its own kind, yet a caller that knows only the base type
    // os::FormatException must still be able to catch it.
    EXPECT_THROW(parser.parseInto(data), os::FormatException);
}

TEST(SkinFileParser, ParseFileHandsTheRecordToTheFactory) {
    const std::string text = writeSkinFile();
    const os::Vector<std::int32_t> icons = iconNumbers({3, 5, 9});
    testing::EmptySkinProvider provider;
    {
        // parseFile takes no factory argument and uses the current one, which is this object while
        // it lives. The block ends its life, so each part starts without the factory of the part
        // before.
        testing::RecordingSkinFactory factory;
        os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
        const os::RefPtr<graphics::SkinServices> skin = SkinFileParser::parseFile(stream, icons, provider);
        // The result is checked before the received record, whose contents show that the whole
        // parse came ahead of the call.
        EXPECT_NE(skin.get(), nullptr);
        EXPECT_EQ(factory.calls(), 1);
        EXPECT_EQ(factory.provider(), &provider);
        EXPECT_EQ(factory.received().iconNumbers, &icons);
        EXPECT_EQ(factory.received().fonts.size(), 124u);
        EXPECT_EQ(factory.received().fonts[1].size, 10u);  // TinyFont
        EXPECT_EQ(factory.received().fogs.size(), 1u);
    }
    {
        testing::RecordingSkinFactory factory;
        // The factory is still called once, but the caller gets a null skin and no exception, so
        // it must test the pointer.
        factory.setOutOfMemory(true);
        os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
        EXPECT_EQ(SkinFileParser::parseFile(stream, icons, provider).get(), nullptr);
        EXPECT_EQ(factory.calls(), 1);
    }
    // The last part needs a state with no factory. The assertion makes sure that the blocks above
    // left none behind; without it a null result could have another cause.
    ASSERT_EQ(graphics::SkinFactory::current(), nullptr);
    os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_EQ(SkinFileParser::parseFile(stream, icons, provider).get(), nullptr);
}

TEST(SkinFileParser, ParseFileLetsTheFaultThroughWithoutCallingTheFactory) {
    std::string text = writeSkinFile();
    dropSection(text, "glfogs");
    const os::Vector<std::int32_t> icons = iconNumbers({3, 5, 9});
    testing::EmptySkinProvider provider;
    testing::RecordingSkinFactory factory;
    os::CMemoryInputStream stream(text.data(), static_cast<std::uint32_t>(text.size()));
    // The missing section is found at the end of the parse, still before the factory's turn. The
    // exception passes through parseFile unchanged, and the zero calls below show that no skin is
    // built from an incomplete record.
    EXPECT_THROW(SkinFileParser::parseFile(stream, icons, provider),
                 SkinFileParserItemsDictionary::MissingItemsException);
    EXPECT_EQ(factory.calls(), 0);
}

}  // namespace
}  // namespace skin
