// The menu tiles the program's own pages answer, as the program registers
// them: Copyrights shows the agreement and the licence notices the program
// ships (the very files files/ holds), Interface opens the page that leads
// to the "Map buttons" dialog, Map the map's page, Buttons the hardware
// keys' page, and About shows the program's version;
// each runs modally over the
// application's window stack.  The copyrights are saved as
// copyrights_screen.png in the look folder.
#include "screens/settings/ProgramPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "screens/agreement/AgreementScreen.h"
#include "screens/dialogs/about/AboutDlg.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/InterfacePage.h"
#include "screens/settings/KeyBindingsPage.h"
#include "screens/settings/MapPage.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "ui/layouts/TextLabel.h"

namespace program {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
// Command id the tests post to themselves. It has to be in the queue before open() is called,
// because open() returns only once the page has closed, and handling this command is what closes
// it.
constexpr std::int32_t kNoteAndClose = 1;

// Reads in binary mode so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string rather than an error, so a caller that depends on the content has to check for that.
std::string shippedFile(const char* name) {
    std::ifstream in(std::filesystem::path(ORVALIS_PROGRAM_FILES_SOURCE) / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Keeps one output character per UTF-16 unit, so positions in the result match those in the text.
// Units from 0x80 up become '?', which limits comparisons with the result to ASCII passages.
std::string narrow(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i)
        out += text.c_str()[i] < 0x80 ? static_cast<char>(text.c_str()[i]) : '?';
    return out;
}

// Opens the pages through a registry of its own, filled in the constructor, and not through the
// program-wide instance. What a page showed is copied into the members below while it is up, since
// the page is gone when open() returns.
class ProgramPagesRun : public render::testing::DefaultMapSkinLook {
protected:
    ProgramPagesRun() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {
        screens::addProgramPages(pages_);
        app_.host().start();
        // Runs inside the page's modal loop. The page is recognised by its dynamic type, so a
        // wrong page leaves the expected record empty and the test's comparison fails.
        app_.onCommand = [this](std::int32_t id, std::intptr_t) {
            if (id != kNoteAndClose) return;
            app::Window* top = app_.topWindow();
            if (top == nullptr) return;
            if (auto* copyrights = dynamic_cast<screens::CopyrightsScreen*>(top)) {
                shownText = narrow(copyrights->textLabel()->text());
                graphics::Painter picture(graphics::Argb32, kWidth, kHeight);
                copyrights->paint(picture);
                graphics::testing::saveForLooking(picture, "copyrights_screen");
            }
            if (dynamic_cast<screens::InterfacePageDlg*>(top) != nullptr) shownPages.push_back("Interface");
            if (dynamic_cast<screens::MapPageDlg*>(top) != nullptr) shownPages.push_back("Map");
            if (dynamic_cast<screens::KeyBindingsPage*>(top) != nullptr) shownPages.push_back("Buttons");
            if (auto* about = dynamic_cast<screens::AboutDlg*>(top))
                for (ui::TextLabel* value : about->valueLabels())
                    aboutValues.push_back(narrow(value->text()));
            // Outside the type checks on purpose: a window of an unexpected type is closed as
            // well, so the modal run ends and the test can report a failure instead of hanging.
            top->closed = true;
        };
    }
    void SetUp() override {
        DefaultMapSkinLook::SetUp();
        // What the first start installs from files/.
        for (const char* name : {"License Agreement (en).txt", "Licences (en).txt"})
            root_.writeFile(name, shippedFile(name));
        app::testing::bringUp(window_, app_.host().pump(), kWidth, kHeight);
    }

    // The order of these members matters: the display is built on the window, and the platform
    // window takes the display's address.
    app::testing::FakeNativeWindow window_{kWidth, kHeight};
    app::testing::FakeDisplay display_{window_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;
    screens::SettingsPageRegistry pages_;
    std::string shownText;
    std::vector<std::string> shownPages;
    std::vector<std::string> aboutValues;
};

TEST_F(ProgramPagesRun, CopyrightsShowTheAgreementAndTheLicencesOfTheSkinsFonts) {
    app_.postMessage(kNoteAndClose, 0);
    EXPECT_FALSE(pages_.open(screens::MainMenu::kCopyrights)) << "the menus read no completion";
    const std::string agreement = shippedFile("License Agreement (en).txt");
    ASSERT_FALSE(agreement.empty());
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    // The 40 bytes compared must be ASCII, as narrow() never yields a byte from 0x80 up.
    EXPECT_EQ(shownText.rfind(agreement.substr(0, 40), 0), 0u) << "the agreement comes first";
    // The skin packs the DejaVu fonts, whose licence asks that its notice
    // go with every copy.
    EXPECT_NE(shownText.find("Bitstream Vera is a trademark of Bitstream, Inc."), std::string::npos);
    EXPECT_NE(shownText.find("DejaVu changes are in public domain."), std::string::npos);
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

TEST_F(ProgramPagesRun, TheSettingsCommandsOpenTheirPages) {
    const struct Case {
        std::int32_t command;
        const char* page;
    } cases[] = {{screens::MainMenu::kInterfaceSettings, "Interface"},
                 {screens::MainMenu::kMapSettings, "Map"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // The handler appends, so without this the second case would compare {"Interface", "Map"}
        // with {"Map"} and fail.
        shownPages.clear();
        // One message per case, as each one closes a single window.
        app_.postMessage(kNoteAndClose, 0);
        EXPECT_FALSE(pages_.open(c.command));
        // Comparing the whole list also catches a page that was shown twice or together with
        // another.
        EXPECT_EQ(shownPages, std::vector<std::string>{c.page});
        EXPECT_TRUE(app_.windowStack().isEmpty());
    }
}

TEST_F(ProgramPagesRun, ButtonsOpensTheKeyBindingsPageWhichReportsBackWasNoCompletion) {
    app_.postMessage(kNoteAndClose, 0);
    EXPECT_FALSE(pages_.open(screens::MainMenu::kButtonsSettings));
    EXPECT_EQ(shownPages, std::vector<std::string>{"Buttons"});
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

TEST_F(ProgramPagesRun, AboutShowsTheProductTheVersionAndNoSpeedcamDate) {
    app_.postMessage(kNoteAndClose, 0);
    EXPECT_FALSE(pages_.open(screens::MainMenu::kAbout));
    // Fixes the number and order of the value labels too; the last one, "-", is the speedcam date
    // when there is none. The extra parentheses keep the commas inside the braces from splitting
    // the macro's arguments.
    EXPECT_EQ(aboutValues, (std::vector<std::string>{"Orvalis Navigator", "1.0.0 for auto navigators", "-"}));
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

}  // namespace
}  // namespace program
