// The GPS settings page: the autodetect button, the GPS switch, the list of
// detected sources (the entries of GpsDetectedSources) bound to GpsSource,
// and the options of the chosen source.  Every control writes its setting at
// once; the page has no OK step.  Two screens embed it: its own dialog
// (GpsSettingsDlg) and the system settings page.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/settingsfile/Setting.h"
#include "gps/source/GpsSourceConfig.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/GridLayout.h"
#include "ui/settings/SettingControls.h"

namespace ui {
class ImageButton;
class LabeledRow;
class PaddingBox;
class SwitchRow;
}  // namespace ui

namespace screens {

class FileButton;
class GpsSettingsPage;
class SettingsPageRegistry;

// What the page needs of the program: the source hub, the GPS controller's
// switch and the autodetect dialog.
class GpsSettingsServices {
public:
    virtual ~GpsSettingsServices() = default;
    virtual gps::GpsSourceHub& sourceHub() = 0;
    // Whether the GPS connection is on.
    virtual bool isGpsOn() = 0;
    // The GPS controller's switch, as the GPS button uses it.
    virtual void toggleGps() = 0;
    // The autodetect dialog run interactively, the GPS connection held
    // (request kind 3) meanwhile; it stores what it found in the settings.
    virtual void runAutodetectInteractive() = 0;
    // Whether the serial receiver source finds the Bluetooth radio on.
    virtual bool isBluetoothOn() = 0;
};

// The detected sources as one exclusive choice; each option's value is its
// configuration's kind.
class GpsSourceList final : public ui::SettingRadioGroup {
public:
    explicit GpsSourceList(GpsSettingsPage& page);
    void handleEvent(ui::UIEvent& event) override;

private:
    GpsSettingsPage& page_;
};

class GpsSettingsPage final : public ui::GridLayout, private os::SettingListener {
public:
    // The play rates offered: 2^0 to 2^3 times faster.
    static constexpr std::int32_t kPlayRates = 4;

    GpsSettingsPage(ui::Widget* parent, GpsSettingsServices& services);
    ~GpsSettingsPage() override;

    // Rebuild the selection part (switch and source list) and, with it or
    // after a change of the list's selection, the options part.
    void buildSourceSelection();
    void buildSourceOptions();

    void handleEvent(ui::UIEvent& event) override;

    const gps::GpsSourceConfigList& configurations() const { return configs_; }
    // The configuration behind an option of the source list, null for none.
    const gps::GpsSourceConfig* configurationOfOption(std::int32_t option) const;

    ui::ImageButton* autodetectButton() const { return autodetect_; }
    ui::LabeledRow* sourceRow() const { return sourceRow_; }
    ui::PaddingBox* optionsBox() const { return optionsBox_; }
    ui::GridLayout* selectionGrid() const { return selectionGrid_; }
    ui::GridLayout* optionsGrid() const { return optionsGrid_; }
    ui::SwitchRow* gpsSwitch() const { return switch_; }
    GpsSourceList* sourceList() const { return sourceList_; }
    ui::SettingOptionList* checkList() const { return checkList_; }
    screens::FileButton* trackFileButton() const { return trackFile_; }
    screens::FileButton* logFileButton() const { return logFile_; }
    ui::SettingChoiceButton* playRateChoice() const { return playRate_; }
    ui::SettingChoiceButton* startChoice() const { return start_; }
    ui::SwitchRow* loopSwitch() const { return loop_; }

private:
    class SourceListBinding;
    class GpsSwitchBinding;

    void settingsChanged(const os::List<os::Setting*>& changed) override;
    void readDetectedSources();
    void runAutodetect();
    void chooseTrackFile();
    void addSerialOptions(std::int32_t kind);
    void addDemoTrackOptions();
    void addAndroidLogOptions();
    // The play rate and start choices from the row on.
    void addReplayRows(std::uint32_t row);
    void chooseLogFile();

    GpsSettingsServices& services_;
    ui::ImageButton* autodetect_ = nullptr;
    ui::LabeledRow* sourceRow_ = nullptr;
    ui::PaddingBox* selectionBox_ = nullptr;
    ui::PaddingBox* optionsBox_ = nullptr;
    ui::GridLayout* selectionGrid_ = nullptr;
    ui::GridLayout* optionsGrid_ = nullptr;
    ui::SwitchRow* switch_ = nullptr;
    GpsSourceList* sourceList_ = nullptr;
    ui::SettingOptionList* checkList_ = nullptr;
    screens::FileButton* trackFile_ = nullptr;
    screens::FileButton* logFile_ = nullptr;
    ui::SettingChoiceButton* playRate_ = nullptr;
    ui::SettingChoiceButton* start_ = nullptr;
    ui::SwitchRow* loop_ = nullptr;
    gps::GpsSourceConfigList configs_;
    // The configuration of each option of the source list: a configuration
    // whose source is gone has no option.
    std::vector<std::uint32_t> optionConfigs_;
};

// The page in a dialog of its own: Back, and Map, which returns to the map.
class GpsSettingsDlg final : public ui::OkCancelDlg {
public:
    explicit GpsSettingsDlg(GpsSettingsServices& services);
    GpsSettingsPage* page() const { return page_; }

private:
    GpsSettingsPage* page_ = nullptr;
};

// Builds the dialog and runs it modally on the running application.
void showGpsSettings(GpsSettingsServices& services);

// The program's GPS as the page sees it at the moment the page opens; null
// while there is none.
using GpsSettingsSource = std::function<std::unique_ptr<GpsSettingsServices>()>;
// The GPS menu's "Settings" opens the dialog over what services gives then,
// and nothing while it gives none.
void addGpsPages(SettingsPageRegistry& pages, GpsSettingsSource services);

}  // namespace screens
