#include "screens/friends/account/FriendsSettingsDlg.h"

#include <span>

#include "app/base/ApplicationBase.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Functor.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/account/FriendsSwitchRow.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/mapscreen/mapcontrol/SelectMapPosition.h"
#include "services/account/AccountSession.h"
#include "settings/Settings.h"
#include "settings/SettingsExceptions.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

namespace {

namespace img = graphics::img;

// The skin font of the settings pages' buttons.
constexpr std::int32_t kButtonFont = 10;

settings::Settings& friendsSettings() { return settings::Settings::instance(); }

// The stored value of each option of "Offline users on map", top first:
// "Hide all", "Hide irrelevant", "Show all".  Any other value shows "Show all".
constexpr std::int32_t kOfflineValues[] = {1, 2, 0};
constexpr std::int32_t kOfflineUnknownIndex = 2;

// The stored value of each option of "For new friends/groups", top first:
// exact location, rough location, not shared, defined individually.  Any
// other value shows the exact location.
constexpr std::int32_t kPrivacyValues[] = {1, 3, 0, 2};
constexpr std::int32_t kPrivacyUnknownIndex = 0;

// The options of "Your position in Orvalis.Friends".
constexpr std::int32_t kGpsOption = 0;
constexpr std::int32_t kManualOption = 1;

// The option index of an enumeration whose options stand for stored values
// that are not their indexes.
class OptionValuesBinding final : public ui::SettingBinding {
public:
    OptionValuesBinding(os::EnumSetting& setting, std::span<const std::int32_t> values,
                        std::int32_t unknownIndex)
        : setting_(setting), values_(values), unknownIndex_(unknownIndex) {}

    std::int32_t get() override {
        const std::int32_t stored = setting_.get();
        for (std::size_t i = 0; i < values_.size(); ++i)
            if (values_[i] == stored) return static_cast<std::int32_t>(i);
        return unknownIndex_;
    }
    void set(std::int32_t index) override {
        if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return;
        setting_.set(values_[static_cast<std::size_t>(index)]);
    }
    void addListener(os::SettingListener* listener) override {
        setting_.registry()->addListener(listener, setting_);
    }
    void removeListener(os::SettingListener* listener) override {
        setting_.registry()->removeListener(listener, setting_);
    }

private:
    os::EnumSetting& setting_;
    std::span<const std::int32_t> values_;
    std::int32_t unknownIndex_;
};

// The track bar's position over the interval in seconds; the service hears
// of each new interval once it is stored.
class IntervalBinding final : public ui::SettingBinding {
public:
    explicit IntervalBinding(services::FriendsService& service) : service_(service) {}

    std::int32_t get() override { return UpdateIntervalRow::positionOf(setting().get()); }
    void set(std::int32_t position) override {
        const std::int32_t seconds = UpdateIntervalRow::secondsAt(position);
        setting().set(static_cast<std::uint32_t>(seconds));
        service_.setExchangeInterval(seconds);
    }
    void addListener(os::SettingListener* listener) override {
        setting().registry()->addListener(listener, setting());
    }
    void removeListener(os::SettingListener* listener) override {
        setting().registry()->removeListener(listener, setting());
    }

private:
    static os::IntSetting& setting() { return friendsSettings().PositionsExchangeFrequency; }

    services::FriendsService& service_;
};

// GPS (0) or the point of the user's choice (1).  The point is asked for
// before the switch to it is stored, and a switch without a point is refused.
class PositionSourceBinding final : public ui::SettingBinding {
public:
    explicit PositionSourceBinding(FriendsSettingsDlg& page) : page_(page) {}

    std::int32_t get() override { return setting().get() ? kManualOption : kGpsOption; }
    void set(std::int32_t value) override {
        const bool manual = value != kGpsOption;
        if (manual) {
            os::Point point;
            if (!page_.pickFakePosition(point, false))
                throw settings::SetSettingException(u"UseFakePosition");
        }
        setting().set(manual);
    }
    void addListener(os::SettingListener* listener) override {
        setting().registry()->addListener(listener, setting());
    }
    void removeListener(os::SettingListener* listener) override {
        setting().registry()->removeListener(listener, setting());
    }

private:
    static os::BoolSetting& setting() { return friendsSettings().FriendsUseFakePosition; }

