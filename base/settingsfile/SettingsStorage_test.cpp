// The settings file as a store that must lose nothing: damaged and legacy
// files, failing writes, secrets kept apart, version moves, due saves and
// lookups from several threads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/FileCalls.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

// Copies the text up to its terminator into a standard string, so that expectations compare
// content.
std::u16string u16(const String& s) { return std::u16string(s.c_str()); }

const Path kFolder(u"\\cfg");

// Tests that loop over cases build a temporary root for each case, so that no file of one case is
// seen by the next; root_ serves the tests with a single scenario.
class SettingsStorageTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("cfg"); }

    std::string file(const std::string& name) const { return root_.readFile("cfg/" + name); }
    void put(const std::string& name, const std::string& bytes) const {
        root_.writeFile("cfg/" + name, bytes);
    }
    bool exists(const std::string& name) const { return root_.existsOnHost("cfg/" + name); }
    // Returns the permission bits only. A failed stat yields 07777, which differs from the 0600
    // the tests expect, so a missing file fails the comparison instead of passing unnoticed.
    unsigned modeOf(const std::string& name) const {
        struct stat st {};
        return ::stat(root_.hostOf("cfg/" + name).c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    }
    // The names in the settings folder.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_.hostOf("cfg")))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The cast relies on SettingsFile being the one implementation of the storage interface. Call
    // it only after open(), since the result is dereferenced at once.
    static SettingsFile& storage(SettingsRegistry& registry) {
        return *static_cast<SettingsFile*>(registry.storage());
    }

    testing::TempDeviceRoot root_;
};

// --- Damaged and unknown content ------------------------------------------------

