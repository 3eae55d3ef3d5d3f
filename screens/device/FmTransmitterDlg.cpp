/*
 * Builds the page, keeps its setting and slider in step, and holds the transmitter on while the
 * page is open. The slider is bound to FMFrequency and reports its moves to sliderMoved(); plus
 * and minus arrive in onWidgetCommand() and go through step(), which writes the setting first and
 * then moves the slider. Both ways end in refreshText(), which takes its text from the slider.
 * create() stops the transmitter from following the audio, and killTimers() or else the destructor
 * restores that, with following_ telling whether it is still to be done.
 */
#include "screens/device/FmTransmitterDlg.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kValueFont = 76;  // "SettingsHeading2Font"
constexpr std::int32_t kRangeFont = 12;  // "TrackBarRangeFont"
constexpr std::int32_t kHintFont = 4;
constexpr std::int32_t kHintStyle = 33;
constexpr std::int32_t kTextHeight = 36;
constexpr graphics::Color kOpaqueBlack = 0xFF000000u;

// Without a current skin the text is opaque black; the reference is held while the colour is read.
graphics::Color skinColour(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->colour(index) : kOpaqueBlack;
}

// The slider's end as the transmitter counts: the float product of 1/step
// and the frequency, truncated.
std::int32_t stepsOf(float frequency, float step) {
    // For a step of 0.05 the inverse is 20, so 87.5 MHz gives 1750 and 108 MHz gives 2160. The
    // step must not be zero. Dividing directly rounds differently and could truncate to a
    // neighbouring count.
    const float inverse = 1.0f / step;
    return static_cast<std::int32_t>(inverse * frequency);
}

// A translation must keep exactly one conversion for a double. The string from tr() lives until
// format() has returned.
os::String megahertz(double value) { return os::String::format(os::tr(u"%.2f MHz").c_str(), value); }

ui::TextLabel* textLabel(std::int32_t font, graphics::Color colour, std::int32_t flags) {
    return new ui::TextLabel(nullptr, os::String(), kTextHeight, flags, font, colour, true);
}

}  // namespace

// --- FmFrequencySlider ---------------------------------------------------------------------

FmFrequencySlider::FmFrequencySlider(const device::FmRange& range)
    : SettingTrackBar(nullptr, stepsOf(range.minimum, range.step), stepsOf(range.maximum, range.step), false),
      step_(range.step) {
    setFlags(kFillWidth);
    // Setting and slider both count whole steps, so the binding converts nothing: 1762 in
    // FMFrequency is slider value 1762.
    bindSettings(new ui::ValueSettingBinding<os::IntSetting>(settings::Settings::instance().FMFrequency),
                 nullptr);
}

os::String FmFrequencySlider::valueText() const {
    // 1762 steps of 0.05 give 88.10 MHz. The product is taken in double, so the float step's tiny
    // error does not reach the two decimals shown.
    return os::String::format(os::tr(u"FM Frequency (%.2f MHz)").c_str(),
                              static_cast<double>(lowValue()) * static_cast<double>(step_));
}

// --- FmTransmitterDlg ----------------------------------------------------------------------

