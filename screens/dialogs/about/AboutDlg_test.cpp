// The About dialog in the default skin: its three rows, and five with the
// developer switch on; the speed-camera date or "-"; the skin's resolution
// folders (at most five); the values taking the skin's text colour again at
// every activation; the version line and the product description; and a look
// at the dialog (about_dialog.png, about_dialog_developer.png).
#include "screens/dialogs/about/AboutDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/modules/DevCommandModule.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "graphics/display/Screen.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "skin/testing/DefaultSkinLook.h"
#include "skin/testing/EmptySkinProvider.h"
#include "ui/controls/LabeledRow.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using os::testing::toUtf8;

constexpr std::int32_t kAboutWidth = 800;
constexpr std::int32_t kAboutHeight = 480;

// The developer command's waypoint, which switches the two extra rows on.
class DeveloperWaypoint final : public app::NamedWaypoint {
public:
    // The waypoint carries the command in its name alone.
    os::String displayName() const override { return os::String(u"DevCmd_ShowBestResolutions"); }
};

// A skin package that names the resolution folders it is given.
class FolderListProvider final : public skin::testing::EmptySkinProvider {
public:
    explicit FolderListProvider(std::vector<graphics::ScreenTriple> folders) : folders_(std::move(folders)) {}
    bool resolutions(os::Vector<graphics::ScreenTriple>& out) const override {
        // Empties the list first, so entries the caller already had do not mix with the folders.
        out.resize(0);
        for (const graphics::ScreenTriple& folder : folders_) out.pushBack(folder);
        // True even for an empty list, so a case without folders tests the empty result and not a
        // failed query.
        return true;
    }

private:
    std::vector<graphics::ScreenTriple> folders_;
};

struct AboutRow {
    std::string caption;
    std::string value;
    // Lets whole lists of rows be compared in one EXPECT_EQ, which checks captions, values, order
    // and count together.
    bool operator==(const AboutRow&) const = default;
};

// Google Test finds this by the argument's namespace and uses it to print rows in a failure
// message; it has to stay in the same namespace as AboutRow.
void PrintTo(const AboutRow& row, std::ostream* out) {
    *out << "{" << row.caption << ": " << row.value << "}";
}

class AboutDlgTest : public skin::testing::DefaultSkinLook {
protected:
    AboutDlgTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kAboutWidth, kAboutHeight) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        // The flags are shared by the whole process, so they are reset before and after each test;
        // a switch left on would give the next dialog five rows in place of three.
        app::DevCommandFlags::reset();
    }
    void TearDown() override {
        // The dialog goes first, while the skin set up by the base fixture is still there; the
        // base is torn down last.
        dialog_.reset();
        developer_.reset();
        app::DevCommandFlags::reset();
        DefaultSkinLook::TearDown();
    }
    void switchDeveloperRowsOn() {
        // The module is kept in the fixture so that it is alive when the waypoint is announced.
        // Its second callback answers "1" whatever name it is asked for.
        developer_ = std::make_unique<app::DevCommandModule>([] {}, [](const char*) { return "1"; });
        app::WaypointListeners::notifyAdded(DeveloperWaypoint());
        // Stops here if the waypoint did not reach the module, as the row checks would then fail
        // for a less obvious reason.
        ASSERT_TRUE(app::DevCommandFlags::showBestResolutions());
    }
    // Replaces the dialog of an earlier call, so references to that one end here. The rows are
    // decided in the constructor: the developer switch and the skin provider must be set before
    // this call.
    AboutDlg& open(std::optional<os::DateTime> date) {
        dialog_ = std::make_unique<AboutDlg>(date);
        dialog_->create();
        dialog_->setScreenSize(kAboutWidth, kAboutHeight);
        dialog_->show();
        return *dialog_;
    }
    // The rows as shown: each value label's row caption and its text.
    std::vector<AboutRow> rows() const {
        std::vector<AboutRow> out;
        for (ui::TextLabel* label : dialog_->valueLabels()) {
            ui::Widget* widget = label;
            // Climbs from the label to the row around it. The loop ends on a LabeledRow or on
            // null, so the cast below needs no further check, and a label outside a row is
            // reported as "(no row)".
            while (widget != nullptr && dynamic_cast<ui::LabeledRow*>(widget) == nullptr)
                widget = widget->parent();
            auto* row = static_cast<ui::LabeledRow*>(widget);
            out.push_back(
                {row ? toUtf8(row->captionLabel()->text()) : std::string("(no row)"), toUtf8(label->text())});
        }
        return out;
    }

    os::testing::FakeApplication application_;
    ui::testing::FakeDialogTimers dialogTimers_;
    std::unique_ptr<app::DevCommandModule> developer_;
    std::unique_ptr<AboutDlg> dialog_;
};

