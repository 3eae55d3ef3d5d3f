// The Interface page runs modally in the default skin at 800 x 480: its
// "Map buttons" button opens the map buttons dialog over it, Back there
// comes back to the page, and the dialog's map button closes the page too on
// its way to the map.  The page is saved as interface_page.png in the look
// folder.
#include "screens/dialogs/InterfacePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/settings/MapButtonsDlg.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// Opaque green marks what was not painted: the drawing test counts pixels that differ from it.
constexpr graphics::Color kBlank = 0xFF00FF00u;

// Messages the test posts to be handled inside the modal runs.
constexpr std::int32_t kTapMapButtons = 1;
// Taps the left button of whichever of the two dialogs is on top, so the same step leaves the
// dialog first and the page later.
constexpr std::int32_t kTapLeft = 2;
constexpr std::int32_t kTapRight = 3;
constexpr std::int32_t kProbe = 4;
constexpr std::int32_t kDraw = 5;
// Closes whatever is still open, so that a run that went wrong ends; after
// a run that went right it finds nothing to close.
constexpr std::int32_t kCloseLeft = 6;

// Drives a modal run from the inside. A test posts its steps first and then opens the page, which
// blocks; the loop of that run delivers the messages in turn to onCommand, which acts on the
// window that is on top at that moment.
class InterfacePageRun : public skin::testing::DefaultSkinLook {
protected:
    InterfacePageRun() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {
        app_.host().start();
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onCommand(id); };
    }

    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kWidth, kHeight);
    }
    void TearDown() override {
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    void post(std::int32_t id) { app_.postMessage(id, 0); }

    // A finger down and up in the middle of the widget.
    void tap(ui::Widget* widget) {
        // A failed ASSERT leaves only this helper; the step that called it and the steps after it
        // still run.
        ASSERT_NE(widget, nullptr);
        const ui::Rect r = widget->bounds();
        ASSERT_LT(r.x0, r.x1) << "the button is laid out";
        const std::int32_t x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
        // The window is looked up once, so the finger goes up in the window where it went down,
        // even if the first event changes which one is on top.
        app::Window* top = app_.topWindow();
        top->pointerDown(x, y);
        top->pointerUp(x, y);
    }

    // Gives "none" without a window and "other" for a window that is not a standard dialog, so a
    // wrong probe tells what was there instead.
    std::string topCaption() {
        const auto* top = dynamic_cast<const ui::StdDlg*>(app_.topWindow());
        if (top == nullptr) return app_.topWindow() == nullptr ? "none" : "other";
        std::string caption;
        // Cutting each unit to a char keeps ASCII text only, which is enough for captions such as
        // "Map buttons".
        for (char16_t c : std::u16string(top->caption().c_str())) caption += static_cast<char>(c);
        return caption;
    }

    void onCommand(std::int32_t id) {
        // Looked up anew for each message, since an earlier step may have opened or closed a
        // dialog. A pointer is null when the top window is of another type.
        auto* page = dynamic_cast<InterfacePageDlg*>(app_.topWindow());
        auto* buttons = dynamic_cast<MapButtonsDlg*>(app_.topWindow());
        switch (id) {
        case kProbe:
            probes.push_back(topCaption());
            break;
        case kTapMapButtons:
            ASSERT_NE(page, nullptr);
            tap(page->mapButtonsButton());
            break;
        case kTapLeft:
            if (page != nullptr) tap(page->leftButton);
            if (buttons != nullptr) tap(buttons->leftButton());
            break;
        case kTapRight:
            ASSERT_NE(buttons, nullptr);
            tap(buttons->rightButton());
            break;
        // Painting is a posted step because the page exists only while its modal run lasts.
        case kDraw: {
            ASSERT_NE(page, nullptr);
            graphics::Painter picture(graphics::Argb32, kWidth, kHeight);
            picture.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
            page->paint(picture);
            graphics::testing::saveForLooking(picture, "interface_page");
            const ui::Rect r = page->mapButtonsButton()->bounds();
            buttonDrawn = pixelsOtherThan(picture, graphics::Rect(r.x0, r.y0, r.x1, r.y1), kBlank);
            break;
        }
        case kCloseLeft:
            while (app::Window* top = app_.topWindow()) {
                // Setting closed does not by itself take a window off the stack, so meeting a
                // window already marked must end the loop, or it could go on for ever.
                if (top->closed) break;
                left.push_back(topCaption());
                top->closed = true;
            }
            break;
        default:
            break;
        }
    }

    // Built in this order because the display takes the window and the platform window takes the
    // display.
    app::testing::FakeNativeWindow window_{kWidth, kHeight};
    app::testing::FakeDisplay display_{window_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;

    std::vector<std::string> probes;
    std::vector<std::string> left;
    // Stays 0 if the drawing step is never reached, which makes the check in the drawing test
    // fail.
    std::int32_t buttonDrawn = 0;
};

TEST_F(InterfacePageRun, MapButtonsOpensItsDialogOverThePage) {
    // In the first case one tap on the right button ends both dialogs, so no probe follows it. In
    // the second, the first left tap returns to the page, which the third probe sees, and the
    // second left tap closes the page.
    const struct Case {
        const char* what;
        std::vector<std::int32_t> steps;
        std::vector<std::string> probes;
    } cases[] = {
        {"the dialog's map button closes the page as well",
         {kProbe, kTapMapButtons, kProbe, kTapRight},
         {"Interface", "Map buttons"}},
        {"Back in the dialog comes back to the page",
         {kProbe, kTapMapButtons, kProbe, kTapLeft, kProbe, kTapLeft},
         {"Interface", "Map buttons", "Interface"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probes.clear();
        left.clear();
        // Everything is posted before the page opens, because showInterfacePage does not return
        // until the run is over.
        for (std::int32_t step : c.steps) post(step);
        post(kCloseLeft);
        showInterfacePage();
        // Handles what the run left in the queue, such as kCloseLeft when the page closed before
        // its turn came.
        app::testing::pumpAll(app_.host().pump());
        EXPECT_EQ(probes, c.probes);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(left.empty()) << left.front() << " was left open";
        EXPECT_TRUE(app_.windowStack().isEmpty());
    }
}

TEST_F(InterfacePageRun, ThePageShowsTheMapButtonsButton) {
    post(kDraw);
    // Back comes after the drawing step, as the page must still be open to be painted.
    post(kTapLeft);
    post(kCloseLeft);
    showInterfacePage();
    EXPECT_GT(buttonDrawn, 0) << "the button is drawn where it takes taps";
    EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace screens
