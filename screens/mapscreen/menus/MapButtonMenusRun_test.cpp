// The map buttons' popup menus run modally on the application's window
// stack in the default skin at 800 x 480: a tapped item's command reaches the
// map window while the menu is still open and the menu then closes; greyed
// items and Cancel send nothing; a menu whose precondition fails never
// opens; every row is wide enough for its icon beside its whole caption.
// The friends menu while signed out and the jams menu are saved as
// map_button_menu_friends.png and map_button_menu_jams.png in the look folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/menus/MapButtonMenus.h"
#include "screens/mapscreen/menus/MapMenuHost.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/core/IconCaption.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/TextLabel.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/PagedMenuGrid.h"

namespace screens {
namespace {

constexpr std::int32_t kRunWidth = 800;
constexpr std::int32_t kRunHeight = 480;
constexpr graphics::Color kRunBlank = 0xFF00FF00u;

// Messages the test posts to be handled inside the menu's modal run.
constexpr std::int32_t kTapItem = 1;  // parameter: the item's command id
constexpr std::int32_t kTapCancel = 2;
constexpr std::int32_t kProbeTop = 3;
constexpr std::int32_t kDrawTop = 4;

class RunStateServices final : public MapServices {
public:
    bool hasDefaultAtlas() const override { return defaultAtlas; }
    std::int32_t unreadNewsCount() const override { return 0; }
    bool hasTrafficModule() const override { return trafficModule; }
    bool soundMuted() const override { return true; }
    bool friendsServiceEnabled() const override { return true; }

    bool defaultAtlas = false;
    bool trafficModule = false;
};

// A row of a drawn menu: its caption, its width and its icon's.
struct DrawnRow {
    std::u16string caption;
    std::int32_t width = 0;
    std::int32_t iconWidth = 0;
    std::int32_t captionWidth = 0;
};

// The map window's side: its command interface records each command with
// whether the menu was still open when it came.
class RunMapWindow final : public MapMenuHost, public ui::MenuOwner {
public:
    explicit RunMapWindow(app::ApplicationBase& application) : application_(application) {}

    ui::MenuOwner* menuReceiver() override { return this; }
    bool manualRotation() const override { return false; }
    const render::MapViewport& viewport() const override { return view_; }

    void onMenuCommand(std::uint16_t commandId, bool&) override {
        commands.push_back(commandId);
        auto* top = dynamic_cast<ui::MenuDlg*>(application_.topWindow());
        openWhenChosen.push_back(top != nullptr && !top->closed);
    }
    void onMenuOpened(ui::MenuDlg*) override { ++opened; }
    void onMenuClosed(ui::MenuDlg*) override { ++closed; }

