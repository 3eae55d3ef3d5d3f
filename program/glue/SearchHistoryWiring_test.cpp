// The search history's hooks as the program installs them: the settings
// start-up of an old store moves its history keys into the history file,
// and a history object without a name of its own is named by the cards'
// type names.
#include "program/glue/SearchHistoryWiring.h"

#include <gtest/gtest.h>

#include <string>

#include "app/testing/FreshSettings.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/testing/TempDeviceRoot.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "search/history/ObjectDisplayTexts.h"
#include "search/history/SearchHistory.h"
#include "settings/SearchHistoryImport.h"
#include "settings/Settings.h"

namespace program {
namespace {

// Returns its own two arguments as text, so the expected name in the test shows which object kind
// and type code the hook passed on.
class NamingTypeTexts final : public screens::ObjectTypeTexts {
public:
    os::String typeName(std::int32_t kind, std::uint16_t code, bool, std::uint32_t) override {
        return os::String::format(u"kind %d type %x", kind, static_cast<std::uint32_t>(code));
    }
    bool isBuildingType(std::uint16_t) override { return false; }
};

// Builds the bytes of a UTF-16 little-endian file: the mark FF FE, then each character followed by
// a zero byte, so "H" becomes 48 00. The zero high byte makes it right for ASCII input only.
std::string utf16File(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

TEST(SearchHistoryWiring, TheSettingsStartUpMovesTheOldHistoryAndObjectsAreNamedByType) {
    app::testing::dropSettings();
    os::testing::TempDeviceRoot root;
    root.makeFolder("Settings");
    root.writeFile("Settings/settings.ini",
                   utf16File("HistoryLength = 1\r\nhistoryItem_0_name = Harbour\r\n"
                             "historyItem_0_rgn = 4\r\nhistoryItem_0_type = 11008\r\n"));
    // The hooks must be in place before openStore() below, since opening the store is what runs
    // the importer.
    installSearchHistoryHooks();
    EXPECT_EQ(settings::installedSearchHistoryImporter(), &search::SearchHistory::importFromSettings);
    {
        // Settings and registry are gone at the end of this block, so the load that follows does
        // not lean on them.
        os::SettingsRegistry registry;
        settings::Settings settings(registry);
        settings.openStore();
    }
    search::HistoryList history;
    ASSERT_TRUE(search::SearchHistory::load(&history, nullptr));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->name.text(), os::String(u"Harbour"));
    EXPECT_EQ(history[0]->type, 11008);

    app::testing::openSettingsWithoutStore();
    NamingTypeTexts texts;
    screens::ObjectTypeTexts::install(&texts);
    // Kind 3 reaches the type texts as 3 - 1 = 2, and %x prints 0x2F01 as "2f01". The item's own
    // name is left unset, which is what makes rebuildTexts() ask for the type name.
    search::HistoryObjectItem unnamed;
    unnamed.kind = 3;
    unnamed.type = 0x2F01;
    unnamed.b = u"Main St";
    unnamed.rebuildTexts();
    EXPECT_EQ(unnamed.name.text(), os::String(u"(kind 2 type 2f01)")) << "item kind 3 is an area object";
    // texts is a local, so the pointer to it is withdrawn before the test ends.
    screens::ObjectTypeTexts::install(nullptr);

    uninstallSearchHistoryHooks();
    EXPECT_EQ(settings::installedSearchHistoryImporter(), nullptr);
    EXPECT_EQ(search::installedHistoryTypeNames(), nullptr);
    app::testing::dropSettings();
}

}  // namespace
}  // namespace program