    FriendsSettingsDlg& page_;
};

ui::ImageButton* pageButton(ui::Widget* column, const char16_t* caption) {
    auto* button = new ui::ImageButton(column, os::tr(caption), img::kSmDialogButton, &img::kSmDialogButtonP,
                                       &img::kSmDialogButtonD, kButtonFont);
    button->setFlags(ui::Widget::kFillWidth);
    return button;
}

ui::OptionItem* optionItem(const char16_t* caption, std::initializer_list<const char16_t*> options) {
    auto* item = new ui::OptionItem(nullptr, os::tr(caption), true);
    std::int32_t index = 0;
    for (const char16_t* option : options) item->addOption(os::tr(option), index++, 0);
    return item;
}

// The track bar's end texts: the plural forms for one unit, with the count.
os::String oneUnitText(const char16_t* singular, const char16_t* plural) {
    return os::String::format(os::trPlural(singular, plural, 1, u"Nominative").c_str(), 1);
}

// The page opens after the tap that asked for it has been handled, not in
// the middle of its event.
class OpenFriendsPage final : public os::Functor {
public:
    explicit OpenFriendsPage(std::function<void()> open) : open_(std::move(open)) {}
    void invoke(std::int32_t, std::intptr_t) override {
        if (open_) open_();
    }

private:
    std::function<void()> open_;
};

class FriendsSettingsButton final : public ui::OverlayButton {
public:
    FriendsSettingsButton(ui::Widget* parent, std::function<void()> open)
        : OverlayButton(parent, os::tr(u"Orvalis.Friends Settings"), img::kSmDialogButton,
                        &img::kSmDialogButtonP, img::kPmFriendsSettings, &img::kPmFriendsSettingsP,
                        kButtonFont),
          open_(std::move(open)) {
        setFlags(kFillWidth);
    }

    void onClick(ui::UIEvent& event) override {
        OverlayButton::onClick(event);
        if (isDisabled()) return;
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->postToHandler(new OpenFriendsPage(open_));
    }

private:
    std::function<void()> open_;
};

// The stored coordinates hold twice the map's.
std::int32_t storedCoordinate(std::int32_t coordinate) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(coordinate) << 1);
}

std::int32_t mapCoordinate(std::int32_t stored) { return stored >> 1; }

}  // namespace

// --- The interval row -------------------------------------------------------------------------

std::int32_t UpdateIntervalRow::positionOf(std::int64_t seconds) {
    for (std::int32_t i = 0; i < kStepCount; ++i)
        if (kSteps[i] == seconds) return i;
    return kUnknownPosition;
}

std::int32_t UpdateIntervalRow::secondsAt(std::int32_t position) {
    if (position < 0 || position >= kStepCount) return kFallbackSeconds;
    return kSteps[position];
}

UpdateIntervalRow::UpdateIntervalRow(services::FriendsService& service)
    : SliderRow(nullptr, 0, kStepCount - 1, oneUnitText(u"One second", u"%d seconds"),
                oneUnitText(u"One minute", u"%d minutes"), false) {
    bindSettings(new IntervalBinding(service), nullptr);
    setFlags(kFillWidth);
}

os::String UpdateIntervalRow::valueText(std::int32_t lowValue, std::int32_t) {
    return os::String::format(os::tr(u"Update position (%u sec)").c_str(),
                              static_cast<std::uint32_t>(secondsAt(lowValue)));
}

// --- The page ---------------------------------------------------------------------------------

