// Entry of a position as two free texts, latitude and longitude, typed on the
// coordinate keyboard or pasted from the clipboard.  The texts are read only
// when a position is asked for, and brought into the valid ranges then.
// CoordinatesDlg is the modal dialog around the widget, with Cancel and Ok.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "ui/core/Widget.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class ClickableImage;
class Keyboard;
class TextEdit;
class TitleBar;
class UIEvent;
}  // namespace ui

namespace screens {

// Reads the clipboard; when it holds two numbers (or two coordinates with
// hemisphere letters) writes them in the configured format and answers true.
// Otherwise the texts stay as they were.
bool pasteCoordinates(os::String& latitude, os::String& longitude);

class CoordinatesWidget : public ui::Widget {
public:
    static constexpr std::int32_t kMaxChars = 20;

    CoordinatesWidget(ui::Widget* parent, const os::String& latitude, const os::String& longitude,
                      bool startInLongitude);

    void setSize(const ui::Size& size) override;
    void layout() override;
    void handleEvent(ui::UIEvent& event) override;

    // The texts read as degrees: latitude in [-90, 90), longitude in
    // [-180, 180); an empty text is 0.
    float latitudeDegrees() const;
    float longitudeDegrees() const;
    // The map point (x longitude, y latitude) and its text.
    void position(os::Point& point, os::String& text) const;
    using ui::Widget::position;
    // Both fields show the map point in the configured format.
    void setPosition(std::int32_t mapX, std::int32_t mapY);
    using ui::Widget::setPosition;
    // The keys go to the other field.
    void switchField();

    ui::TextEdit* latitudeField() const { return latitudeField_; }
    ui::TextEdit* longitudeField() const { return longitudeField_; }
    ui::TextEdit* currentField() const { return currentField_; }
    ui::ClickableImage* pasteButton() const { return pasteButton_; }
    ui::TitleBar* latitudeTitle() const { return latitudeTitle_; }
    ui::TitleBar* longitudeTitle() const { return longitudeTitle_; }
    ui::Keyboard* keyboard() const { return keyboard_; }

private:
    void updateInputMode();
    ui::TextEdit* otherField() const;

    ui::TextEdit* latitudeField_ = nullptr;
    ui::TextEdit* longitudeField_ = nullptr;
    ui::TextEdit* currentField_ = nullptr;
    ui::ClickableImage* pasteButton_ = nullptr;
    ui::TitleBar* latitudeTitle_ = nullptr;
    ui::TitleBar* longitudeTitle_ = nullptr;
    ui::Keyboard* keyboard_ = nullptr;
    // The coordinate keyboard's field key shows which way it switches.
    bool inLongitude_ = false;
};

class CoordinatesDlg : public ui::StdDlg {
public:
    // Without a caption text the dialog has no title.
    CoordinatesDlg(const os::TrText& caption, const os::String& latitude, const os::String& longitude,
                   bool startInLongitude);

    void setScreenSize(std::int32_t width, std::int32_t height) override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // The values as the widget reads them, formatted again.
    os::String latitudeText() const;
    os::String longitudeText() const;

    CoordinatesWidget* widget() const { return widget_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    CoordinatesWidget* widget_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

}  // namespace screens
