/*
 * Builds the sound settings as a block of rows that either stands alone on its page or sits inside
 * another. Each row reads and writes through a binding: plain flags go straight to their setting,
 * while volume and stream pass through the voice services for scaling or a default. The block
 * decides at construction which rows the device warrants, and later refreshes only bring the mute
 * box and the slider's visibility up to date. The services are held by reference in the bindings,
 * so they must outlive the page.
 */
#include "screens/voice/SoundPage.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "screens/mapscreen/services/DeviceModules.h"
#include "screens/voice/VoiceScreenServices.h"
#include "settings/Settings.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace {

settings::Settings& soundSettings() { return settings::Settings::instance(); }

}  // namespace

// --- Bindings ---------------------------------------------------------------------------------

std::int32_t VolumeBinding::get() {
    // Adding 0.5 rounds to the nearest step, which makes up for the truncation in set(): step 25
    // is stored as 32767, which scales back to 24.9996 and would read as 24 without it.
    const std::uint16_t volume = services_.volume();
    return static_cast<std::int32_t>(volume * (static_cast<double>(kSteps) / 65535.0) + 0.5);
}

void VolumeBinding::set(std::int32_t value) {
    // Expects 0 to kSteps. The product is at most 50 * 65535 = 3276750, well within 32 bits, and
    // step 50 gives exactly 65535, the most the 16-bit volume holds.
    services_.setVolume(static_cast<std::uint16_t>(value * 65535 / kSteps));
}

void VolumeBinding::addListener(os::SettingListener* listener) {
    // The value itself goes through services_, but changes are heard through this setting;
    // removeListener() must name the same one.
    os::IntSetting& setting = soundSettings().LastSoundVolume;
    setting.registry()->addListener(listener, setting);
}

void VolumeBinding::removeListener(os::SettingListener* listener) {
    os::IntSetting& setting = soundSettings().LastSoundVolume;
    setting.registry()->removeListener(listener, setting);
}

std::int32_t SoundStreamBinding::get() {
    // set() stores the value as unsigned, so the cast back to a signed number is what makes the
    // comparison with -1 work. The default is only returned, not stored, so the setting stays at
    // -1 until a stream is chosen.
    const auto stored = static_cast<std::int32_t>(soundSettings().SoundStream.get());
    return stored == -1 ? services_.defaultSoundStream() : stored;
}

void SoundStreamBinding::set(std::int32_t value) {
    soundSettings().SoundStream.set(static_cast<std::uint32_t>(value));
}

void SoundStreamBinding::addListener(os::SettingListener* listener) {
    os::IntSetting& setting = soundSettings().SoundStream;
    setting.registry()->addListener(listener, setting);
}

void SoundStreamBinding::removeListener(os::SettingListener* listener) {
    os::IntSetting& setting = soundSettings().SoundStream;
    setting.registry()->removeListener(listener, setting);
}

// --- Rows -------------------------------------------------------------------------------------

SoundOptionsRow::SoundOptionsRow() : OptionRow(nullptr, os::String(), false) {
    // Options and bindings are added in pairs, in the order of kMuteOption and kKeepVolumeOption.
    // The stored values aren't loaded here; AudioBlock does that.
    settings::Settings& s = soundSettings();
    addOption(os::tr(u"Turn off sound"), 0, 0);
    addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.SoundMute));
    addOption(os::tr(u"Keep volume"), 1, 0);
    addBinding(new ui::ValueSettingBinding<os::BoolSetting>(s.SoundDontChange));
}

VolumeRow::VolumeRow(ui::Widget* parent)
    : SliderRow(parent, 0, VolumeBinding::kSteps, os::tr(u"Quieter"), os::tr(u"Louder"), false) {}

AudioOutputRow::AudioOutputRow() : ChoiceRow(nullptr, {u"Audio Output", nullptr}, false) {
    DeviceModules& modules = DeviceModules::current();
    // The second argument is the stored value, not the place: with Bluetooth but no FM
    // transmitter, the second choice still stores 2.
    addChoice(os::tr(u"Speaker"), 0);
    if (modules.hasFmTransmitter()) addChoice(os::tr(u"FM Transmitter"), 1);
    if (modules.hasBluetooth()) addChoice(os::tr(u"Bluetooth"), 2);
    wrapAndBind(new ui::ValueSettingBinding<os::IntSetting>(soundSettings().AudioOutput));
}

