// "Map not opened" run modally on the fake clock: its 100 ms steps, the
// no-maps box and its three answers, the Atlases screen on top of it, and
// the market's map list under a grant that leaves the connection setting
// alone.  Drawn in the default skin it is saved as map_not_opened.png in the
// look folder.
#include "screens/dialogs/atlasscreens/MapNotOpenedDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/online/ConnectionPermission.h"
#include "app/testing/FreshSettings.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "screens/dialogs/atlasscreens/AtlasesDlg.h"
#include "screens/testing/AtlasScreensFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"

namespace screens {
namespace {

using testing::asUtf8;
using Strings = std::vector<std::string>;

const std::string kNoMaps =
    "box noMapsMsgBox: Maps which are available to you according to the license have not been downloaded to "
    "the \"OrvalisContent\" folder. To start using the program press \"Load maps\". If there are maps "
    "previously downloaded to the storage of your device, select \"Open existing maps\".";

// The answers of the no-maps box.
constexpr std::int32_t kLoadMaps = 0;
constexpr std::int32_t kOpenExisting = 1;
constexpr std::int32_t kQuit = 2;

class MapNotOpenedTest : public testing::AtlasScreensTest {
protected:
    // Keeps the dialog on top for the notes below.
    Step grab() {
        return call([this] { dialog_ = dynamic_cast<MapNotOpenedDlg*>(app.topWindow()); });
    }
    // Notes whether the dialog is active and the period of its timer.
    Step noteDialog() {
        return call([this] {
            MapNotOpenedDlg* dlg = dialog_;
            ASSERT_NE(dlg, nullptr);
            log.push_back(std::string(dlg->active() ? "active" : "inactive") + " every " +
                          std::to_string(timers_.period(dlg->timer())) + " ms");
        });
    }

    MapNotOpenedDlg* dialog_ = nullptr;
};

TEST_F(MapNotOpenedTest, ItStepsEveryTenthOfASecondAndClosesOnceAnAtlasIsOpen) {
    services.atlasOpen = false;
    play({grab(), noteDialog(), tick(99), noteTop(), call([this] { services.atlasOpen = true; }), tick(1)});
    MapNotOpenedDlg::run();
    EXPECT_EQ(log, (Strings{"active every 100 ms", "top Map not opened"}));
    EXPECT_TRUE(app.windowStack().isEmpty());
}

TEST_F(MapNotOpenedTest, QuittingWithoutAMapEndsTheProgram) {
    // The box closed by back counts as Quit; a map opened meanwhile keeps
    // the program.
    const struct {
        const char* name;
        bool opened;
        Strings log;
    } cases[] = {
        {"no map", false, {kNoMaps, "quit"}},
        {"a map by now", true, {kNoMaps}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        services.atlasOpen = false;
        play({tick(100), call([&] { services.atlasOpen = c.opened; }), answer(kQuit)});
        MapNotOpenedDlg::run();
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(app.windowStack().isEmpty());
    }
}

TEST_F(MapNotOpenedTest, ItAsksNothingUnderAnotherScreenAndOpensTheAtlasesScreen) {
    const auto tapBack = [this] {
        return tap([this]() -> ui::Widget* {
            auto* atlases = dynamic_cast<AtlasesDlg*>(app.topWindow());
            return atlases ? atlases->backButton() : nullptr;
        });
    };
    // Another screen on top: the steps go on, and ask nothing.
    play({grab(), call([] { AtlasesDlg::run(); }), noteTop(), noteDialog(), tick(100), tick(100), noteTop(),
          tapBack(), noteDialog(),
          // Back on top it asks; "Open existing maps" runs the Atlases screen.
          tick(100), answer(kOpenExisting), noteTop(), tapBack(), tick(100), answer(kQuit)});
    MapNotOpenedDlg::run();
    EXPECT_EQ(log, (Strings{"top Atlases", "inactive every 100 ms", "top Atlases", "active every 100 ms",
                            kNoMaps, "top Atlases", kNoMaps, "quit"}));
}

TEST_F(MapNotOpenedTest, LoadingMapsLetsOnlyTheMarketConnectAndLeavesTheSettingAlone) {
    // A real store: what is on disk must not change.
    app::testing::dropSettings();
    root_.makeFolder("Settings");
    settings::Settings::instance().openStore();
    settings::Settings::instance().InetPermission.set(2);
    settings::Settings::instance().InetPermission.set(1);
    const auto files = [this] {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(root_.hostOf("Settings"))) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out[entry.path().filename().string()] = bytes.str();
        }
        return out;
    };
    const std::map<std::string, std::string> before = files();
    ASSERT_FALSE(before.empty());

    onMarket = [this] {
        app::ConnectionPermission market(nullptr, app::ConnectionPermission::Requester::Market);
        app::ConnectionPermission other(nullptr, app::ConnectionPermission::Requester::Service);
        log.push_back("market " + std::to_string(market.settingsRefusal()) + ", others " +
                      std::to_string(other.settingsRefusal()) + ", setting " +
                      std::to_string(settings::Settings::instance().InetPermission.get()));
    };
    play({tick(100), answer(kLoadMaps), call([this] { services.atlasOpen = true; }), tick(100)});
    MapNotOpenedDlg::run();
    EXPECT_EQ(log, (Strings{kNoMaps, "market", "market 0, others 1, setting 1"}));
    EXPECT_FALSE(app::MarketGrant::active()) << "the grant ends with the market's screen";
    EXPECT_EQ(
        app::ConnectionPermission(nullptr, app::ConnectionPermission::Requester::Market).settingsRefusal(),
        app::ConnectionPermission::kForbidden);
    EXPECT_EQ(files(), before);
}

TEST_F(MapNotOpenedTest, ItAnswersTheWindowQueryByTheOpenAtlasAndIsDrawn) {
    MapNotOpenedDlg dlg;
    EXPECT_FALSE(dlg.closesWithChild());
    services.atlasOpen = true;
    EXPECT_TRUE(dlg.closesWithChild());
    EXPECT_TRUE(dlg.cancelButton()->isHidden());
    EXPECT_TRUE(dlg.okButton()->isHidden());
    graphics::Painter page(graphics::Argb32, 800, 480);
    page.fillRect(graphics::Rect(0, 0, 800, 480), 0xFF00FF00u);
    look(dlg, "map_not_opened", page);
}

}  // namespace
}  // namespace screens
