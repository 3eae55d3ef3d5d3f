// The registry of voice packs over pack folders on two cards and the
// built-in folder: which copy of a voice is listed, how packs of one name
// are told apart, which pack the system language gets, where downloads go,
// how selection and the two settings follow each other, what the list adds,
// and an installation started from an entry.
#include "voice/packs/VoicePackRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/TwoCards.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "net/testing/FakeLookup.h"
#include "net/testing/ScriptedHttpServer.h"
#include "net/testing/UsableNetwork.h"
#include "settings/Settings.h"
#include "voice/packs/VoicePackInstaller.h"
#include "voice/packs/VoicePackList.h"

namespace voice {
namespace {

// Turned into std::string so that the expectations compare with plain literals and a failure
// prints readable text.
std::string registryUtf8(const os::String& value) { return os::toUtf8String(value); }
os::String registryText(const std::string& value) { return os::fromUtf8(value.data(), value.size()); }

// The same settings the registry reads and writes; whatever one test round or registry leaves
// there is seen by the next unless it is reset.
settings::Settings& values() { return settings::Settings::instance(); }

// Relative to the temporary device root and written with forward slashes: hostOf takes them as
// they are, device() turns them into the form the registry reports.
const char* const kFirst = "OrvalisContent/Voices";
const char* const kSecond = "Card/OrvalisContent/Voices";

// Gives every test fresh settings, two content folders and an empty built-in folder. The folders
// exist before a registry is opened, because its constructor already scans them. The tests then
// add packs with pack(), set the settings and call open() last.
class VoicePackRegistryTest : public ::testing::Test {
protected:
    VoicePackRegistryTest() {
        app::testing::freshSettings();
        app::ContentFolders::setStorage(&cards);
        std::filesystem::create_directories(root.hostOf(kFirst));
        std::filesystem::create_directories(root.hostOf(kSecond));
        std::filesystem::create_directories(root.hostOf("Program/wav"));
    }
    ~VoicePackRegistryTest() override {
        ::chmod(root.hostOf(kFirst).c_str(), 0755);
        // The storage pointer refers to the member cards, which is destroyed only after this body,
        // so it has to be cleared here.
        app::ContentFolders::setStorage(nullptr);
        app::testing::dropSettings();
    }

