/*
 * Checks Path with tables of inputs and expected results for the text operations, and on a
 * temporary device root for the operations that ask the file system. Results are mostly turned
 * into UTF-8 before they are compared, so a failure shows the text itself. The alias table and the
 * chosen application folder belong to the whole process and outlast a single test. The tests that
 * change them therefore put them back at their end, because other tests count on the starting
 * state.
 */
#include "base/files/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

using testing::toUtf8;

TEST(Path, NormalForm) {
    const struct {
        const char16_t* text;
        const char16_t* normal;
    } cases[] = {
        {u"  \\Maps\\\\  ", u"\\Maps"},
        {u"\\", u"\\"},
        {u"\\\\", u"\\"},
        {u"\\\\\\", u"\\"},
        {u"C:", u"C:\\"},
        {u"C:\\", u"C:\\"},
        {u"", u""},
        {u" \t\r\n", u""},
        {u"a\\b\\", u"a\\b"},
        {u"\t\\x y\r\n", u"\\x y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(Path(c.text).text()), toUtf8(String(c.normal))) << toUtf8(String(c.text));
    EXPECT_TRUE(Path::root().isRoot());
    EXPECT_TRUE(Path(u"\\\\").isRoot());
    EXPECT_TRUE(Path(u"\\a").isAbsolute());
    EXPECT_FALSE(Path(u"a\\b").isAbsolute());
    // The empty path has no leading backslash, so it counts as relative.
    EXPECT_FALSE(Path::empty().isAbsolute());
    EXPECT_TRUE(Path::empty().isEmpty());
}

// The last separator is found before the last ".", so the dot in "\a.b\c" belongs to the folder
// and gives no extension. In ".profile" the only dot is the first character: the extension is
// "profile" and nothing is left before it.
TEST(Path, Splitting) {
    const struct {
        const char16_t* path;
        const char16_t* fileName;
        const char16_t* folder;
        const char16_t* extension;
        const char16_t* withoutExtension;
    } cases[] = {
        {u"\\", u"\\", u"\\", u"", u"\\"},
        {u"\\a", u"a", u"\\", u"", u"a"},
        {u"a", u"a", u"", u"", u"a"},
        {u"\\a\\b", u"b", u"\\a", u"", u"b"},
        {u"\\a.b\\c", u"c", u"\\a.b", u"", u"c"},
        {u"\\a\\c.tar.gz", u"c.tar.gz", u"\\a", u"gz", u"c.tar"},
        {u"x\\.profile", u".profile", u"x", u"profile", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        const Path p(c.path);
        SCOPED_TRACE(toUtf8(p.text()));
        EXPECT_EQ(toUtf8(p.fileName()), toUtf8(String(c.fileName)));
        EXPECT_EQ(toUtf8(p.folder()), toUtf8(String(c.folder)));
        // The expected folder goes through Path as well, so an empty folder stands for the empty
        // parent and "\" for the root, which is its own parent.
        EXPECT_EQ(toUtf8(p.parent().text()), toUtf8(Path(String(c.folder)).text()));
        EXPECT_EQ(toUtf8(p.extension()), toUtf8(String(c.extension)));
        EXPECT_EQ(toUtf8(p.withoutExtension()), toUtf8(String(c.withoutExtension)));
    }
    EXPECT_EQ(toUtf8(Path(u"\\Maps\\x.ym7").displayName()), "x.ym7");
    // The root's name comes from the alias table, so this holds only while "\" is mapped to
    // itself.
    EXPECT_EQ(toUtf8(Path::root().displayName()), "\\");
}

// Exactly one separator stands between base and part: "\" and "C:\" already end in one, and an
// empty base gets none, so "a" stays relative. ".." is kept as text and not resolved, so a joined
// path can still point outside its base.
TEST(Path, Joining) {
    const struct {
        const char16_t* base;
        const char16_t* part;
        const char16_t* joined;
    } cases[] = {
        {u"\\", u"Maps", u"\\Maps"},
        {u"\\Maps", u".\\x.ym7", u"\\Maps\\x.ym7"},
        {u"\\Maps", u".", u"\\Maps"},
        {u"\\Maps", u".\\", u"\\Maps"},
        {u"\\Maps", u"", u"\\Maps"},
        {u"", u"a", u"a"},
        {u"\\Maps", u"a\\b\\", u"\\Maps\\a\\b"},
        {u"\\Maps", u"..\\x", u"\\Maps\\..\\x"},
        {u"C:", u"x", u"C:\\x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(String(c.base)) + " + " + toUtf8(String(c.part)));
        EXPECT_EQ(toUtf8(Path(c.base).join(c.part).text()), toUtf8(String(c.joined)));
        // joinTo changes its object, so it works on a fresh path and must reach the same text as
        // join on every row.
        Path p(c.base);
        p.joinTo(c.part);
        EXPECT_EQ(toUtf8(p.text()), toUtf8(String(c.joined)));
    }
    // joinPath normalises its base first; a plain join of the raw text keeps
    // the blanks inside.
    EXPECT_EQ(toUtf8(Path::joinPath(u"\\Maps  ", u"x").text()), "\\Maps\\x");
    EXPECT_EQ(toUtf8(Path(String(u"\\Maps  \\x")).text()), "\\Maps  \\x");

    // The last "/" first turns into a backslash and is then dropped by the normal form.
    EXPECT_EQ(toUtf8(Path::toBackslashes(u"/a/b/").text()), "\\a\\b");
    // The result is a String because a Path would strip the added backslash again.
    EXPECT_EQ(toUtf8(Path::withTrailingBackslash(u"\\a")), "\\a\\");
    EXPECT_EQ(toUtf8(Path::withTrailingBackslash(u"\\a\\")), "\\a\\");
}

// A common beginning is not enough: "\Mapsx" starts with "\Maps", but the next character is no
// separator. A backslash at the end of the folder makes no difference, a path lies under itself,
// and an empty text on either side gives false.
TEST(Path, Relating) {
    const struct {
        const char16_t* path;
        const char16_t* folder;
        bool under;
    } cases[] = {
        {u"\\Maps\\x", u"\\maps", true},
        {u"\\Mapsx", u"\\Maps", false},
        {u"\\Maps", u"\\Maps\\", true},
        {u"\\x", u"\\", true},
        {u"\\", u"\\", true},
        {u"\\Maps", u"\\MAPS", true},
        {u"\\Ma", u"\\Maps", false},
        {u"\\Other\\x", u"\\Maps", false},
        {u"", u"\\", false},
        {u"\\x", u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Path(c.path).isUnder(c.folder), c.under)
            << toUtf8(String(c.path)) << " under " << toUtf8(String(c.folder));

    EXPECT_EQ(toUtf8(Path(u"\\Maps\\a\\b").makeRelative(u"\\Maps").text()), "a\\b");
    // The root is itself the separator, so only one character is cut here, whereas "\Maps" loses
    // its five and the separator after them.
    EXPECT_EQ(toUtf8(Path(u"\\Maps\\a\\b").makeRelative(u"\\").text()), "Maps\\a\\b");
    EXPECT_TRUE(Path(u"\\Maps\\a\\b").makeRelative(u"\\Other").isEmpty());
}

// The flags are the header's constants as numbers: 2 MatchPathname, 4 MatchPeriod, 8
// MatchLeadingDir, 16 MatchCaseFold. A result of 0 means a match. With 2 and 4 together a "."
// right after a separator also counts as leading, so "a\*" refuses "a\.x"; with 4 alone only the
// start of the text counts and the star takes ".x". A "]" directly after "[" or "[!" is a member
// of the set, and a "-" before the closing bracket stands for itself.
TEST(Path, Wildcards) {
    const struct {
        const char16_t* pattern;
        const char16_t* text;
        int flags;
        int result;
    } cases[] = {
        {u"*.ym?", u"a.ym7", 16, 0},
        {u"*.YM7", u"a.ym7", 0, 1},
        {u"*.YM7", u"a.ym7", 16, 0},
        {u"*", u"a\\b", 2, 1},
        {u"*", u"a\\b", 0, 0},
        {u"*\\b", u"a\\b", 2, 0},
        {u"a?b", u"a\\b", 2, 1},
        {u"a?b", u"a\\b", 0, 0},
        {u"a[\\]b", u"a\\b", 2, 1},
        {u"[a-c]x", u"bx", 0, 0},
        {u"[!a-c]x", u"bx", 0, 1},
        {u"[^a-c]x", u"dx", 0, 0},
        {u"[]]", u"]", 0, 0},
        {u"[!]]", u"a", 0, 0},
        {u"[!]]", u"]", 0, 1},
        {u"[a-]", u"-", 0, 0},
        {u"[A-C]", u"b", 16, 0},
        {u"[A-C]", u"b", 0, 1},
        {u"[a-c]", u"B", 16, 0},
        {u"[ab", u"[ab", 0, 0},    // an unterminated set is plain text
        {u"\\[a]", u"\\a", 0, 0},  // the backslash escapes nothing
        {u"a\\*", u"a*", 0, 1},
        {u".*", u".x", 4, 0},
        {u"*", u".x", 4, 1},
        {u"?x", u".x", 4, 1},
        {u"[.]x", u".x", 4, 1},
        {u"*", u".x", 0, 0},
        {u"a\\*", u"a\\.x", 2 | 4, 1},
        {u"a\\*", u"a\\.x", 4, 0},
        {u"a", u"a\\b", 8, 0},
        {u"a", u"a\\b", 0, 1},
        {u"a", u"ab", 8, 1},
        {u"*", u"a\\b", 2 | 8, 0},
        {u"\u00C4*", u"\u00E4pfel", 16, 0},
        {u"\u00C4*", u"\u00E4pfel", 0, 1},
        {u"", u"", 0, 0},
        {u"", u"a", 0, 1},
        {u"*", u"", 0, 0},
        {u"?", u"", 0, 1},
        {u"a*b*c", u"aXbYc", 0, 0},
        {u"a*b*c", u"aXbY", 0, 1},
        {u"**x", u"abx", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Path::wildcardMatch(c.pattern, c.text, c.flags), c.result)
            << toUtf8(String(c.pattern)) << " ~ " << toUtf8(String(c.text)) << " flags " << c.flags;
    }
    EXPECT_TRUE(Path::matches(u"*.YM7", u"a.ym7", false));
    // The last argument decides whether "*" may cross a backslash; case is ignored either way, as
    // the line above shows.
    EXPECT_FALSE(Path::matches(u"*", u"a\\b", true));
    EXPECT_TRUE(Path::matches(u"*", u"a\\b", false));
    EXPECT_TRUE(Path(u"\\Maps\\Europe.YM7").fileNameMatches(u"e*.ym7"));
    // Only the file name "x" is compared, so the ".d" of the folder cannot match.
    EXPECT_FALSE(Path(u"\\Maps.d\\x").fileNameMatches(u"*.d"));
}

// Many "*a" and a "*b" against a run of "a": retrying every star at every
// place takes steps exponential in the stars (twelve stars over 26 units,
// as reported, took half a minute; twenty over 64 would never end).  The
// answer must come at once.
TEST(Path, ManyStarsDoNotRetryEveryPlace) {
    // With 12 stars and 26 units the pattern needs twelve "a" and later a "b". The bare run has
    // plenty of "a" but no "b", so it fails only at the very end, the costliest place. With the
    // "b" added, the last star takes the 14 units left over.
    for (const auto& [stars, units] : {std::pair{12, 26}, std::pair{20, 64}}) {
        String pattern;
        for (int i = 0; i < stars; ++i) pattern.append(u"*a");
        pattern.append(u"*b");
        String run;
        for (int i = 0; i < units; ++i) run.appendChar(u'a');
        String runAndB = run;
        runAndB.appendChar(u'b');
        // The rows refer to run and runAndB without copying them, so both must stay alive and
        // unchanged while the table is in use.
        const struct {
            const String& text;
            int flags;
            int result;
        } cases[] = {
            {run, 0, 1},
            {run, Path::MatchPathname | Path::MatchCaseFold, 1},
            {run, Path::MatchPeriod | Path::MatchLeadingDir, 1},
            {runAndB, 0, 0},
            {runAndB, Path::MatchPathname | Path::MatchCaseFold, 0},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(Path::wildcardMatch(pattern, c.text, c.flags), c.result)
                << stars << " stars, " << toUtf8(c.text) << " flags " << c.flags;
        }
        EXPECT_FALSE(Path::matches(pattern, run, true));
        EXPECT_TRUE(Path::matches(pattern, runAndB, false));
        // Built as a String, since a Path would drop the backslash at the end and the run would
        // become part of the folder's name.
        String path(u"\\Maps\\");
        path.append(run);
        EXPECT_FALSE(Path(path).fileNameMatches(pattern));
    }
}

// Needs the alias table in its starting state, with the root as its only entry, and leaves it that
// way. An alias left behind would change resolveAlias, displayName and the search for mounted
// volumes elsewhere in the process.
TEST(Path, Aliases) {
    Vector<String> prefixes;
    Path::aliasPrefixes(prefixes);
    ASSERT_EQ(prefixes.size(), 1u);
    EXPECT_EQ(toUtf8(prefixes[0]), "\\");
    EXPECT_EQ(toUtf8(Path(u"\\Maps\\x").resolveAlias()), "\\Maps\\x");
    EXPECT_EQ(toUtf8(Path(u"x").resolveAlias()), "x");

    // The prefix is kept as "\Storage Card\". For "\Storage Card\x" that leaves "x", which is put
    // after "\SD\".
    Path::setAlias(u"\\Storage Card", 2, u"\\SD\\");
    Path::setAlias(u"\\Storage Card\\Maps\\", 3, u"\\M\\");
    Path::setAlias(u"\\A", 4, u"\\B\\");
    EXPECT_EQ(toUtf8(Path(u"\\Storage Card\\x").resolveAlias()), "\\SD\\x");
    EXPECT_EQ(toUtf8(Path(u"\\Storage Card\\Maps\\x").resolveAlias()), "\\M\\x");       // the longest prefix
    // The text still begins with the alias "\", which replaces itself, so it comes out unchanged.
    EXPECT_EQ(toUtf8(Path(u"\\storage card\\x").resolveAlias()), "\\storage card\\x");  // case counts
    EXPECT_EQ(toUtf8(Path(u"\\Storage Card").resolveAlias()),
              "\\Storage Card");  // the prefix needs its backslash

    // aliasPrefixes appends, so the list is emptied first; otherwise the old "\" would be counted
    // twice.
    prefixes.resize(0);
    Path::aliasPrefixes(prefixes);
    ASSERT_EQ(prefixes.size(), 4u);
    EXPECT_EQ(toUtf8(prefixes[0]), "\\");
    EXPECT_EQ(toUtf8(prefixes[1]), "\\A\\");
    EXPECT_EQ(toUtf8(prefixes[2]), "\\Storage Card\\");
    EXPECT_EQ(toUtf8(prefixes[3]), "\\Storage Card\\Maps\\");

    // Replaces the entry of the root instead of adding a second one. It is set back right after
    // the check.
    Path::setAlias(u"\\", 1, u"\\Device\\");
    EXPECT_EQ(toUtf8(Path::root().displayName()), "\\Device\\");
    Path::setAlias(u"\\", 1, u"\\");
    // The prefix is completed here as in setAlias, so it is found with or without its last
    // backslash.
    EXPECT_TRUE(Path::removeAlias(u"\\Storage Card"));
    EXPECT_TRUE(Path::removeAlias(u"\\Storage Card\\Maps"));
    EXPECT_TRUE(Path::removeAlias(u"\\A\\"));
    EXPECT_FALSE(Path::removeAlias(u"\\A\\"));
}

// GoogleTest builds a new fixture object for each test, so each one has its own root_. Files are
// made through it by host names such as "M/a.ym7" and then reached as device paths such as
// "\M\a.ym7".
class PathFiles : public ::testing::Test {
protected:
    testing::TempDeviceRoot root_;
};

TEST_F(PathFiles, ProgramFolders) {
    // The test binary lies outside the temporary root: the root stands in.
    EXPECT_TRUE(Path::executableFolder().isRoot());
    EXPECT_EQ(toUtf8(Path(u"x\\y").absolute().text()), "\\x\\y");
    EXPECT_EQ(toUtf8(Path(u"\\a\\b").absolute().text()), "\\a\\b");

    // With the host's "/" as device root the executable lies inside it, so its real folder can be
    // named.
    platform::setDeviceRoot("/");
    const Path folder = Path::executableFolder();
    // The test program must be called base_tests for this to hold.
    EXPECT_TRUE(File::isFile(folder.join(u"base_tests")));
    EXPECT_TRUE(Path::applicationFolder() == folder);
    EXPECT_EQ(toUtf8(Path(u"y").absoluteFromApplication().text()), toUtf8(folder.join(u"y").text()));
    // The temporary root has to return before the documents folder is set, or "\Docs\Me" would be
    // created at the top of the host's file system.
    platform::setDeviceRoot(root_.hostPath().c_str());

    // Neither folder exists yet, so both levels are created; the stored path is in normal form,
    // without the last backslash.
    EXPECT_TRUE(Path::setDocumentsFolder(u"\\Docs\\Me\\"));
    EXPECT_TRUE(root_.existsOnHost("Docs/Me"));
    EXPECT_EQ(toUtf8(Path::documentsFolder().text()), "\\Docs\\Me");
    EXPECT_FALSE(Path::setDocumentsFolder(u""));
}

TEST_F(PathFiles, ChosenApplicationFolderStandsInForTheExecutables) {
    const Path executable = Path::executableFolder();
    Path::setApplicationFolder(Path(u"\\Program"));
    EXPECT_EQ(toUtf8(Path::applicationFolder().text()), "\\Program");
    EXPECT_EQ(toUtf8(Path(u"log.txt").absoluteFromApplication().text()), "\\Program\\log.txt");
    // The executable's own folder does not move with it.
    EXPECT_TRUE(Path::executableFolder() == executable);

    // Taken from the root when given relative.
    Path::setApplicationFolder(Path(u"Apps\\Nav"));
    EXPECT_EQ(toUtf8(Path::applicationFolder().text()), "\\Apps\\Nav");

    // Besides checking the way back, this clears the choice for the rest of the process;
    // ProgramFolders expects the executable's folder.
    Path::setApplicationFolder(Path());
    EXPECT_TRUE(Path::applicationFolder() == executable);
    EXPECT_EQ(toUtf8(Path(u"y").absoluteFromApplication().text()), toUtf8(executable.join(u"y").text()));
}

TEST_F(PathFiles, FreeSpaceOfAFileIsThatOfItsFolder) {
    root_.makeFolder("Data");
    root_.writeFile("Data/f.txt", "x");
    std::uint64_t ofFile = 0, ofFolder = 0, ofMissing = 0;
    ASSERT_TRUE(Path::freeSpace(u"\\Data\\f.txt", ofFile));
    ASSERT_TRUE(Path::freeSpace(u"\\Data", ofFolder));
    // None of these folders exists, so the search climbs to the root, which lies on the same disk
    // as Data.
    ASSERT_TRUE(Path::freeSpace(u"\\Nowhere\\deeper\\x", ofMissing));
    // Rules out that the comparisons below pass merely because every value is zero.
    EXPECT_GT(ofFolder, 0u);
    // Other programs write to the same disk meanwhile: near, not equal.
    const std::uint64_t slack = 256ull << 20;
    // The values are unsigned, so the smaller is taken from the larger; the other way round the
    // difference would wrap to a huge number.
    EXPECT_LT(ofFile > ofFolder ? ofFile - ofFolder : ofFolder - ofFile, slack);
    EXPECT_LT(ofMissing > ofFolder ? ofMissing - ofFolder : ofFolder - ofMissing, slack);
}

TEST_F(PathFiles, WildcardPathsCountTheirMatches) {
    root_.makeFolder("M");
    // A folder whose name fits the pattern counts as a folder and not as a file: "*.ym7" finds the
    // files a.ym7 and B.YM7 and this one folder.
    root_.makeFolder("M/sub.ym7");
    root_.writeFile("M/a.ym7", "");
    root_.writeFile("M/B.YM7", "");
    root_.writeFile("M/c.txt", "");
    EXPECT_TRUE(Path(u"\\M\\*.ym7").anyMatch());
    EXPECT_EQ(Path(u"\\M\\*.ym7").countFiles(), 2u);
    EXPECT_EQ(Path(u"\\M\\*.ym7").countFolders(), 1u);
    EXPECT_FALSE(Path(u"\\M\\*.zip").anyMatch());
    // A folder that cannot be found counts as having no entries.
    EXPECT_FALSE(Path(u"\\Missing\\*").anyMatch());
    EXPECT_EQ(Path(u"\\Missing\\*").countFiles(), 0u);
}

TEST_F(PathFiles, MountedVolumes) {
    root_.makeFolder("Card");
    root_.makeFolder("Card/Maps");
    root_.makeFolder("Data");
    root_.makeFolder("USB");
    platform::setMountedVolumeList("\\Card;\\USB");

    EXPECT_TRUE(Path(u"\\Card").isMountedVolume());
    // The last component is "Maps", so "\Maps" is looked up, and that is no volume even though the
    // folder lies on one.
    EXPECT_FALSE(Path(u"\\Card\\Maps").isMountedVolume());
    EXPECT_FALSE(Path(u"\\Data").isMountedVolume());
    EXPECT_FALSE(Path::root().isMountedVolume());
    // Only the last component is asked for, from the root.
    EXPECT_TRUE(Path(u"\\Elsewhere\\USB").isMountedVolume());

    Vector<Path> volumes;
    // The old entry must be gone afterwards: mountedVolumes replaces the list, unlike
    // aliasPrefixes, which adds to it.
    volumes.pushBack(Path(u"\\stale"));
    ASSERT_TRUE(Path::mountedVolumes(volumes));
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(toUtf8(volumes[0].text()), "\\Card");
    EXPECT_EQ(toUtf8(volumes[1].text()), "\\USB");

    EXPECT_EQ(toUtf8(Path(u"\\Card\\Maps\\x").volumeOf().text()), "\\Card");
    // Case is ignored in the search, but the result has the volume's own spelling.
    EXPECT_EQ(toUtf8(Path(u"\\usb").volumeOf().text()), "\\USB");
    EXPECT_TRUE(Path(u"\\Data\\x").volumeOf().isEmpty());
    EXPECT_TRUE(Path::sameVolume(u"\\Card\\a", u"\\card\\Maps\\b"));
    EXPECT_FALSE(Path::sameVolume(u"\\Card\\a", u"\\USB\\b"));
    EXPECT_FALSE(Path::sameVolume(u"\\Card\\a", u"\\Data\\b"));
    // Paths on no mounted volume are never on the same one, even within one folder.
    EXPECT_FALSE(Path::sameVolume(u"\\Data\\a", u"\\Data\\b"));
}

// Names from outside become one path component only when nothing in them
// can reach another folder or match other files.
TEST(Path, PlainNames) {
    // Every name here is shorter than the limit of 32, so apart from the empty one a refusal comes
    // from the characters. A single leading dot is allowed, but ".." is refused anywhere, even in
    // "a..b".
    const struct {
        const char16_t* name;
        bool plain;
    } cases[] = {
        {u"0409~English (WAV)", true},
        {u"a.b", true},
        {u".hidden", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"a..b", false},
        {u"a\\b", false},
        {u"a/b", false},
        {u"C:", false},
        {u"a*", false},
        {u"a?", false},
        {u"a\"b", false},
        {u"<a>", false},
        {u"a|b", false},
        {u"a\tb", false},
        {u"a\x7F", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Path::isPlainName(String(c.name), 32), c.plain) << String(c.name).length();
    // The limit is inclusive: four units fit into 4, five do not.
    EXPECT_TRUE(Path::isPlainName(String(u"abcd"), 4));
    EXPECT_FALSE(Path::isPlainName(String(u"abcde"), 4));
}

}  // namespace
}  // namespace os
