#include "screens/agreement/AgreementScreen.h"

#include <cstdint>
#include <memory>

#include "app/base/ApplicationBase.h"
#include "base/files/Path.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/text/TextLayout.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace {

namespace img = graphics::img;

constexpr os::TrText kAgreementCaption{u"License agreement", nullptr};
}  // namespace

// Measuring a long text wraps it from the start each time, and the label
// measures twice per layout (wrapped, then unwrapped when too wide) with the
// same text again at each layout.  The last two answers are kept.
class AgreementTextLayout : public graphics::TextLayoutBase {
public:
    // A skin change may put other fonts at the addresses of the old ones.
    void forget() {
        // A fresh Entry has a null font, which the address of a real font cannot equal, so both
        // slots miss until they are filled again.
        for (Entry& entry : entries_) entry = Entry();
    }
    void measureString(const os::String& text, graphics::Font& font, graphics::TextSize& size,
                       std::uint32_t flags) override {
        // size is read as well as written: its value on entry is part of the question, so the same
        // text asked with another incoming size must not get this answer.
        for (const Entry& entry : entries_) {
            if (entry.font == &font && entry.flags == flags && entry.in == size && entry.text.equals(text)) {
                size = entry.out;
                return;
            }
        }
        // The slots are filled in turn, 0, 1, 0 and so on, which lets the wrapped and the
        // unwrapped measurement of one text stay side by side. With a single slot the two would
        // keep pushing each other out.
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % 2;
        entry.text = text;
        entry.font = &font;
        entry.flags = flags;
        // Must be stored before the inner call, which overwrites size with the answer.
        entry.in = size;
        inner_.measureString(text, font, size, flags);
        entry.out = size;
    }
    void measure(const graphics::TextRange& text, graphics::Font& font, graphics::TextSize& size,
                 std::uint32_t flags) override {
        inner_.measure(text, font, size, flags);
    }
    void drawString(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& font,
                    graphics::Color textColour, graphics::Color shadowColour, graphics::Color outlineColour,
                    const os::String& text, std::uint32_t flags) override {
        inner_.drawString(pen, rect, font, textColour, shadowColour, outlineColour, text, flags);
    }
    void drawIn(graphics::TextPen& pen, const graphics::Rect& rect, graphics::Font& font,
                graphics::Color textColour, graphics::Color shadowColour, graphics::Color outlineColour,
                const graphics::TextRange& text, std::uint32_t flags) override {
        inner_.drawIn(pen, rect, font, textColour, shadowColour, outlineColour, text, flags);
    }

private:
    struct Entry {
        os::String text;
        // Compared by address and not dereferenced; null marks an unused entry.
        const graphics::Font* font = nullptr;
        std::uint32_t flags = 0;
        graphics::TextSize in;
        graphics::TextSize out;
    };

    graphics::TextLayoutBase inner_;
    Entry entries_[2];
    std::uint32_t next_ = 0;
};

// --- AgreementScreen ------------------------------------------------------------------------

AgreementScreen::AgreementScreen(const os::String& text)
    : ui::StdDlg(kAgreementCaption, true, true, false, false) {
    content_->setFlags(ui::Widget::kFillBoth);

    panel_ = new ui::ImageWidget(content_, img::kMbDownloadDetail, 0, 1);
    panel_->setFlags(ui::Widget::kFillBoth);
    scrollView_ = new ui::ScrollView(panel_, false, false);
    scrollView_->setFlags(ui::Widget::kFillBoth);
    auto* scrollContent = new ui::ScrollContent(scrollView_, true);

    const graphics::Picture& style = panel_->picture();
    textLayout_ = new AgreementTextLayout();
    // The picture's colours are text, outline and shadow at 0, 1 and 2, as onSkinChanged assigns
    // them; this call takes index 2 ahead of index 1.
    textLabel_ =
        ui::TextLabel::TextLabelWithStyle(scrollContent, text, style.colours[0], style.colours[2],
                                          style.colours[1], 0, ui::Widget::kAlignLeft | ui::Widget::kAlignTop,
                                          kTextFont, false, textLayout_);
    textLabel_->setFlags(ui::Widget::kFillWidth | ui::Widget::kAlignLeft | ui::Widget::kAlignTop);
    textLabel_->autoHeight = 1;

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackKind, os::String());
    rightButton_ = addRightButton(kPlainKind, os::tr(u"Accept"));
}

void AgreementScreen::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::BaseDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || !widget) return;
    if (widget == rightButton_) {
        accept();
    } else if (widget == leftButton_) {
        reject();
    }
}

void AgreementScreen::resume() {
    ui::BaseDlg::resume();
    panel_->setImage(img::kMbDownloadDetail);
}

void AgreementScreen::onSkinChanged() {
    // Cleared before anything below can lay out the label with sizes measured in the old fonts.
    textLayout_->forget();
    panel_->setImage(img::kMbDownloadDetail);
    // Read after setImage, so that the colours belong to the new picture.
    const graphics::Picture& style = panel_->picture();
    ui::TextColors colours;
    colours.text = style.colours[0];
    colours.outline = style.colours[1];
    colours.shadow = style.colours[2];
    textLabel_->setColors(colours);
    ui::StdDlg::onSkinChanged();
}

// --- CopyrightsScreen -----------------------------------------------------------------------

CopyrightsScreen::CopyrightsScreen(const os::String& text) : AgreementScreen(text) {
    // The base constructor made this button as Accept. Changing its kind keeps the same widget, so
    // the base class's click handling still recognises it.
    setButtonKind(rightButton(), kOkKind, os::String());
    setCaption(os::tr(u"Copyrights"));
}

void CopyrightsScreen::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    // The base handles the click first and calls accept() for this button; kCloseAll is written
    // afterwards and so stands whatever accept() leaves in result.
    AgreementScreen::onWidgetCommand(widget, command);
    if (command.id == ui::ClickableImage::kClickCommand && widget && widget == rightButton()) {
        result = app::Window::kCloseAll;
    }
}

// --- Running them ---------------------------------------------------------------------------

std::int32_t showAgreement() {
    const os::String text = ui::loadLanguageText(os::String(kAgreementFileBase));
    if (text.isEmpty()) return kAgreementMissing;
    AgreementScreen screen(text);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&screen);
    // Anything other than an explicit acceptance counts as declined, including a screen closed in
    // some other way.
    return screen.answer == kAgreementAccepted ? kAgreementAccepted : kAgreementDeclined;
}

namespace {

os::String copyrightsText() {
    os::String text = ui::loadLanguageText(os::String(kAgreementFileBase));
    // The agreement's file names the incomplete setup when it is missing;
    // one box is enough, so the notices come quietly when they are there.
    os::Path noticesPath;
    if (ui::languageTextFileProblem(os::String(kNoticesFileBase), noticesPath) != nullptr) return text;
    const os::String notices = ui::loadLanguageText(os::String(kNoticesFileBase));
    // One blank line between the two, whatever the agreement's file ends with.
    text = text.trimRight();
    // An empty agreement adds no blank line, so the notices start at the top. "Terms.\r\n\n" is
    // trimmed to "Terms." and then joined as "Terms.\n\nFont licence.".
    if (!text.isEmpty()) text.append(u"\n\n");
    text.append(notices);
    return text;
}

}  // namespace

void showCopyrights() {
    CopyrightsScreen screen(copyrightsText());
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&screen);
}

}  // namespace screens
