// Pack identities from folder names and back, their display names, the
// tests that recognise a pack folder and its sound format, and the order of
// registry entries.
#include "voice/packs/VoicePackIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"

namespace voice {
namespace {

// A file with its missing parent folders.
void identityPut(const os::testing::TempDeviceRoot& root, const std::string& relative,
                 const std::string& bytes) {
    const std::filesystem::path path(root.hostOf(relative));
    // Called for files directly in a folder as well as nested ones; folders that already exist are
    // left as they are.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string utf8Of(const os::String& value) { return os::toUtf8String(value); }

TEST(VoicePackIdentityTest, FolderNamesGiveLanguageNameAndKind) {
    struct Case {
        const char16_t* folder;
        bool parses;
        std::uint16_t language;
        const char* name;
        std::int32_t kind;
    };
    // Beyond the plain forms: a language of three digits, a tab and a control character before the
    // suffix, a name that is empty once the suffix is cut, and a suffix in the middle that stays
    // in the name. The last three must fail, for want of a "~", of hexadecimal digits and of any
    // language part.
    const Case cases[] = {
        {u"0419~Anna (WAV)", true, 0x0419, "Anna", kPackKindWav},
        {u"0419~Anna (SPX)", true, 0x0419, "Anna", kPackKindSpx},
        {u"0419~Anna", true, 0x0419, "Anna", kPackKindNone},
        {u"407~Hans\t\x01(SPX)", true, 0x0407, "Hans", kPackKindSpx},
        {u"0409~(WAV)", true, 0x0409, "", kPackKindWav},
        {u"0409~Two words", true, 0x0409, "Two words", kPackKindNone},
        {u"0409~A (WAV) B", true, 0x0409, "A (WAV) B", kPackKindNone},
        {u"Anna", false, 0, "", 0},
        {u"zz~Anna", false, 0, "", 0},
        {u"~Anna", false, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8Of(os::String(c.folder)));
        VoicePackIdentity identity;
        // Filled beforehand to show that parsing clears the voice id of a reused identity.
        identity.voiceId = os::String(u"left over");
        os::String display;
        ASSERT_EQ(VoicePackIdentity::fromFolderName(os::String(c.folder), identity, display), c.parses);
        // After a failure the identity is not looked at any further.
        if (!c.parses) continue;
        EXPECT_EQ(identity.languageId, c.language);
        EXPECT_EQ(utf8Of(identity.name), c.name);
        EXPECT_EQ(identity.kind, c.kind);
        EXPECT_TRUE(identity.voiceId.isEmpty());
        EXPECT_EQ(utf8Of(display), utf8Of(VoicePackIdentity::displayName(identity)));
    }
}

TEST(VoicePackIdentityTest, TextFormHasFourHexDigitsAndDisplayNameNamesTheLanguage) {
    VoicePackIdentity identity;
    identity.languageId = 0x419;
    identity.name = os::String(u"Anna");
    EXPECT_EQ(utf8Of(identity.toText()), "0419~Anna");
    // Shows the padding to four digits and the lower-case letters.
    identity.languageId = 0x000a;
    EXPECT_EQ(utf8Of(identity.toText()), "000a~Anna");

    identity.languageId = 0x0407;
    // Taken from the locale table, so the test does not depend on how the table words the name.
    const std::string german = utf8Of(VoicePackIdentity::languageName(0x0407));
    ASSERT_FALSE(german.empty());
    EXPECT_EQ(utf8Of(VoicePackIdentity::displayName(identity)), "[" + german + "] Anna");

    // No row of the locale table has this primary language.
    identity.languageId = 0x03ff;
    // A Windows language identifier keeps the primary language in its low ten bits, and 0x03ff
    // sets all of them. Without a language name the display name has no brackets.
    ASSERT_TRUE(VoicePackIdentity::languageName(0x03ff).isEmpty());
    EXPECT_EQ(utf8Of(VoicePackIdentity::displayName(identity)), "Anna");
}

TEST(VoicePackIdentityTest, FolderTestsLookForTheArchiveTheRulesAndTheSounds) {
    os::testing::TempDeviceRoot root;
    struct Case {
        const char* folder;
        std::vector<const char*> files;
        bool archive;
        bool pack;
        std::int32_t kind;
    };
    // Being a pack and having a sound format are judged apart: "rulesonly" is a pack without
    // sounds, "neither" has a WAV file and is no pack. "speex" is a pack by its archive alone, and
    // "both" shows that WAV goes before Speex.
    const Case cases[] = {
        {"both", {"a.wav", "b.spx", "vmconfig.cfg"}, false, true, kPackKindWav},
        {"speex", {"a.spx", "voices.zip"}, true, true, kPackKindSpx},
        {"rulesonly", {"vmconfig.cfg"}, false, true, kPackKindNone},
        {"neither", {"a.wav", "readme.txt"}, false, false, kPackKindWav},
        {"empty", {}, false, false, kPackKindNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Made explicitly because the "empty" case puts no file that would create it.
        root.makeFolder(c.folder);
        for (const char* file : c.files) identityPut(root, std::string(c.folder) + "/" + file, "x");
        const os::String folder = os::String(u"\\").concat(os::fromUtf8(c.folder, std::strlen(c.folder)));
        EXPECT_EQ(VoicePackFolder::hasArchive(folder), c.archive);
        EXPECT_EQ(VoicePackFolder::isVoicePack(folder), c.pack);
        EXPECT_EQ(VoicePackFolder::soundKind(folder), c.kind);
    }
    // A folder named like the archive is no archive.
    std::filesystem::create_directories(root.hostOf("odd/voices.zip"));
    // The test is for a file of that name, so mere existence is not enough.
    EXPECT_FALSE(VoicePackFolder::isVoicePack(os::String(u"\\odd")));
}

TEST(VoicePackIdentityTest, EntriesSortInstalledFirstThenByLanguageThenByVoiceId) {
    // Display name and folder stay empty, since compare does not read them.
    auto make = [](std::uint16_t language, const char16_t* voiceId, bool installed) {
        VoicePackIdentity identity;
        identity.languageId = language;
        identity.voiceId = os::String(voiceId);
        return VoicePackEntry(identity, os::String(), os::String(), installed);
    };
    const std::string german = utf8Of(VoicePackIdentity::languageName(0x0407));
    const std::string russian = utf8Of(VoicePackIdentity::languageName(0x0419));
    // The comparisons by language below rest on this order of the two table names.
    ASSERT_LT(german, russian);
    // Language and voice id would both put the second entry first, so only the installed flag can
    // decide this. The next line swaps the two and expects the opposite sign.
    EXPECT_LT(VoicePackEntry::compare(make(0x0419, u"z", true), make(0x0407, u"a", false)), 0);
    EXPECT_GT(VoicePackEntry::compare(make(0x0407, u"a", false), make(0x0419, u"z", true)), 0);
    // Both are installed, and the voice ids alone would give the reverse order, so the language
    // has to decide.
    EXPECT_LT(VoicePackEntry::compare(make(0x0407, u"z", true), make(0x0419, u"a", true)), 0);
    EXPECT_LT(VoicePackEntry::compare(make(0x0407, u"a", true), make(0x0407, u"b", true)), 0);
    // Equal in all three keys gives 0, as a sort needs.
    EXPECT_EQ(VoicePackEntry::compare(make(0x0407, u"a", false), make(0x0407, u"a", false)), 0);
}

TEST(VoicePackIdentityTest, ARemoverTakesAFolderWithItsContentsUnlessKept) {
    os::testing::TempDeviceRoot root;
    // Lies two levels deep, so the removal has to take subfolders along.
    identityPut(root, "gone/inner/file", "x");
    root.makeFolder("kept");
    { ScopedPathRemover remover(os::String(u"\\gone")); }
    {
        ScopedPathRemover remover(os::String(u"\\kept"));
        // Has to be called before the scope ends, because the destructor does the removing.
        remover.keep();
    }
    // Both removers are gone by now, so the folders show the final state.
    EXPECT_FALSE(root.existsOnHost("gone"));
    EXPECT_TRUE(root.existsOnHost("kept"));
}

}  // namespace
}  // namespace voice