SoundStreamRow::SoundStreamRow(VoiceScreenServices& services)
    : ChoiceRow(nullptr, {u"Sound stream", nullptr}, false) {
    const std::int32_t count = services.soundStreamCount();
    for (std::int32_t i = 0; i < count; ++i) {
        SoundStreamInfo stream;
        // A stream the services can't describe is left out, so the row can have fewer choices than
        // count. The setting holds the stream's id, not its index.
        if (services.soundStream(i, stream)) addChoiceWithDetail(stream.name, stream.detail, stream.id);
    }
    wrapAndBind(new SoundStreamBinding(services));
}

// --- The block --------------------------------------------------------------------------------

AudioBlock::AudioBlock(ui::Widget* parent, VoiceScreenServices& services) : SettingsBlock(parent, 0, 0) {
    auto* inner = new ui::GridLayout(nullptr, 0, 0, kFillWidth);

    options_ = new SoundOptionsRow();
    // Has to come before refresh(), which reads the keep-volume box to decide whether the slider
    // shows.
    options_->loadValues();
    inner->addWidget(options_, 0, 0);

    volume_ = new VolumeRow(inner);
    // The slider starts from the device's volume unless the user keeps the
    // program's own.
    services.syncVolume();
    volume_->bindSettings(new VolumeBinding(services), nullptr);
    volume_->refreshCaption();
    volume_->setFlags(kFillWidth);
    inner->addWidget(volume_, 0, 1);

    addWidget(ui::makeSectionFrame(nullptr, inner), 0, 0, 2);

    // Built even if it turns out not to be needed, since its constructor is what finds out how
    // many outputs there are.
    auto* output = new AudioOutputRow();
    if (output->choiceCount() > 1) {
        output_ = output;
        addWidget(ui::makeSectionFrame(nullptr, output->outer()), 0, 1, 2);
    }

    if (services.soundStreamCount() > 1) {
        // Joins the options and the slider in the first frame, below them, so it stands above the
        // audio output although it is added later.
        stream_ = new SoundStreamRow(services);
        inner->addWidget(stream_->outer(), 0, 2);
    }

    // Settles whether the slider is hidden before the layout is worked out.
    refresh();
    relayoutUp();

    settings::Settings& s = soundSettings();
    listenTo(s.SoundDontChange);
    listenTo(s.AudioOutput);
    // With the speaker as the only choice the row was never placed in a frame, so no parent owns
    // it and it is freed here.
    if (output_ == nullptr) delete output->outer();
}

void AudioBlock::refresh() {
    // The mute box is touched only when it differs from the setting. The slider follows the
    // keep-volume box as shown, not the stored flag.
    const bool muted = soundSettings().SoundMute.get();
    if (options_->isChecked(SoundOptionsRow::kMuteOption) != muted)
        options_->setChecked(SoundOptionsRow::kMuteOption, muted);
    volume_->setHidden(options_->isChecked(SoundOptionsRow::kKeepVolumeOption));
}

std::int32_t AudioBlock::orderFocus(ui::Widget& root, std::int32_t position) {
    // Follows the screen from top to bottom, stream before output. Rows the device doesn't have
    // are passed as null, and each call's result is the next row's starting position.
    for (ui::Widget* row : {static_cast<ui::Widget*>(options_), static_cast<ui::Widget*>(volume_),
                            stream_ ? static_cast<ui::Widget*>(stream_) : nullptr,
                            output_ ? static_cast<ui::Widget*>(output_) : nullptr})
        position = ui::orderRowFocus(root, row, position);
    return position;
}

// --- The page ---------------------------------------------------------------------------------

SoundPageDlg::SoundPageDlg(VoiceScreenServices& services) : SettingsPageDlg({u"Sound", nullptr}) {
    block_ = new AudioBlock(contentWidget(), services);
    scrollView()->setContent(block_);
    // The rows take the focus places from 0, and the page's buttons continue from the position the
    // block returns.
    addButtonsToFocusOrder(block_->orderFocus(*root(), 0));
}

void openSoundPage(VoiceScreenServices& services) { ui::runSettingsPage<SoundPageDlg>(services); }

}  // namespace screens