    // A pack folder with a rule file whose header holds the given entries
    // (none: no header) and one sound.
    void pack(const std::string& voices, const std::string& folder, const std::string& header,
              const char* sound = "a.spx") {
        const std::filesystem::path at(root.hostOf(voices + "/" + folder));
        std::filesystem::create_directories(at);
        // With an empty header the rule file is still created, only without content: its presence
        // is what makes the folder a pack.
        std::ofstream(at / "vmconfig.cfg") << (header.empty() ? "" : "header {\n" + header + "}\n");
        // The extension matters: where the header names no format, the kind of the pack is taken
        // from this file.
        std::ofstream(at / sound) << "sound";
    }
    // The path as the registry and the "VoicePack" setting hold it: "OrvalisContent/Voices" and
    // "0419~Anna" give "\OrvalisContent\Voices\0419~Anna".
    static std::string device(const std::string& voices, const std::string& folder) {
        std::string path = "\\" + voices + "\\" + folder;
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    // The constructor scans the folders and selects a pack, which also writes both settings.
    // Packs, list files and the system language must therefore be in place before this call.
    std::unique_ptr<VoicePackRegistry> open() {
        return std::make_unique<VoicePackRegistry>(os::Path(u"\\Program\\wav"));
    }

    // Declared before cards, so it is created first and removed last.
    os::testing::TempDeviceRoot root;
    app::testing::TwoCards cards;
};

// Both cards hold a folder of the same name with the same voice id, so the registry has to merge
// them into one entry. The entry's folder shows which copy won.
TEST_F(VoicePackRegistryTest, OfTwoCopiesOfAVoiceTheHigherVersionOrTheLaterScannedIsListed) {
    struct Case {
        const char* name;
        int firstVersion;
        int secondVersion;
        const char* listed;
    };
    // With versions 3 and 5 the second card wins, with 5 and 3 the first. At 4 and 4 the copy
    // scanned later replaces the earlier one, which is the second card's.
    const Case cases[] = {
        {"newer second", 3, 5, kSecond},
        {"newer first", 5, 3, kFirst},
        {"equal", 4, 4, kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both copies go before each round, so that the round sees only the versions it writes
        // itself.
        std::filesystem::remove_all(root.hostOf(kFirst) + "/0419~Anna");
        std::filesystem::remove_all(root.hostOf(kSecond) + "/0419~Anna");
        pack(kFirst, "0419~Anna",
             "voice_id = \"anna\";\nversion = \"" + std::to_string(c.firstVersion) + "\";\n");
        pack(kSecond, "0419~Anna",
             "voice_id = \"anna\";\nversion = \"" + std::to_string(c.secondVersion) + "\";\n");
        auto registry = open();
        ASSERT_EQ(registry->size(), 1);
        EXPECT_EQ(registryUtf8(registry->folder(0)), device(c.listed, "0419~Anna"));
        EXPECT_EQ(registry->entry(0)->version, std::max(c.firstVersion, c.secondVersion));
    }
}

// Eight folders are made and six are listed. "no identity" has a rule file but no language and
// name in its folder name; "0409~NotAPack" has a proper name but no rule file.
TEST_F(VoicePackRegistryTest, HeadersFillTheEntryAndPacksOfOneNameShowTheirFormat) {
    pack(kFirst, "0419~VoiceA (SPX)", "format = \"spx\";\n");
    pack(kFirst, "0419~VoiceA (WAV)", "format = \"wav\";\n", "a.wav");
    // The header contradicts the folder name on purpose: language 0407 against 0409, "Called"
    // against "Plain". The checks below expect the header to win, and "TRUE" to count whatever its
    // case.
    pack(kFirst, "0409~Plain",
         "name = \"Called\";\nlangid = \"0407\";\ndefault = \"TRUE\";\nversion = \"12\";\n");
    // A number where the header needs a quoted text makes the header unreadable; the pack must
    // still be listed.
    pack(kFirst, "0409~Broken", "name = 5;\n");
    pack(kFirst, "0409~Bare", "", "a.wav");
    pack(kFirst, "0419~Bare", "");
    pack(kFirst, "no identity", "");
    std::filesystem::create_directories(root.hostOf(kFirst) + "/0409~NotAPack");
    auto registry = open();
    ASSERT_EQ(registry->size(), 6);

    // Without a voice_id the id is put together from language, lower-case name and format. These
    // headers give a format but no langid, so the part before the first underscore is empty.
    const std::int32_t spx = registry->findByVoiceId(registryText("_voicea_spx"));
    const std::int32_t wav = registry->findByVoiceId(registryText("_voicea_wav"));
    ASSERT_GE(spx, 0);
    ASSERT_GE(wav, 0);
    const std::string russian = registryUtf8(VoicePackIdentity::languageName(0x0419));
    // Both packs would show as "VoiceA" in the same language; the format in brackets is what lets
    // a user tell them apart.
    EXPECT_EQ(registryUtf8(registry->name(spx)), "[" + russian + "] VoiceA (SPX)");
    EXPECT_EQ(registryUtf8(registry->name(wav)), "[" + russian + "] VoiceA (WAV)");
    EXPECT_EQ(registry->entry(spx)->identity.kind, kPackKindSpx);
    EXPECT_EQ(registry->entry(wav)->identity.kind, kPackKindWav);

    // Here the header gives langid and name but no format, so the id ends in a bare underscore,
    // although the kind is still worked out from the sounds.
    const std::int32_t plain = registry->findByVoiceId(registryText("0407_called_"));
    ASSERT_GE(plain, 0);
    EXPECT_EQ(registry->languageId(plain), 0x0407);
    EXPECT_EQ(registryUtf8(registry->entry(plain)->identity.name), "Called");
    EXPECT_TRUE(registry->isPreferred(plain));
    EXPECT_EQ(registry->entry(plain)->version, 12);
    // The kind of a pack whose header names none comes from its sounds.
    EXPECT_EQ(registry->entry(plain)->identity.kind, kPackKindSpx);

    // Goes from identity text to index to display name and back to an index, which also checks
    // that indexOf finds an entry by the name that name() gives.
    const std::int32_t broken =
        registry->indexOf(registry->name(registry->findInstalledByIdentityText(registryText("0409~Broken"))));
    ASSERT_GE(broken, 0);
    // -1 marks a header that could not be read, while a pack without any header has version 0, as
    // "0409~Bare" shows below.
    EXPECT_EQ(registry->entry(broken)->version, -1);
    const std::int32_t bare = registry->findInstalledByIdentityText(registryText("0409~Bare"));
    ASSERT_GE(bare, 0);
    EXPECT_EQ(registry->entry(bare)->version, 0);
    EXPECT_EQ(registry->entry(bare)->identity.kind, kPackKindWav);
    // Packs without a header keep apart by language and format.
    EXPECT_EQ(registryUtf8(registry->entry(bare)->identity.voiceId), "0409_bare_wav");
    // Same name as the pack above, but another language and a Speex sound, so its id differs and
    // both stay listed.
    EXPECT_GE(registry->findByVoiceId(registryText("0419_bare_spx")), 0);
    // Out of range.
    EXPECT_EQ(registry->languageId(9), 0);
    EXPECT_TRUE(registry->name(-1).isEmpty());
    EXPECT_FALSE(registry->isInstalled(9));
}

// Each round opens a new registry with both settings empty, so the choice rests on the system
// language alone. The chosen pack must also end up in "VoicePackId".
TEST_F(VoicePackRegistryTest, TheSystemLanguageChoosesThePackWhenTheSettingNamesNone) {
    struct Case {
        const char* name;
        std::uint32_t language;
        const char* chosen;  // identity text, empty for none
    };
    // 0x0c0a has two packs, and the one whose header says default wins. 0x0807 has no pack of its
    // own but shares its low ten bits, the primary language 0x07, with 0x0407. 0x0411 has primary
    // language 0x11, which no pack here has.
    const Case cases[] = {
        {"exact", 0x0409, "0409~Eve"},
        {"header default", 0x0c0a, "0c0a~Pref"},
        {"primary language", 0x0807, "0407~Hans"},
        {"none", 0x0411, ""},
    };
    pack(kFirst, "0409~Eve", "voice_id = \"eve\";\n");
    pack(kFirst, "0407~Hans", "voice_id = \"hans\";\n");
    pack(kFirst, "0c0a~Other", "voice_id = \"aaa\";\n");
    pack(kSecond, "0c0a~Pref", "voice_id = \"pref\";\ndefault = \"true\";\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry of the round before wrote its selection into both settings; left there,
        // they would decide instead of the language.
        values().VoicePack.reset();
        values().VoicePackId.reset();
        values().SystemLanguage.set(c.language);
        auto registry = open();
        const std::int32_t index = registry->currentIndex();
        // For the "none" case the index is -1, for which identityText gives an empty text, so one
        // comparison serves all cases.
        EXPECT_EQ(registryUtf8(registry->identityText(index)), c.chosen);
        EXPECT_EQ(registryUtf8(values().VoicePackId.get()), c.chosen);
        // The read lock is held until unlockRead, even when no pack is current and the result is
        // null.
        const app::VoicePack* current = registry->lockRead();
        EXPECT_EQ(current != nullptr, index >= 0);
        registry->unlockRead();
    }
}

TEST_F(VoicePackRegistryTest, TheFirstWritableVoicesFolderTakesDownloadsButNeverTheBuiltInOne) {
    auto registry = open();
    EXPECT_EQ(registryUtf8(registry->downloadFolder().text()), "\\OrvalisContent\\Voices");

    // Taking away the write permission leaves the folder readable, so only its use for downloads
    // changes. The fixture's destructor gives the permission back.
    ASSERT_EQ(::chmod(root.hostOf(kFirst).c_str(), 0555), 0);
    registry->scan();
    EXPECT_EQ(registryUtf8(registry->downloadFolder().text()), "\\Card\\OrvalisContent\\Voices");

    ASSERT_EQ(::chmod(root.hostOf(kSecond).c_str(), 0555), 0);
    registry->scan();
    // Both cards are read-only now. The built-in folder exists too, yet it must not be offered in
    // their place.
    EXPECT_TRUE(registry->downloadFolder().isEmpty()) << registryUtf8(registry->downloadFolder().text());
    ::chmod(root.hostOf(kSecond).c_str(), 0755);
}

// The two Anna packs differ in format but share the identity text "0419~Anna". "VoicePackId" alone
// therefore cannot tell them apart, while "VoicePack", the folder, can.
TEST_F(VoicePackRegistryTest, SelectionSetsBothSettingsAndTheIdentitySettingPicksAPack) {
    pack(kFirst, "0419~Anna (WAV)", "voice_id = \"anna-wav\";\nformat = \"wav\";\n", "a.wav");
    pack(kFirst, "0419~Anna (SPX)", "voice_id = \"anna-spx\";\nformat = \"spx\";\n");
    pack("Program/wav", "0409~Eve", "voice_id = \"eve\";\n");
    // English makes the constructor choose the built-in pack, which gives the test a starting
    // point other than the two Anna packs.
    values().SystemLanguage.set(0x0409);
    auto registry = open();
    ASSERT_EQ(registry->size(), 3);
    const std::int32_t eve = registry->findByVoiceId(registryText("eve"));
    ASSERT_GE(eve, 0);
    EXPECT_TRUE(registry->entry(eve)->builtIn);
    EXPECT_EQ(registry->currentIndex(), eve);
    EXPECT_EQ(registryUtf8(values().VoicePack.get()), "\\Program\\wav\\0409~Eve");

    const std::int32_t spx = registry->findByVoiceId(registryText("anna-spx"));
    const std::int32_t wav = registry->findByVoiceId(registryText("anna-wav"));
    EXPECT_TRUE(registry->select(wav));
    EXPECT_EQ(registryUtf8(values().VoicePack.get()), device(kFirst, "0419~Anna (WAV)"));
    EXPECT_EQ(registryUtf8(values().VoicePackId.get()), "0419~Anna");
    EXPECT_EQ(registry->currentIndex(), wav);
    EXPECT_NE(registry->lockRead(), nullptr);
    registry->unlockRead();

    // The identity text of both Anna packs: the current one stays.
    registry->onVoicePackIdChanged();
    EXPECT_EQ(registry->currentIndex(), wav);
    // Coming from another pack, the text picks the Speex one.
    ASSERT_TRUE(registry->select(eve));
    // Only the identity setting changes here, so the folder setting still names the built-in pack
    // until the handler has run.
    values().VoicePackId.set(registryText("0419~Anna"));
    registry->onVoicePackIdChanged();
    EXPECT_EQ(registry->currentIndex(), spx);
    EXPECT_EQ(registryUtf8(values().VoicePack.get()), device(kFirst, "0419~Anna (SPX)"));

    // None: both settings go back to their defaults and no pack is current.
    EXPECT_FALSE(registry->select(-1));
    // Empty is the default of both settings, and the lock then yields no pack.
    EXPECT_TRUE(values().VoicePack.get().isEmpty());
    EXPECT_TRUE(values().VoicePackId.get().isEmpty());
    EXPECT_EQ(registry->lockRead(), nullptr);
    registry->unlockRead();
    // A folder setting of its own selects that pack.
    values().VoicePack.set(registryText(device(kFirst, "0419~Anna (WAV)")));
    registry->onVoicePackChanged();
    EXPECT_EQ(registry->currentIndex(), wav);
    EXPECT_EQ(registryUtf8(values().VoicePackId.get()), "0419~Anna");
}

// Anna is installed at version 3 and listed at 5, so she gets an update mark. Hans is only in the
// list, so he is added as an entry that can be downloaded but not selected.
TEST_F(VoicePackRegistryTest, TheListAddsDownloadablePacksAndMarksUpdates) {
    pack(kFirst, "0419~Anna", "voice_id = \"anna\";\nversion = \"3\";\n");
    values().SystemLanguage.set(0x0419);
    // One pack to a line, fields separated by tabs: identity text, address, format, size, version
    // and voice id. The file has to exist before the VoicePackList is built from that folder.
    std::ofstream(root.hostOf(kFirst) + "/vplist.txt")
        << "0419~Anna\thttp://h/0419~Anna.zip\tspx\t10\t5\tanna\n"
           "0407~Hans\thttp://h/0407~Hans.zip\tspx\t20\t1\thans\n"
           "0407~Wave\thttp://h/0407~Wave.zip\twav\t20\t1\twave\n";
    auto registry = open();
    VoicePackList list(registry->downloadFolder());
    // Three lines but two packs: the wav line is left out, as the list is read for Speex sounds
    // here.
    ASSERT_EQ(list.size(), 2);
    // Merging twice must give the same result as once, since a merge first drops the entries that
    // are not installed.
    registry->mergeList(list);
    registry->mergeList(list);
    ASSERT_EQ(registry->size(), 2);
    const std::int32_t anna = registry->findByVoiceId(registryText("anna"));
    const std::int32_t hans = registry->findByVoiceId(registryText("hans"));
    EXPECT_TRUE(registry->isInstalled(anna));
    EXPECT_TRUE(registry->hasUpdate(anna));
    EXPECT_TRUE(registry->currentNeedsUpdate());
    EXPECT_FALSE(registry->isInstalled(hans));
    EXPECT_LT(anna, hans) << "installed packs first";
    // The folder of an entry not yet installed is the one its download would create.
    EXPECT_EQ(registryUtf8(registry->folder(hans)), device(kFirst, "0407~Hans"));
    EXPECT_EQ(registry->entry(hans)->version, 1);
    EXPECT_EQ(list.downloadSize(registry->downloadInfo(hans)), 20u);
    EXPECT_FALSE(registry->select(hans));
}

// Runs a whole download against a local server: the list gives the entry, the installer fetches
// it, and setInstalled turns the entry into one that can be selected.
TEST_F(VoicePackRegistryTest, AnInstallationStartedFromAnEntryEndsInstalledAndSelectable) {
    // Receives the message the installer posts when it is done; waitForPosts below depends on it.
    os::testing::FakeApplication application;
    net::testing::UsableNetwork network;
    app::ConnectionStatus::install(&network);
    net::testing::FakeLookup lookup;
    lookup.answer("127.0.0.1", {{127, 0, 0, 1}});
    net::testing::ScopedResolver scoped{lookup};
    net::testing::ScriptedHttpServer server;

    // The second address ends in "a*b.zip", whose asterisk cannot stand in a file name, so that
    // entry is there to be refused.
    std::ofstream(root.hostOf(kFirst) + "/vplist.txt")
        << "0407~Hans\t" << server.url("/p/0407~Hans.zip") << "\tspx\t3\t1\thans\n"
        << "0407~Bad\t" << server.url("/p/a*b.zip") << "\tspx\t3\t1\tbad\n";
    std::string archive = "zip";
    server.on("/p/0407~Hans.zip", net::testing::Reply::text(200, archive));
    auto registry = open();
    VoicePackList list(registry->downloadFolder());
    registry->mergeList(list);
    const std::int32_t hans = registry->findByVoiceId(registryText("hans"));
    const std::int32_t bad = registry->findByVoiceId(registryText("bad"));
    ASSERT_GE(hans, 0);
    ASSERT_GE(bad, 0);
    // No task is created for an address without a usable file name, nor for an index past the end
    // of the entries.
    EXPECT_EQ(VoicePackInstaller::create(*registry, list, bad, 0x7001), nullptr);
    EXPECT_EQ(VoicePackInstaller::create(*registry, list, 17, 0x7001), nullptr);

    auto task = VoicePackInstaller::create(*registry, list, hans, 0x7001);
    ASSERT_NE(task, nullptr);
    // 0x7001 is the message number handed to create; its arrival means that the result and error
    // text can be read.
    ASSERT_TRUE(application.waitForPosts(0x7001));
    EXPECT_FALSE(task->hasFailed()) << registryUtf8(task->errorText());
    // The result is the folder name inside the download folder, and it is read before the task is
    // destroyed.
    registry->setInstalled(hans, task->result());
    task.reset();
    EXPECT_TRUE(registry->isInstalled(hans));
    // The archive is stored unchanged as "voices.zip" in the pack's folder, whatever file name the
    // address had.
    EXPECT_EQ(root.readFile(std::string(kFirst) + "/0407~Hans/voices.zip"), archive);
    EXPECT_TRUE(registry->select(hans));
    EXPECT_EQ(registryUtf8(values().VoicePack.get()), device(kFirst, "0407~Hans"));
    // The network object is local to this test, so the global pointer to it must not outlive it.
    app::ConnectionStatus::install(nullptr);
}

}  // namespace
}  // namespace voice
