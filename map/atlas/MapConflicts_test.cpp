#include "map/atlas/MapConflicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "map/atlas/AtlasContent.h"

namespace map {
namespace {

std::u16string text16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// An atlas titled in English and in Russian (transliterated, to keep the
// expected texts plain).
AtlasEntry titled(const char16_t* name, std::uint32_t major, const char16_t* english,
                  const char16_t* russian) {
    AtlasEntry e;
    e.name = os::String(name);
    e.version = {major, 0};
    e.titles.add(1033, os::String(english));
    e.titles.add(1049, os::String(russian));
    return e;
}

AtlasRelation any(const char16_t* name) { return AtlasRelation{os::String(name), 0, {}}; }

class MapConflictsTest : public ::testing::Test {
protected:
    MapConflictsTest() { root_.makeFolder("empty"); }

    // The content of an empty folder, resolved over the given atlases.
    AtlasContent resolved(std::vector<AtlasEntry> parts) const {
        AtlasContent content(AtlasLocation(u"\\empty", true));
        content.parts() = std::move(parts);
        content.resolveParts();
        return content;
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(MapConflictsTest, WithoutConflictPairsNothingIsReported) {
    const AtlasContent content = resolved({titled(u"roads", 1, u"Roads", u"Dorogi")});
    os::String report(u"kept");
    os::String conflicted(u"also kept");
    EXPECT_FALSE(MapConflicts::report(content, 1033, report, conflicted));
    EXPECT_EQ(text16(report), u"kept");
    EXPECT_EQ(text16(conflicted), u"also kept");
}

// "old" is replaced by two atlases that follow each other in the pairs: one
// line names both winners.  Names come in the language asked for.
TEST_F(MapConflictsTest, ALoserOfSeveralWinnersTakesOneLine) {
    AtlasEntry a = titled(u"a", 1, u"Alpha", u"Alfa");
    a.replaces = {any(u"old")};
    AtlasEntry b = titled(u"b", 1, u"Beta", u"Beta-ru");
    b.replaces = {any(u"old")};
    const AtlasContent content = resolved({a, b, titled(u"old", 1, u"Old", u"Staraya")});
    ASSERT_EQ(content.conflicts().size(), 2u);

    os::String report;
    os::String conflicted;
    EXPECT_TRUE(MapConflicts::report(content, 1049, report, conflicted));
    EXPECT_EQ(text16(report),
              u"The following maps were loaded: \"Alfa\", \"Beta-ru\"\n"
              u"Map conflicts detected: \"Staraya\" conflicted with \"Alfa\", \"Beta-ru\"\n");
    EXPECT_EQ(text16(conflicted), u"\"Staraya\"");
}

// A conflicted atlas is to be deleted: listed once per pair in the deletion
// section, and not offered in the conflicted list.
TEST_F(MapConflictsTest, LosersToBeDeletedHaveTheirOwnSection) {
    AtlasEntry a = titled(u"a", 1, u"Alpha", u"Alfa");
    a.conflicts = {any(u"old")};
    AtlasEntry b = titled(u"b", 1, u"Beta", u"Beta-ru");
    b.conflicts = {any(u"old")};
    const AtlasContent content = resolved({a, b, titled(u"old", 1, u"Old", u"Staraya")});
    ASSERT_EQ(content.droppedParts(), (std::vector<std::uint32_t>{2}));

    os::String report;
    os::String conflicted(u"\"earlier\"");
    EXPECT_TRUE(MapConflicts::report(content, 1033, report, conflicted));
    EXPECT_EQ(text16(report),
              u"The following maps were loaded: \"Alpha\", \"Beta\"\n"
              u"Following maps will be deleted: \"Old\"\n\"Old\"\n");
    EXPECT_EQ(text16(conflicted), u"\"earlier\"");
}

// The report's texts are translated, the separator of the conflicted list
// is not.
TEST_F(MapConflictsTest, TheReportIsTranslatedButTheConflictedListIsNot) {
    root_.makeFolder("lang");
    root_.writeFile("lang/ru_RU.mo", os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                           {"The following maps were loaded: ", "Loaded: "},
                                                           {", ", "; "},
                                                           {" conflicted with ", " vs "},
                                                           {"Map conflicts detected: ", "Conflicts: "}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1049), os::String(u"\\lang")));

    AtlasEntry a = titled(u"a", 1, u"Alpha", u"Alfa");
    a.replaces = {any(u"old")};
    AtlasEntry b = titled(u"b", 1, u"Beta", u"Beta-ru");
    b.replaces = {any(u"old")};
    // Pairs: {roads 2, roads 1}, {a, old}, {b, old}.
    const AtlasContent content =
        resolved({titled(u"roads", 2, u"Roads 2", u"Dorogi 2"), titled(u"roads", 1, u"Roads 1", u"Dorogi 1"),
                  a, titled(u"old", 1, u"Old", u"Staraya"), b});
    os::String report;
    os::String conflicted(u"\"earlier\"");
    const bool reported = MapConflicts::report(content, 1033, report, conflicted);
    translator.unload();

    EXPECT_TRUE(reported);
    EXPECT_EQ(text16(report),
              u"Loaded: \"Roads 2\"; \"Alpha\"; \"Beta\"\n"
              u"Conflicts: \"Roads 1\" vs \"Roads 2\"\n\"Old\" vs \"Alpha\"; \"Beta\"\n");
    EXPECT_EQ(text16(conflicted), u"\"earlier\", \"Roads 1\", \"Old\"");
}

}  // namespace
}  // namespace map