FriendsSettingsDlg::FriendsSettingsDlg(FriendsUi& friends, services::AccountSession& account,
                                       MapPositionPicker picker)
    : SettingsPageDlg({u"Orvalis.Friends", nullptr}),
      friends_(friends),
      friendsService_(friends.service()),
      account_(account),
      picker_(std::move(picker)) {
    settings::Settings& s = friendsSettings();
    ui::Widget* column = content();

    service_ = createFriendsSwitchRow(nullptr);
    addRow(service_);
    profile_ = pageButton(column, u"Profile");
    devices_ = pageButton(column, u"Devices");
    forget_ = pageButton(column, u"Forget password");

    hideOwn_ = new ui::SwitchRow(nullptr, os::tr(u"Hide own devices on map"));
    hideOwn_->bindSetting(new ui::ValueSettingBinding<os::BoolSetting>(s.FriendsHideOwnDevices));
    addRow(hideOwn_);

    offline_ = optionItem(u"Offline users on map", {u"Hide all", u"Hide irrelevant", u"Show all"});
    offline_->wrapAndBind(
        new OptionValuesBinding(s.FriendsHideOffline, kOfflineValues, kOfflineUnknownIndex));
    addRow(offline_);

    intervalBlock_ = new ui::SettingsBlock(nullptr, 0, 0);
    interval_ = new UpdateIntervalRow(friendsService_);
    intervalBlock_->addWidget(interval_, 0, 0);
    privacy_ = optionItem(u"For new friends/groups",
                          {u"Share exact device location", u"Share rough device location",
                           u"Do not share device location", u"Define privacy individually"});
    privacy_->wrapAndBind(
        new OptionValuesBinding(s.FriendsNewFriendsPrivacy, kPrivacyValues, kPrivacyUnknownIndex));
    intervalBlock_->addWidget(privacy_, 0, 1);
    addRow(intervalBlock_);

    positionBlock_ = new ui::SettingsBlock(nullptr, 0, 0);
    positionSource_ =
        optionItem(u"Your position in Orvalis.Friends", {u"Use GPS data", u"Specify position manually"});
    positionSource_->wrapAndBind(new PositionSourceBinding(*this));
    positionBlock_->addWidget(positionSource_, 0, 0);
    addRow(positionBlock_);

    position_ = pageButton(column, u"Specify current position");

    orderFocus();

    updateState(friendsService_.state());
    friendsService_.addListener(this);
    os::BoolSetting& manual = s.FriendsUseFakePosition;
    manual.registry()->addListener(this, manual);
    updatePositionButton();
}

FriendsSettingsDlg::~FriendsSettingsDlg() {
    friendsService_.removeListener(this);
    os::BoolSetting& manual = friendsSettings().FriendsUseFakePosition;
    manual.registry()->removeListener(this, manual);
}

void FriendsSettingsDlg::run(FriendsUi& friends, services::AccountSession& account) {
    run(friends, account, &mapcontrol::selectMapPosition);
}

void FriendsSettingsDlg::run(FriendsUi& friends, services::AccountSession& account,
                             MapPositionPicker picker) {
    ui::runSettingsPage<FriendsSettingsDlg>(friends, account, std::move(picker));
}

bool FriendsSettingsDlg::pickFakePosition(os::Point& point, bool force) {
    settings::Settings& s = friendsSettings();
    point =
        os::Point{mapCoordinate(s.FriendsFakePositionX.get()), mapCoordinate(s.FriendsFakePositionY.get())};
    // Either stored value non-zero makes a point: the doubled coordinate 1
    // is stored as 2, never as 0.
    if (!force && (s.FriendsFakePositionX.get() != 0 || s.FriendsFakePositionY.get() != 0)) return true;
    if (!picker_ || !picker_(point)) return false;
    ui::writeSetting([&] {
        s.FriendsFakePositionX.set(storedCoordinate(point.x));
        s.FriendsFakePositionY.set(storedCoordinate(point.y));
    });
    return true;
}

void FriendsSettingsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    SettingsPageDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr || widget->isDisabled()) return;
    if (widget == forget_) {
        forgetPassword();
    } else if (widget == profile_) {
        friends_.showOwnInfo();
    } else if (widget == devices_) {
        friends_.showOwnDevices();
    } else if (widget == position_) {
        os::Point point;
        pickFakePosition(point, true);
    }
}

void FriendsSettingsDlg::onStateChanged(std::int32_t state) { updateState(state); }

void FriendsSettingsDlg::settingsChanged(const os::List<os::Setting*>&) { updatePositionButton(); }

void FriendsSettingsDlg::updateState(std::int32_t state) {
    const bool authorized = state == services::FriendsService::kAuthorized;
    profile_->setDisabled(!authorized);
    devices_->setDisabled(!authorized);
    forget_->setDisabled(!account_.hasRememberedPassword());
    ui::DialogServices::requestUpdate();
}

void FriendsSettingsDlg::updatePositionButton() {
    position_->setDisabled(!friendsSettings().FriendsUseFakePosition.get());
    ui::DialogServices::requestUpdate();
}

void FriendsSettingsDlg::forgetPassword() {
    if (!ui::askAction(os::tr(u"You will need to enter password on next login."), os::tr(u"Forget password"),
                       os::tr(u"Cancel"), 0))
        return;
    account_.forget();
    forget_->setDisabled(true);
    ui::DialogServices::requestUpdate();
}

ui::ImageButton* makeFriendsSettingsButton(ui::Widget& column, std::function<void()> open) {
    return new FriendsSettingsButton(&column, std::move(open));
}

}  // namespace screens