TEST_F(SettingsStorageTest, DamagedMainFilesLoadWhatIsWholeAndTheNextSaveLosesNothing) {
    struct Case {
        const char* what;
        std::string main;
        const char* copy;  // null: no copy
        std::int32_t a;
        const char16_t* t;
        std::string saved;
    };
    // Built with a count, because a string made from a plain literal would end at its first zero
    // byte. The cases hold their content as std::string for the same reason.
    const std::string nuls(64, '\0');
    const Case cases[] = {
        {"cut in a value", "A = 5\r\nT = hel", nullptr, 5, u"hel", "A = 5\r\nT = hel\r\n"},
        {"cut in a key", "A = 5\r\nT = x\r\nZe", nullptr, 5, u"x", "A = 5\r\nT = x\r\nZe\r\n"},
        // A known key whose value does not convert keeps its default.
        {"cut after the equals sign", "T = x\r\nA =", nullptr, 1, u"x", "T = x\r\n"},
        {"NUL bytes between lines", "A = 5\r\n" + nuls + "T = x\r\n", nullptr, 5, u"x", "A = 5\r\nT = x\r\n"},
        {"NUL bytes after the last line", "A = 5\r\nT = x\r\n" + nuls, nullptr, 5, u"x",
         "A = 5\r\nT = x\r\n"},
        {"NUL bytes inside a line", "A = 5" + std::string(3, '\0') + "T = x\r\n", nullptr, 5, u"x",
         "A = 5\r\nT = x\r\n"},
        // A main file without lines gives way to the copy.
        {"empty, with a copy", "", "A = 7\r\nT = c\r\n     ", 7, u"c", "A = 7\r\nT = c\r\n"},
        {"only blanks, with a copy", "  \r\n \r\n", "A = 7\r\n", 7, u"d", "A = 7\r\n"},
        {"only NUL bytes, with a copy", nuls, "A = 7\r\nT = c\r\n     ", 7, u"c", "A = 7\r\nT = c\r\n"},
        {"empty, without a copy", "", nullptr, 1, u"d", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        root.writeFile("cfg/settings.008.ini", c.main);
        if (c.copy) root.writeFile("cfg/settingscopy.008.ini", c.copy);
        SettingsRegistry registry;
        EnumSetting a(registry, u"A", 1);
        StringSetting t(registry, u"T", u"d");
        registry.open(kFolder, 8);
        EXPECT_EQ(a.get(), c.a);
        EXPECT_EQ(u16(t.get()), c.t);
        // No value was changed, so the save is asked for directly. An A that did not convert holds
        // its default 1 and gets no line, so the broken "A =" vanishes; the fragment Ze, which no
        // setting claims, is kept as a line of its own.
        ASSERT_TRUE(storage(registry).save());
        EXPECT_EQ(root.readFile("cfg/settings.008.ini"), c.saved);
    }
}

// A save writes the registered settings first, in key order, and then the unclaimed lines in the
// order they were read. Each a.set here is outside a batch and saves at once, so the file read
// after it shows the current arrangement.
TEST_F(SettingsStorageTest, UnknownLinesKeepTheirOrderThroughSavesAndLateRegistrations) {
    put("settings.008.ini", "U1 = a\r\nA = 2\r\n# note\r\nLate = 4\r\nU2 = [3] b\r\n");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    a.set(3);
    EXPECT_EQ(file("settings.008.ini"), "A = 3\r\nU1 = a\r\n# note\r\nLate = 4\r\nU2 = [3] b\r\n");
    {
        // Claims its line, which leaves the unknown ones; leaving the
        // registry puts its value back at the end.
        EnumSetting late(registry, u"Late");
        // The 4 comes from the line kept since the load; a setting that had found no line would
        // hold 0.
        EXPECT_EQ(late.get(), 4);
        a.set(5);
        EXPECT_EQ(file("settings.008.ini"), "A = 5\r\nLate = 4\r\nU1 = a\r\n# note\r\nU2 = [3] b\r\n");
    }
    a.set(6);
    EXPECT_EQ(file("settings.008.ini"), "A = 6\r\nU1 = a\r\n# note\r\nU2 = [3] b\r\nLate = 4\r\n");
}

// --- Failing writes ------------------------------------------------------------------

// The system's writes, cut off after a budget of bytes as a full disk would.
struct WriteBudget {
    // Static, because the function put into FileCalls gets no object to find its state through.
    // Each case sets it anew before the save that is to fail.
    static inline std::atomic<std::int64_t> left{0};
    static std::int64_t write(int handle, const void* buffer, std::uint32_t count) {
        const std::int64_t allowed = left.load();
        // With the budget used up the call fails outright, so a caller that retries the rest of a
        // short write gets an error and does not loop.
        if (allowed <= 0) {
            platform::setLastFileError(platform::kErrorDiskFull);
            return -1;
        }
        const std::uint32_t n = allowed < count ? static_cast<std::uint32_t>(allowed) : count;
        const std::int64_t done = systemFileCalls().write(handle, buffer, n);
        // Charges what was really written, which can be less than was asked for.
        if (done > 0) left -= done;
        if (done == static_cast<std::int64_t>(count)) return done;
        // A short write returns its partial count with the error already set. With 5 bytes left
        // and a request for 13, 5 are written and returned, and the next call returns -1.
        platform::setLastFileError(platform::kErrorDiskFull);
        return done > 0 ? done : -1;
    }
};

// The budget picks the point of failure. The credentials go first and take 13 bytes, so budgets of
// 0 and 5 stop the save there and both old files stay. Budgets of 13 + 7 = 20 and 13 + 16387 =
// 16400 let the credentials through and run out in the main file, whose new content is 20026
// bytes.
TEST_F(SettingsStorageTest, AWriteThatFailsPartWayLeavesTheStoredFilesWhole) {
    const std::string oldMain = "A = 3\r\nZ = kept\r\n";
    const std::string oldCredentials = "Token = old\r\n";
    const std::string newCredentials = "Token = new\r\n";
    const std::string big(20000, 'x');
    struct Case {
        const char* what;
        std::int64_t budget;
        bool credentialsWritten;
    };
    const std::int64_t credentialsSize = static_cast<std::int64_t>(newCredentials.size());
    const Case cases[] = {
        {"nothing can be written", 0, false},
        {"the credentials are cut", 5, false},
        {"the main file is cut in its first line", credentialsSize + 7, true},
        {"the main file is cut after a full buffer", credentialsSize + 16384 + 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        root.writeFile("cfg/settings.008.ini", oldMain);
        root.writeFile("cfg/credentials.ini", oldCredentials);
        testing::FakeApplication app;
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        StringSetting text(registry, u"Text");
        StringSetting token(registry, u"Token");
        token.setSecret(true);
        registry.open(kFolder, 8);

        // The batch holds back all three changes, so that the only save is the one made by
        // endUpdate, after the budget is in force. Without it each set would save on its own with
        // the ordinary calls.
        registry.beginUpdate();
        a.set(4);
        text.set(String(std::u16string(big.begin(), big.end()).c_str()));
        token.set(String(u"new"));
        // Starts from a copy of the system's calls and replaces only the write, so opening,
        // renaming and deleting still work as usual.
        FileCalls calls = systemFileCalls();
        calls.write = WriteBudget::write;
        WriteBudget::left = c.budget;
        const FileCalls previous = setFileCalls(&calls);
        registry.endUpdate();
        // The ordinary calls come back before the checks, because the second save below needs to
        // write without a limit.
        setFileCalls(&previous);

        EXPECT_EQ(root.readFile("cfg/settings.008.ini"), oldMain);
        // The two files are replaced separately, so new credentials may stand beside the old main
        // file; what must not appear is a file with part of its new content.
        EXPECT_EQ(root.readFile("cfg/credentials.ini"),
                  c.credentialsWritten ? newCredentials : oldCredentials);
        EXPECT_FALSE(root.existsOnHost("cfg/settings.008.ini.tmp"));
        EXPECT_FALSE(root.existsOnHost("cfg/credentials.ini.tmp"));
        std::unique_ptr<ErrorMessageReport> report = app.takeErrorMessage();
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->fatal);

        // With room again, the values that waited are all written.
        ASSERT_TRUE(storage(registry).save());
        // A failed save must not count the values as stored. The next one writes both main-file
        // changes, followed by the unclaimed Z line, and the credentials as well.
        EXPECT_EQ(root.readFile("cfg/settings.008.ini"), "A = 4\r\nText = " + big + "\r\nZ = kept\r\n");
        EXPECT_EQ(root.readFile("cfg/credentials.ini"), newCredentials);
    }
}

// The real file size limit of a process, in a child so that the limit and the
// ignored signal stay there.
TEST_F(SettingsStorageTest, ASaveBeyondTheFileSizeLimitLeavesTheOldFileWhole) {
    const std::string oldMain = "A = 3\r\nZ = kept\r\n";
    put("settings.008.ini", oldMain);
    auto run = [this, &oldMain] {
        // By default this signal ends the process. Once it is ignored, a write past the limit
        // returns an error, and the save has to cope with that.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        // Exit code 2 tells a limit that could not be set from a failed check, which gives 1.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        StringSetting text(registry, u"Text");
        registry.open(kFolder, 8);
        registry.beginUpdate();
        a.set(4);
        // 20000 characters against a limit of 4096 bytes, so the main file cannot be completed.
        text.set(String(std::u16string(20000, u'x').c_str()));
        registry.endUpdate();
        // Collected in a plain bool, because the parent learns nothing from the child but its exit
        // code.
        const bool intact = file("settings.008.ini") == oldMain && !exists("settings.008.ini.tmp");
        // The failed save must not raise the save count either.
        std::_Exit(intact && storage(registry).saveCount() == 0 ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    // The child worked in the same folder on disk, so the parent can look at the outcome once more
    // after the child has ended.
    EXPECT_EQ(file("settings.008.ini"), oldMain);
}

// --- Secrets --------------------------------------------------------------------------

TEST_F(SettingsStorageTest, SecretsLiveOnlyInTheOwnerOnlyCredentialsFile) {
    // A main file from before secrets were kept apart, and a credentials
    // line that no setting of this run claims.
    put("settings.008.ini", "A = 1\r\nToken = old-token\r\n");
    put("credentials.ini", "Other = other-token\r\n");
    {
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        StringSetting token(registry, u"Token");
        token.setSecret(true);
        registry.open(kFolder, 8);
        SettingsFile& s = storage(registry);
        EXPECT_EQ(u16(token.get()), u"old-token");

        // An ordinary save is enough to move the secret: Token leaves the main file for the
        // credentials file. The line of Other stays there although no setting claims it, after the
        // registered ones.
        a.set(2);
        EXPECT_EQ(file("settings.008.ini"), "A = 2\r\n");
        EXPECT_EQ(file("credentials.ini"), "Token = old-token\r\nOther = other-token\r\n");
        EXPECT_EQ(modeOf("credentials.ini"), 0600u);

        token.set(String(u"fresh-token"));
        // A backup and a profile are further copies of the settings on disk, so they are made
        // while the secret is set and then searched together with the main file.
        ASSERT_TRUE(s.backup());
        ASSERT_TRUE(s.saveProfile(String(u"car")));
        EXPECT_EQ(file("credentials.ini"), "Token = fresh-token\r\nOther = other-token\r\n");
        EXPECT_EQ(modeOf("credentials.ini"), 0600u);
        for (const char* name :
             {"settings.008.ini", "settings.008.bck", "settingscopy.008.ini", "car.008.opt"}) {
            const std::string bytes = file(name);
            // Reading a missing file gives this text, which does not contain the word searched
            // for, so without this check the next one would pass for a file that was never
            // written.
            EXPECT_NE(bytes, "<missing>") << name;
            // The secret values of this test all contain the lower-case word token, so one search
            // covers the old, the fresh and the unclaimed one.
            EXPECT_EQ(bytes.find("token"), std::string::npos) << name;
        }
        EXPECT_FALSE(exists("credentials.ini.tmp"));
    }
    // Registered after the load, a secret still finds its value; one that
    // leaves the registry keeps it in the credentials file.
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    registry.open(kFolder, 8);
    {
        StringSetting other(registry, u"Other");
        // The constructor registers the setting before it is marked secret. The value must be
        // found all the same when it is read after the mark.
        other.setSecret(true);
        EXPECT_EQ(u16(other.get()), u"other-token");
    }
    StringSetting token(registry, u"Token");
    token.setSecret(true);
    EXPECT_EQ(u16(token.get()), u"fresh-token");
    a.set(3);
    EXPECT_EQ(file("settings.008.ini"), "A = 3\r\n");
    // Other has left the registry, so its line now stands behind the registered Token, and it has
    // not slipped into the main file.
    EXPECT_EQ(file("credentials.ini"), "Token = fresh-token\r\nOther = other-token\r\n");
}

TEST_F(SettingsStorageTest, DeletingTheStoreTakesTheSecretsAlongUntilTheNextSave) {
    SettingsRegistry registry;
    EnumSetting a(registry, u"A");
    StringSetting token(registry, u"Token");
    token.setSecret(true);
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);
    a.set(2);
    token.set(String(u"t1"));
    ASSERT_EQ(file("credentials.ini"), "Token = t1\r\n");

    // Deleting removes the files but not the values held by the settings. The next save therefore
    // rebuilds both files, and the credentials file must get its owner-only mode again.
    EXPECT_TRUE(s.deleteStore());
    EXPECT_FALSE(exists("settings.008.ini"));
    EXPECT_FALSE(exists("credentials.ini"));
    // What is still set comes back with the next save.
    ASSERT_TRUE(s.save());
    EXPECT_EQ(file("settings.008.ini"), "A = 2\r\n");
    EXPECT_EQ(file("credentials.ini"), "Token = t1\r\n");
    EXPECT_EQ(modeOf("credentials.ini"), 0600u);

    // No secret left: no file.
    token.set(String());
    EXPECT_FALSE(exists("credentials.ini"));
}

// --- Versions -------------------------------------------------------------------------

std::string utf16(const std::u16string& text, bool bigEndian, bool mark) {
    std::string bytes;
    // The mark is put through the same byte order as the text, so it comes out as FF FE in
    // little-endian and FE FF in big-endian.
    std::u16string all = mark ? u"\uFEFF" + text : text;
    for (char16_t c : all) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        // The braces build a string of exactly two bytes, so a zero byte is kept: A becomes 00 41
        // in big-endian and 41 00 in little-endian.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A main file without a number in its name is version 0. Such a store is only read: save() and
// deleteStore() return false and the save count stays 0. Changes made meanwhile are held by the
// settings and go out with the upgrade.
TEST_F(SettingsStorageTest, AVersionZeroStoreReadsItsUtf16FileAndWritesNothingUntilUpgraded) {
    // S holds a lone surrogate, which the UTF-8 main file cannot carry.
    const std::u16string legacy =
        u"A = 5\r\nT = h\u00E9llo \u20AC\r\nS = x" + std::u16string(1, char16_t(0xDC01)) + u"\r\nOld = 1\r\n";
    struct Case {
        const char* what;
        bool bigEndian;
        bool mark;
    };
    const Case cases[] = {{"little-endian with a mark", false, true},
                          {"big-endian with a mark", true, true},
                          {"little-endian without a mark", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        const std::string bytes = utf16(legacy, c.bigEndian, c.mark);
        root.writeFile("cfg/settings.ini", bytes);
        SettingsRegistry registry;
        EnumSetting a(registry, u"A", 1);
        StringSetting t(registry, u"T");
        StringSetting surrogate(registry, u"S");
        StringSetting token(registry, u"Token");
        token.setSecret(true);
        registry.open(kFolder, 8);
        SettingsFile& s = storage(registry);
        ASSERT_EQ(s.version(), 0u);
        EXPECT_EQ(a.get(), 5);
        EXPECT_EQ(u16(t.get()), u"h\u00E9llo \u20AC");
        // The lone surrogate 0xDC01 has no valid UTF-8 form and is already U+FFFD in the loaded
        // value, so the setting and the file written later agree.
        EXPECT_EQ(u16(surrogate.get()), u"x\uFFFD");

        a.set(6);
        token.set(String(u"secret"));
        EXPECT_FALSE(s.save());
        EXPECT_FALSE(s.deleteStore());
        EXPECT_EQ(s.saveCount(), 0u);
        EXPECT_EQ(root.readFile("cfg/settings.ini"), bytes);
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root.hostOf("cfg")))
            names.insert(entry.path().filename().string());
        // Neither the changes nor the refused calls may have created another file, be it a
        // temporary or a credentials file.
        EXPECT_EQ(names, std::set<std::string>{"settings.ini"});

        // Outside a batch the upgrade writes at once. The new file is UTF-8 with the settings in
        // key order, so S comes before T although it was registered after it, and the unclaimed
        // Old follows. EF BF BD is U+FFFD. The secret goes to the credentials file and the old
        // file keeps its bytes.
        ASSERT_TRUE(s.upgradeVersion(8));
        EXPECT_EQ(root.readFile("cfg/settings.008.ini"),
                  "A = 6\r\nS = x\xEF\xBF\xBD\r\nT = h\xC3\xA9llo \xE2\x82\xAC\r\nOld = 1\r\n");
        EXPECT_EQ(root.readFile("cfg/credentials.ini"), "Token = secret\r\n");
        EXPECT_EQ(root.readFile("cfg/settings.ini"), bytes);
    }
}

// A migration opens a batch, moves the store to the new version and changes
// settings inside it: one save, at the batch's end, in the new file.
TEST_F(SettingsStorageTest, UpgradingInsideABatchSavesOnceWhenTheBatchEnds) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"settings.ini", utf16(u"A = 3\r\nGone = 1\r\n", false, true)},
        {"settings.005.ini", "A = 3\r\nGone = 1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        root.writeFile(std::string("cfg/") + c.file, c.bytes);
        SettingsRegistry registry;
        EnumSetting a(registry, u"A");
        registry.open(kFolder, 8);
        SettingsFile& s = storage(registry);
        // Makes sure that the older file was really picked up; otherwise the upgrade below would
        // prove nothing.
        ASSERT_LT(s.version(), 8u);

        registry.beginUpdate();
        // Version and path switch at once, even inside the batch; only the writing waits. Code in
        // the batch that asks for either already sees the new store.
        EXPECT_TRUE(s.upgradeVersion(8));
        EXPECT_EQ(s.version(), 8u);
        EXPECT_EQ(u16(s.mainPath().text()), u"\\cfg\\settings.008.ini");
        a.set(a.get() + 1);
        // No setting claims Gone, so its line is dropped here and the new file holds nothing but
        // A, raised from 3 to 4.
        EXPECT_TRUE(s.dropRetainedEntries());
        EXPECT_EQ(s.saveCount(), 0u);
        EXPECT_FALSE(root.existsOnHost("cfg/settings.008.ini"));
        // The count falls back to zero, and the one save covers the upgrade, the new value and the
        // dropped line together.
        registry.endUpdate();

        EXPECT_EQ(s.saveCount(), 1u);
        EXPECT_EQ(root.readFile("cfg/settings.008.ini"), "A = 4\r\n");
        EXPECT_EQ(root.readFile(std::string("cfg/") + c.file), c.bytes);
    }
}

