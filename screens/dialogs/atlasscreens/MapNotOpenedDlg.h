// "Map not opened": the screen the program shows while no atlas is open.
// Every 100 ms, while it is the top window, it either closes because an
// atlas has been opened meanwhile or asks the user through the no-maps box:
// load maps from the market, open existing maps on the Atlases screen, or
// quit.  While another screen is on top it waits and asks nothing.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/dialogs/StdDlg.h"

namespace ui {
class ImageButton;
}

namespace screens {

class MapNotOpenedDlg : public ui::StdDlg {
public:
    static constexpr std::uint32_t kStepPeriod = 100;

    MapNotOpenedDlg();
    ~MapNotOpenedDlg() override;

    // Runs the screen modally.
    static void run();

    void create() override;
    // Only mark the screen active and inactive: no caret blinks here.
    void resume() override;
    void suspend() override;
    void invoke(std::int32_t timerId, std::intptr_t flag) override;
    // The screen goes with the windows above it only once an atlas is open.
    bool closesWithChild() override;

    // One step of the timer.
    void step();

    bool active() const { return active_; }
    std::int32_t timer() const { return timer_; }
    ui::ImageButton* cancelButton() const { return cancelButton_; }
    ui::ImageButton* okButton() const { return okButton_; }

private:
    void closeAs(std::int32_t answerValue);
    // The market's map list; only the market's own connections pass the
    // user's connection setting meanwhile.
    void loadMaps();

    std::int32_t timer_ = -1;
    bool active_ = false;
    ui::ImageButton* cancelButton_ = nullptr;
    ui::ImageButton* okButton_ = nullptr;
};

}  // namespace screens
