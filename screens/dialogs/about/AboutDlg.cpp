/*
 * Builds the About dialog as a scrolling list of captioned rows and composes the texts it shows.
 * The rows and their values are fixed while the dialog is constructed; afterwards only their
 * colour changes. For that, addRow keeps a pointer to each value label, and every activation,
 * through show or resume, sets the skin's current text colour on all of them. The text functions
 * do not need a dialog and can be called on their own.
 */
#include "screens/dialogs/about/AboutDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "app/modules/DevCommandModule.h"
#include "base/system/VersionInfo.h"
#include "base/text/Translate.h"
#include "graphics/display/Screen.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "ui/controls/LabeledRow.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace {

constexpr const char16_t* kAboutCaptionContext = u"About dialog information field caption";
// The row arguments of every information row: captioned, framed, in the
// settings heading font.
constexpr bool kAboutRowHasCaption = true;
constexpr std::uint8_t kAboutRowStyle = 1;
// The values fill the row's width, their text at its top left.
constexpr std::int32_t kAboutValueFlags = 37;

// Where the program comes from, at the foot of its description.
constexpr const char16_t* kAboutMakerAddress = u"https://orvalis.invalid";
constexpr const char16_t* kAboutRightsNotice = u"Copyright (C) The Orvalis developers. All rights reserved.";

// The height of one line, measured on a "W" in the value font; 0 when there is no skin or the skin
// lacks the font.
std::int32_t aboutValueLineHeight() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return 0;
    graphics::Font* font = skin->font(AboutDlg::kValueFont);
    return font != nullptr ? font->measureRun(u"W", 1).height : 0;
}

os::String aboutCaption(const char16_t* text) { return os::tr(text, kAboutCaptionContext); }

}  // namespace

// --- Texts ---------------------------------------------------------------------------------------

void formatVersionLine(os::String& out) {
    // Both the pattern and its last part are translated, giving for example "1.0.0 for auto
    // navigators".
    out = os::String::format(os::tr(u"%ls for %ls").c_str(), os::VersionInfo::instance().versionText(),
                             os::tr(u"auto navigators"));
}

void formatHeading5(os::String& out, const os::String& text) {
    // The text goes in as it is, without escaping: "a & b" becomes "<H5>a & b</H5>", and markup
    // inside it would stay markup.
    out = os::String::format(u"<H5>%ls</H5>", text);
}

void formatProductDescription(os::String& out) {
    out = os::tr(
        u"Orvalis Navigator is a navigation software aimed at efficient search of the shortest route on a "
        u"map. Voice hints will allow you to navigate the route, not paying attention to the display, and "
        u"\"Orvalis.Jams\" function will help you to overcome any formed traffic jam on your way.");
    out.append(os::String(u"<br/><br/><br/>"));
    os::String heading;
    formatHeading5(heading, os::String(kAboutMakerAddress));
    out.append(heading);
    // Overwrites the heading made before, which is why that one had to be appended first.
    formatHeading5(heading, os::tr(kAboutRightsNotice));
    out.append(heading);
}

os::String speedcamDateText(const std::optional<os::DateTime>& date) {
    // A missing date and a cleared one look the same to the user. A valid one keeps two digits for
    // the day, as in "05 March 2026".
    if (!date || !date->isValid()) return os::String(u"-");
    return date->format(u"%d %B %Y");
}

os::String bestResolutionsText() {
    os::String text;
    const graphics::SkinProvider* skin = ui::Toolkit::skinProvider();
    os::Vector<graphics::ScreenTriple> folders;
    if (skin == nullptr || !skin->resolutions(folders)) return text;
    // Takes the first folders in the provider's order: of seven, five are listed and the last two
    // dropped.
    const std::uint32_t count = std::min<std::uint32_t>(folders.size(), AboutDlg::kMaxResolutions);
    for (std::uint32_t i = 0; i < count; ++i)
        text.append(os::String::format(u"%dx%dx%d\n", folders[i].width, folders[i].height, folders[i].depth));
    return text;
}

// --- AboutDlg ------------------------------------------------------------------------------------

AboutDlg::AboutDlg(std::optional<os::DateTime> speedcamDate)
    : OkCancelDlg(os::TrText{u"About", nullptr}, true, false, true) {
    ui::Widget* body = contentWidget();
    body->setFlags(ui::Widget::kFillBoth);
    auto* frame = new ui::GridLayout(body, 0, 0, ui::Widget::kFillBoth);
    // Created without a parent and placed by the grid's addWidget below; the rows then go into the
    // scroll content, not into the dialog body.
    scroll_ = new ui::ScrollView(nullptr, false, false);
    scroll_->setFlags(ui::Widget::kFillBoth);
    frame->addWidget(scroll_, 0, 0);
    auto* content = new ui::ScrollContent(scroll_, true);

    addRow(content, aboutCaption(u"Product"), os::tr(u"Orvalis Navigator"));
    os::String version;
    formatVersionLine(version);
    addRow(content, os::tr(u"Version"), version);
    addRow(content, aboutCaption(u"Speedcams"), speedcamDateText(speedcamDate));
    // Read once, during construction, so switching the flag while a dialog is open adds no rows to
    // it.
    if (app::DevCommandFlags::showBestResolutions()) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t dpi = 0;
        graphics::ScreenInfo::screenSize(width, height, &dpi);
        addRow(content, aboutCaption(u"Screen"), os::String::format(u"%dx%d @ %d DPI", width, height, dpi));
        addRow(content, os::String(u"Best resolutions"), bestResolutionsText());
    }
}

AboutDlg::~AboutDlg() = default;

// The label is created without a parent, configured and laid out, and only then handed to its row.
// The order of the calls is the order of the rows on screen and in valueLabels_.
void AboutDlg::addRow(ui::Widget* content, const os::String& caption, const os::String& value) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // Opaque black stands in when no skin is loaded.
    const graphics::Color colour = skin ? skin->colour(kValueColour) : 0xFF000000u;
    auto* label = new ui::TextLabel(nullptr, value, aboutValueLineHeight(), ui::Widget::kAlignLeft,
                                    kValueFont, colour, false);
    label->setFlags(kAboutValueFlags);
    // Set before layout, so that layout already works with the automatic height.
    label->autoHeight = 1;
    label->layout();
    new ui::LabeledRow(content, caption, label, kAboutRowHasCaption, kAboutRowStyle, kCaptionFont);
    valueLabels_.pushBack(label);
}

void AboutDlg::show(std::optional<os::DateTime> speedcamDate) {
    AboutDlg dialog(speedcamDate);
    // The dialog lives on the stack for exactly as long as runModal lasts. Without an application
    // nothing is shown and it is simply destroyed.
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
}

// Showing counts as an activation, so the values get their colour here too.
void AboutDlg::show() { resume(); }

void AboutDlg::resume() {
    OkCancelDlg::resume();
    ui::TextColors colours;
    colours.text = ui::skinColour(kValueColour);
    // The constructor's colour may belong to the other day or night style by now, so each label is
    // given the one just read.
    for (ui::TextLabel* label : valueLabels_) label->setColors(colours);
}

}  // namespace screens