FmTransmitterDlg::FmTransmitterDlg(device::FmTransmitter& transmitter)
    : OkCancelDlg(os::TrText{u"FM Transmitter", nullptr}, true, false, true), transmitter_(transmitter) {
    const device::FmRange range = transmitter_.range();
    const std::int32_t spacing = 2 * ui::skinLogPixel();

    // A scrolling body, as on a screen too small for the row.
    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* frame = new ui::GridLayout(content, 0, 0, ui::Widget::kFillBoth);
    auto* scroll = new ui::ScrollView(nullptr, false, false);
    scroll->setFlags(ui::Widget::kFillBoth);
    frame->addWidget(scroll, 0, 0);
    auto* body = new ui::GridLayout(nullptr, 0, 0, ui::Widget::kFillWidth);

    slider_ = new FmFrequencySlider(range);
    // The skin's own step pictures of the sliders.
    minus_ = new ui::ClickableImage(nullptr, img::kDsTrackLeft, &img::kDsTrackLeftP);
    plus_ = new ui::ClickableImage(nullptr, img::kDsTrackRight, &img::kDsTrackRightP);
    const graphics::Color text = kOpaqueBlack;
    value_ = textLabel(kValueFont, text, ui::Widget::kFillWidth);
    low_ = textLabel(kRangeFont, text, ui::Widget::kFillWidth | ui::Widget::kAlignLeft);
    high_ = textLabel(kRangeFont, text, ui::Widget::kFillWidth | ui::Widget::kAlignRight);
    // The ends show the device's own limits, not the slider's truncated step counts.
    low_->setText(megahertz(static_cast<double>(range.minimum)));
    high_->setText(megahertz(static_cast<double>(range.maximum)));
    hint_ = new ui::TextLabel(nullptr, os::tr(u"The speaker is turned off when the FM is on."), kTextHeight,
                              ui::Widget::kFillWidth, kHintFont, skinColour(kHintStyle), false);

    // The slider with its value over it and its ends under it.
    auto* bar = new ui::GridLayout(nullptr, 0, 0, ui::Widget::kFillWidth);
    // The ends share the width (a grid gives spare room only to columns
    // that nothing sizes).
    bar->addWidget(value_, 0, 0, 3);
    bar->addWidget(slider_, 0, 1, 3);
    bar->addWidget(low_, 0, 2);
    bar->addWidget(high_, 2, 2);

    auto* grid = new ui::GridLayout(nullptr, spacing, spacing, ui::Widget::kFillWidth);
    grid->addWidget(minus_, 0, 0);
    grid->addWidget(bar, 1, 0);
    grid->addWidget(plus_, 2, 0);
    grid->addWidget(hint_, 0, 1, 2);
    ui::LabeledRow* row = ui::LabeledRow::LabeledRowWithImages(nullptr, os::String(), grid,
                                                               img::kNpGroupBoxAltBody, nullptr, kValueFont);
    body->addWidget(row, 0, 0);
    scroll->setContent(body);

    // Subscribed once the slider and value label exist, since the handler uses both. The first
    // text is set by hand because no move has happened yet.
    ui::TrackBar::addListener(subscriptions_, slider_->changedEvents(), &FmTransmitterDlg::sliderMoved);
    refreshText();
}

FmTransmitterDlg::~FmTransmitterDlg() {
    // Slider events are cut off before the base class takes the page apart, so none can reach a
    // half-destroyed page.
    subscriptions_.clear();
    // A page that went without its close still hands the transmitter back.
    if (!following_) transmitter_.setFollowAudio(true);
}

void FmTransmitterDlg::create() {
    OkCancelDlg::create();
    transmitter_.setFollowAudio(false);
    // following_ starts as true, so a page that was never created has nothing to hand back.
    following_ = false;
}

void FmTransmitterDlg::killTimers() {
    OkCancelDlg::killTimers();
    // A second call, or the destructor after this one, finds the transmitter already handed back
    // and leaves it alone.
    if (following_) return;
    transmitter_.setFollowAudio(true);
    following_ = true;
}

void FmTransmitterDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    // The base class sees the command first, so its own buttons keep working; only clicks on plus
    // and minus are handled here.
    OkCancelDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == plus_)
        step(1);
    else if (widget == minus_)
        step(-1);
}

// Neither end is checked here: the FM module replaces a frequency outside
// the device's range by the middle of the range when it applies it.
void FmTransmitterDlg::step(std::int32_t delta) {
    os::IntSetting& frequency = settings::Settings::instance().FMFrequency;
    // The setting is unsigned: -1 becomes 4294967295, and adding it wraps around, so 1762 turns
    // into 1761.
    const std::uint32_t value = frequency.get() + static_cast<std::uint32_t>(delta);
    // If the write does not succeed, the slider and text stay on the old value.
    if (!ui::writeSetting([&] { frequency.set(value); })) return;
    // Reads the setting back instead of using value, so the slider shows what was really stored.
    slider_->setValue(static_cast<std::int32_t>(frequency.get()), 0);
    refreshText();
}

void FmTransmitterDlg::sliderMoved(void* page, ui::TrackBarChanged&) {
    // The pointer is the one subscriptions_ was built with, this page itself, which makes the cast
    // valid.
    static_cast<FmTransmitterDlg*>(page)->refreshText();
}

void FmTransmitterDlg::refreshText() { value_->setText(slider_->valueText()); }

}  // namespace screens