    std::vector<std::uint16_t> commands;
    std::vector<bool> openWhenChosen;
    std::int32_t opened = 0;
    std::int32_t closed = 0;

private:
    app::ApplicationBase& application_;
    render::MapViewport view_;
};

class MapButtonMenusRunTest : public skin::testing::DefaultSkinLook {
protected:
    MapButtonMenusRunTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kRunWidth, kRunHeight) {
        app_.host().start();
        app_.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
    }

    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kRunWidth, kRunHeight);
        MapServices::install(&services_);
    }
    void TearDown() override {
        MapServices::install(nullptr);
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    void post(std::int32_t id, std::intptr_t parameter = 0) { app_.postMessage(id, parameter); }

    static const ui::Widget* itemButton(const ui::MenuGrid& grid, std::uint16_t commandId) {
        for (std::uint32_t i = 0; i < grid.pageButtons().count(); ++i)
            if (grid.pageButtons()[i]->commandId() == commandId) return grid.pageButtons()[i];
        return nullptr;
    }

    // A finger down and up in the middle of the widget, as the window layer
    // hands them to the top window.
    static void tapOn(ui::MenuDlg& menu, const ui::Widget* widget) {
        const std::int32_t x = widget->x() + widget->width() / 2;
        const std::int32_t y = widget->y() + widget->height() / 2;
        menu.pointerDown(x, y);
        menu.pointerUp(x, y);
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        auto* popup = dynamic_cast<ui::PopupMenuDlg*>(app_.topWindow());
        if (id == kProbeTop) {
            popupSeen.push_back(popup != nullptr);
            if (popup) popup->close();  // a menu that should not have opened must not hang the test
            return;
        }
        ASSERT_NE(popup, nullptr) << "the menu is on top while it runs";
        auto* grid = static_cast<ui::PagedMenuGrid*>(popup->menu());
        if (id == kTapItem) {
            const ui::Widget* button = itemButton(*grid, static_cast<std::uint16_t>(parameter));
            ASSERT_NE(button, nullptr) << "no item " << parameter << " on the menu's page";
            tapOn(*popup, button);
            stillOpen.push_back(!popup->closed);
        } else if (id == kTapCancel) {
            tapOn(*popup, grid->cancelButton());
            stillOpen.push_back(!popup->closed);
        } else if (id == kDrawTop) {
            drawn = std::make_unique<graphics::Painter>(graphics::Argb32, kRunWidth, kRunHeight);
            drawn->fillRect(graphics::Rect(0, 0, kRunWidth, kRunHeight), kRunBlank);
            popup->paint(*drawn);
            graphics::testing::saveForLooking(*drawn, lookName);
            for (std::uint32_t i = 0; i < grid->pageButtons().count(); ++i) {
                auto* row = dynamic_cast<ui::OverlayButton*>(grid->pageButtons()[i]);
                ASSERT_NE(row, nullptr);
                graphics::Picture icon;
                ui::setPictureImage(*ui::Toolkit::imageCache(), icon, row->icon());
                const os::String& text = row->text();
                rows.push_back({std::u16string(text.c_str(), text.length()), row->width(), icon.naturalWidth,
                                ui::captionSize(text, ui::PagedMenuGrid::kItemFont).x});
            }
            bodyArea = grid->body()->bounds();
            const ui::Widget* friends = itemButton(*grid, kFriendsListId);
            greyedFriends = friends != nullptr && friends->isDisabled();
            captionText =
                std::u16string(grid->titleLabel()->text().c_str(), grid->titleLabel()->text().length());
        }
    }

    static constexpr std::uint16_t kFriendsListId = 4192;

    std::vector<std::string> windowLog_;
    app::testing::FakeNativeWindow window_{kRunWidth, kRunHeight};
    app::testing::FakeDisplay display_{window_, {kRunWidth, kRunHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;
    RunStateServices services_;
    RunMapWindow mapWindow_{app_};

    std::vector<bool> popupSeen;
    std::vector<bool> stillOpen;
    std::unique_ptr<graphics::Painter> drawn;
    graphics::Rect bodyArea;
    bool greyedFriends = false;
    std::u16string captionText;
    const char* lookName = "map_button_menu_friends";
    std::vector<DrawnRow> rows;
};

// A row's caption is cut short unless the row holds the icon and the whole
// caption side by side.
void expectWholeCaptions(const std::vector<DrawnRow>& rows, std::size_t count) {
    EXPECT_EQ(rows.size(), count);
    for (const DrawnRow& row : rows) {
        SCOPED_TRACE(std::string(row.caption.begin(), row.caption.end()));
        EXPECT_GT(row.iconWidth, 0);
        EXPECT_GT(row.captionWidth, 0);
        EXPECT_GE(row.width, row.iconWidth + ui::kIconCaptionGap + row.captionWidth);
    }
}

TEST_F(MapButtonMenusRunTest, TappedItemReachesTheMapWindowWhileTheMenuIsOpenThenTheMenuCloses) {
    post(kTapItem, 4163);  // "Sound on": the services say the sound is muted
    MapButtonMenus::showSoundMenu(&mapWindow_);

    EXPECT_EQ(mapWindow_.commands, std::vector<std::uint16_t>{4163});
    EXPECT_EQ(mapWindow_.openWhenChosen, std::vector<bool>{true});
    EXPECT_EQ(stillOpen, std::vector<bool>{false}) << "the menu closes after the command";
    EXPECT_EQ(mapWindow_.opened, 1);
    EXPECT_GE(mapWindow_.closed, 1);
    EXPECT_TRUE(app_.windowStack().isEmpty()) << "the menu left the window stack";

    // Without a map window the choice goes nowhere, and the menu still closes.
    post(kTapItem, 4164);
    MapButtonMenus::showSoundMenu(nullptr);
    EXPECT_EQ(stillOpen, (std::vector<bool>{false, false}));
    EXPECT_EQ(mapWindow_.commands, std::vector<std::uint16_t>{4163});
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

TEST_F(MapButtonMenusRunTest, GreyedItemAndCancelSendNothing) {
    post(kTapItem, 4203);  // "Mark all as read" with no unread news
    post(kTapCancel);
    MapButtonMenus::showNewsMenu(&mapWindow_);

    EXPECT_EQ(stillOpen, (std::vector<bool>{true, false}))
        << "the greyed item leaves the menu open, Cancel closes it";
    EXPECT_TRUE(mapWindow_.commands.empty());
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

TEST_F(MapButtonMenusRunTest, MenuWhosePreconditionFailsNeverOpens) {
    struct Case {
        const char* what;
        void (*show)(MapMenuHost*);
        bool opens;
    };
    const Case cases[] = {
        {"jams without a traffic module", MapButtonMenus::showJamsMenu, false},
        {"updates idle without the default atlas",
         [](MapMenuHost* w) { MapButtonMenus::showUpdatesMenu(w, 0); }, false},
        {"update available without the default atlas",
         [](MapMenuHost* w) { MapButtonMenus::showUpdatesMenu(w, 5); }, false},
        {"ready to install without the default atlas",
         [](MapMenuHost* w) { MapButtonMenus::showUpdatesMenu(w, 3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        popupSeen.clear();
        post(kProbeTop);
        c.show(&mapWindow_);
        // A probe the menu did not take runs now, with no menu on top.
        app::testing::pumpAll(app_.host().pump());
        EXPECT_EQ(popupSeen, std::vector<bool>{c.opens});
        EXPECT_TRUE(app_.windowStack().isEmpty());
    }
    EXPECT_TRUE(mapWindow_.commands.empty());
}

TEST_F(MapButtonMenusRunTest, FriendsMenuSignedOutIsDrawnWithItsOnlineItemsGreyed) {
    post(kDrawTop);
    post(kTapCancel);
    MapButtonMenus::showFriendsMenu(&mapWindow_);

    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(captionText, u"Select action");
    EXPECT_TRUE(greyedFriends);
    ASSERT_GT(bodyArea.width(), 0);
    EXPECT_GT(pixelsOtherThan(*drawn, bodyArea, kRunBlank), bodyArea.width() * bodyArea.height() / 2);
    EXPECT_EQ(pixelsOtherThan(*drawn, graphics::Rect(0, 0, bodyArea.x0, kRunHeight), kRunBlank), 0)
        << "a popup leaves the screen beside it alone";
    expectWholeCaptions(rows, 7);  // "Friendship requests" is the longest
}

TEST_F(MapButtonMenusRunTest, JamsMenuRowsHoldTheirIconsAndWholeCaptions) {
    // The jams menu's first icon is the larger one of the side menus, and
    // its caption narrower than its rows: it was drawn "Tur..", "Upda..".
    services_.trafficModule = true;
    lookName = "map_button_menu_jams";
    post(kDrawTop);
    post(kTapCancel);
    MapButtonMenus::showJamsMenu(&mapWindow_);

    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(captionText, u"Traffic jams");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].caption, u"Turn on");
    EXPECT_EQ(rows[3].caption, u"Information");
    expectWholeCaptions(rows, 4);
    EXPECT_LE(bodyArea.width(), 2 * kRunWidth / 3) << "the popup's width cap holds";
}

}  // namespace
}  // namespace screens