TEST_F(AboutDlgTest, ThreeRowsAndTheSpeedcamDateOrADash) {
    // The first two cases reach the dash by different ways: no date at all, and a date object that
    // is not valid. The other two show that the day is padded to two digits and that the time of
    // day plays no part, even one second before midnight.
    const struct Case {
        std::optional<os::DateTime> date;
        const char* shown;
    } cases[] = {
        {std::nullopt, "-"},
        {os::DateTime(), "-"},  // cleared: no valid date
        {os::DateTime::fromFields(2026, 3, 5, 10, 0, 0, 0, true), "05 March 2026"},
        {os::DateTime::fromFields(2025, 12, 31, 23, 59, 59, 0, false), "31 December 2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        open(c.date);
        EXPECT_EQ(rows(), (std::vector<AboutRow>{{"Product", "Orvalis Navigator"},
                                                 {"Version", "1.0.0 for auto navigators"},
                                                 {"Speedcams", c.shown}}));
    }
}

TEST_F(AboutDlgTest, TheDeveloperSwitchAddsTheScreenAndTheSkinsResolutions) {
    // Has to come before open, since the constructor reads the switch.
    switchDeveloperRowsOn();
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dpi = 0;
    // The screen differs between machines, so the expected text is made from the same query the
    // dialog uses.
    graphics::ScreenInfo::screenSize(width, height, &dpi);
    ASSERT_GT(dpi, 0);
    FolderListProvider folders({{800, 480, 32}, {480, 272, 16}});
    graphics::SkinProvider* installed = ui::Toolkit::skinProvider();
    // The provider is swapped only around open: the constructor turns the folders into text, so
    // the dialog does not need them later. The installed one is back before the local one goes out
    // of scope.
    ui::Toolkit::setSkinProvider(&folders);
    open(std::nullopt);
    ui::Toolkit::setSkinProvider(installed);
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + " @ " + std::to_string(dpi) + " DPI";
    EXPECT_EQ(rows(), (std::vector<AboutRow>{{"Product", "Orvalis Navigator"},
                                             {"Version", "1.0.0 for auto navigators"},
                                             {"Speedcams", "-"},
                                             {"Screen", screen},
                                             {"Best resolutions", "800x480x32\n480x272x16\n"}}));
}

TEST_F(AboutDlgTest, AtMostFiveResolutionFoldersAndNoneGivesAnEmptyValue) {
    // A folder of 0 x 0 x 0 is listed like any other. The last case offers seven folders to show
    // that the cut falls after the fifth and keeps the first ones.
    const struct Case {
        std::vector<graphics::ScreenTriple> folders;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{{0, 0, 0}}, "0x0x0\n"},  // the package's vector folder
        {{{1, 1, 16}, {2, 2, 16}, {3, 3, 16}, {4, 4, 16}, {5, 5, 32}, {6, 6, 32}, {7, 7, 32}},
         "1x1x16\n2x2x16\n3x3x16\n4x4x16\n5x5x32\n"},
    };
    graphics::SkinProvider* installed = ui::Toolkit::skinProvider();
    for (const Case& c : cases) {
        FolderListProvider provider(c.folders);
        ui::Toolkit::setSkinProvider(&provider);
        EXPECT_EQ(toUtf8(bestResolutionsText()), c.text) << c.folders.size() << " folders";
    }
    // Also takes the place of the loop's last provider, which no longer exists at this point.
    ui::Toolkit::setSkinProvider(nullptr);
    EXPECT_EQ(toUtf8(bestResolutionsText()), "") << "without a skin package";
    // Later tests and the base tear-down find the provider that was there at the start.
    ui::Toolkit::setSkinProvider(installed);
}

TEST_F(AboutDlgTest, EveryActivationGivesTheValuesTheSkinsTextColour) {
    AboutDlg& dialog = open(std::nullopt);
    const graphics::Color text = graphics::SkinServices::current()->colour(AboutDlg::kValueColour);
    ASSERT_EQ(dialog.valueLabels().size(), 3u);
    ui::TextColors other;
    // Flips red, green and blue and keeps the alpha, so the result differs from the skin's colour
    // whatever that is: 0xFF000000 becomes 0xFFFFFFFF.
    other.text = text ^ 0x00FFFFFFu;
    for (ui::TextLabel* label : dialog.valueLabels()) label->setColors(other);
    dialog.resume();
    for (ui::TextLabel* label : dialog.valueLabels()) EXPECT_EQ(label->colour(), text);
    // Spoils the colours again, as otherwise the check after show would pass on what resume had
    // done.
    for (ui::TextLabel* label : dialog.valueLabels()) label->setColors(other);
    dialog.show();
    for (ui::TextLabel* label : dialog.valueLabels()) EXPECT_EQ(label->colour(), text) << "show activates";
}