// --- Due saves ------------------------------------------------------------------------

TEST_F(SettingsStorageTest, SaveIfDueCountsTicksAcrossTheWrapAndNeverSavesInsideABatch) {
    struct Case {
        const char* what;
        std::uint32_t opened;  // the tick of the last save
        std::uint32_t now;
        bool inBatch;
        bool saves;
    };
    const Case cases[] = {
        {"one tick short", 1000, 1000 + 299999, false, false},
        {"just due", 1000, 1000 + 300000, false, true},
        {"due across the wrap", 0xFFFFF000u, 0xFFFFF000u + 300000u, false, true},
        {"short across the wrap", 0xFFFFF000u, 0xFFFFF000u + 299999u, false, false},
        {"long due, inside a batch", 1000, 1000 + 900000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        ManualTickSource ticks(c.opened);
        // In place before the registry opens, so that the interval starts at c.opened. Nothing has
        // been saved by then; opening the store counts as the last save.
        ScopedTickSource scoped(ticks);
        SettingsRegistry registry;
        // The last argument makes a setting whose change does not save by itself. Its value waits
        // for a due save, which is why the cases that fall short end with a save count of 0.
        EnumSetting lazy(registry, u"Lazy", 0, true);
        registry.open(kFolder, 8);
        SettingsFile& s = storage(registry);
        if (c.inBatch) registry.beginUpdate();
        lazy.set(7);
        ticks.set(c.now);
        EXPECT_EQ(s.saveIfDue(), c.saves);
        EXPECT_EQ(s.saveCount(), c.saves ? 1u : 0u);
        EXPECT_EQ(root.readFile("cfg/settings.008.ini"), c.saves ? "Lazy = 7\r\n" : "<missing>");
        // The batch is closed only after the checks, because its end may save and would blur what
        // saveIfDue did.
        if (c.inBatch) registry.endUpdate();
    }
}

// --- Threads --------------------------------------------------------------------------

// Settings registered after the load find their lines through lookups; many
// threads looking up at once must each get their own key's value, never
// another's.
TEST_F(SettingsStorageTest, LookupsFromSeveralThreadsEachFindTheirOwnValue) {
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 4;
    constexpr int kRounds = 100;
    std::string content;
    for (int k = 0; k < kThreads * kKeysPerThread; ++k)
        content += "K" + std::to_string(k) + " = " + std::to_string(100 + k) + "\r\n";
    put("settings.008.ini", content);
    SettingsRegistry registry;
    // No setting is registered yet, so the lines K0 to K15, with the values 100 to 115, all stay
    // pending for the lookups.
    registry.open(kFolder, 8);
    SettingsFile& s = storage(registry);

    std::atomic<int> wrong{0};
    std::atomic<int> found{0};
    for (int round = 0; round < kRounds; ++round) {
        // Built before the threads start: a lookup may hand a line to any
        // registered setting.
        std::vector<std::unique_ptr<EnumSetting>> settings;
        std::vector<std::u16string> keys;
        for (int k = 0; k < kThreads * kKeysPerThread; ++k) {
            const std::string key = "K" + std::to_string(k);
            keys.emplace_back(key.begin(), key.end());
        }
        for (const std::u16string& key : keys)
            settings.push_back(std::make_unique<EnumSetting>(registry, key.c_str()));
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                // A simple barrier: each thread spins until all four have arrived, so that the
                // lookups really overlap instead of running one after the other.
                while (ready.load() < kThreads) {
                }
                for (int i = 0; i < kKeysPerThread; ++i) {
                    const int k = t * kKeysPerThread + i;
                    std::int32_t value = -1;
                    // A false result is no error here. Another thread's pass may already have
                    // handed the line to its setting, and then there is nothing left to find; the
                    // check after the join covers that value.
                    if (!s.readInt32(String(keys[static_cast<std::size_t>(k)].c_str()), value)) continue;
                    ++found;
                    if (value != 100 + k) ++wrong;
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        // Whichever thread moved a line, its value must have ended up in the setting of the same
        // key.
        for (int k = 0; k < kThreads * kKeysPerThread; ++k)
            EXPECT_EQ(settings[static_cast<std::size_t>(k)]->get(), 100 + k);
        // Leaving the registry puts every line back among the retained ones.
    }
    EXPECT_EQ(wrong.load(), 0);
    // At least one lookup must have found its line directly, or the count of wrong values would be
    // 0 without having tested anything.
    EXPECT_GT(found.load(), 0);
    // The settings of a round give their lines back when they are destroyed, which lets the next
    // round look them up again. After the last round all 16 must be pending, none lost and none
    // doubled.
    EXPECT_EQ(s.pendingCount(), static_cast<std::uint32_t>(kThreads * kKeysPerThread));
}

}  // namespace
}  // namespace os