// These texts need no dialog and no skin, so this is a plain test without the fixture.
TEST(AboutTexts, VersionLineHeadingAndDescription) {
    os::String line;
    formatVersionLine(line);
    EXPECT_EQ(toUtf8(line), "1.0.0 for auto navigators");
    os::String heading;
    // The ampersand shows that the text is put in unescaped.
    formatHeading5(heading, os::String(u"a & b"));
    EXPECT_EQ(toUtf8(heading), "<H5>a & b</H5>");
    os::String description;
    formatProductDescription(description);
    const std::string text = toUtf8(description);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the sentence.
    EXPECT_EQ(text.rfind("Orvalis Navigator is a navigation software aimed at efficient search", 0), 0u);
    // Includes the opening tag of the first heading, so exactly three breaks must stand between
    // the description and the heading.
    const std::size_t breaks = text.find("on your way.<br/><br/><br/><H5>");
    ASSERT_NE(breaks, std::string::npos) << text;
    EXPECT_EQ(text.find("\\\""), std::string::npos) << "the quotes around the jams function are plain";
    EXPECT_NE(text.find("\"Orvalis.Jams\""), std::string::npos);
    // Two headings after the breaks and nothing after them.
    const std::string tail = text.substr(breaks + std::string("on your way.<br/><br/><br/>").size());
    // Where the first heading ends and the second begins. The tail starts with the four characters
    // of "<H5>", so an empty address would put this at 4, and anything above 4 means there is
    // text.
    const std::size_t second = tail.find("</H5><H5>");
    ASSERT_NE(second, std::string::npos) << tail;
    EXPECT_GT(second, 4u) << "the maker's address is not empty";
    EXPECT_EQ(tail.substr(tail.size() - 5), "</H5>");
    // With an empty notice, exactly the 14 characters of the three tags would remain from there
    // on; more means the notice has text.
    EXPECT_GT(tail.size() - second, std::string("</H5><H5></H5>").size()) << "the notice is not empty";
}

TEST_F(AboutDlgTest, TheDialogInTheDefaultSkin) {
    const graphics::Color blank = 0xFF00FF00u;
    // The plain dialog has to come first: once switched on, the developer rows stay on until
    // TearDown.
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer" : "user");
        if (developer) switchDeveloperRowsOn();
        AboutDlg& dialog = open(os::DateTime::fromFields(2026, 3, 5, 10, 0, 0, 0, true));
        graphics::Painter screen(graphics::Argb32, kAboutWidth, kAboutHeight);
        // Filled with the marker colour before painting, so that the count below can tell drawn
        // pixels from untouched ones.
        screen.fillRect(graphics::Rect(0, 0, kAboutWidth, kAboutHeight), blank);
        dialog.paint(screen);
        const char* name = developer ? "about_dialog_developer" : "about_dialog";
        graphics::testing::saveForLooking(screen, name);
        // Box filtered, as the whole screens are: a row moved or a value
        // gone shows; a pixel of a glyph's edge does not.
        EXPECT_EQ(graphics::testing::compareScreenWithGolden(screen, __FILE__, name, 6, 0), "");
        ASSERT_EQ(dialog.valueLabels().size(), developer ? 5u : 3u);
        // Starts below zero so that a first row at the very top, y 0, still counts as lower than
        // the one before.
        std::int32_t lastTop = -1;
        // Checks the three rows both forms share; the developer rows are covered by the count
        // above and the picture.
        for (std::uint32_t i = 0; i < 3; ++i) {
            ui::TextLabel* label = dialog.valueLabels()[i];
            SCOPED_TRACE(toUtf8(label->text()));
            ASSERT_GT(label->width(), 0);
            ASSERT_GT(label->height(), 0);
            EXPECT_GT(label->y(), lastTop) << "the rows go down the page in order";
            lastTop = label->y();
            // The shared rows must end within the screen, so they can be read without scrolling.
            EXPECT_LE(label->bounds().y1, kAboutHeight);
            EXPECT_GT(pixelsOtherThan(screen, label->bounds(), blank), 0) << "the value is drawn";
        }
    }
}

}  // namespace
}  // namespace screens
