// The full-screen icon menu: a title bar with Back, the title and Exit or
// Map over the item buttons in columns and rows whose counts come from the
// skin.  It pages through the items, or with scrolling shows them all in a
// scroll area.
#pragma once

#include <cstdint>

#include "ui/menus/MenuGrid.h"

namespace ui {

class GridLayout;
class PaddingBox;
class ScrollView;
class TextLabel;
class TitlePanel;

class WizardMenuGrid : public MenuGrid {
public:
    // What the menu dialogs pass.
    static constexpr std::int32_t kTitleFont = 50;  // "FullScreenDialogTitleFont"
    static constexpr std::int32_t kItemFont = 51;   // "FullScreenMenuButtonFont"

    // A null store: the grid keeps one of its own.  submenu 0 takes the main
    // menu's skin counts.
    WizardMenuGrid(bool scrolling, MenuPageStore* store, std::int32_t submenu, const std::uint8_t* style,
                   const std::uint32_t* firstColour, const std::uint32_t* secondColour,
                   std::int32_t titleFont, std::int32_t itemFont, std::int32_t number,
                   const std::uint32_t* colour);

    // The most rows a skin may ask for.
    static constexpr double kMaxRows = 1000.0;

    bool canFocus(Widget* candidate) override;
    bool focusCurrent() override;
    void addItem(const os::String& caption, const graphics::ImageSpec& icon,
                 const graphics::ImageSpec& pressedIcon, const graphics::ImageSpec& disabledIcon,
                 std::uint16_t commandId, bool disabled) override;
    void setTitle(const os::String& text) override;
    void restyle() override;
    void onButtonClicked(Widget* button, UIEvent& event) override;
    void arrangeGrid() override;
    void placeTitleButtons() override;
    // Also sets the column count and the compact form.
    std::int32_t pageCapacity() override;
    const graphics::ImageSpec& buttonImage() override;
    const graphics::ImageSpec& buttonPressedImage() override;
    const graphics::ImageSpec& buttonDisabledImage() override;

    // --- Virtual operations after the menu grid's ---------------------------------
    virtual std::int32_t columnCount(std::int32_t widest, std::int32_t availableHeight);
    // Runs right after each column count.
    virtual void afterColumnCount() {}
    // Rows the page shows above its items (none here): a grid with a panel
    // over its items adds it to the page's grid and returns the height it
    // adds to the page.
    virtual std::int32_t addHeaderRows(GridLayout&, std::uint32_t /*columns*/) { return 0; }

    void saveScrollPosition();
    void restoreScrollPosition();
    // The skin's row count for this kind of menu (fractions show part of a
    // further row while scrolling).
    double rowsSetting() const;

    std::int32_t columns() const { return columns_; }
    std::int32_t rows() const { return rows_; }
    bool isCompact() const { return compact_ != 0; }
    std::int32_t contentHeight() const { return contentHeight_; }
    TitlePanel* titlePanel() const { return titlePanel_; }
    TextLabel* titleLabel() const { return titleLabel_; }
    ScrollView* scrollView() const { return scrollView_; }
    std::int32_t number() const { return number_; }
    std::uint32_t colour() const { return colour_; }

private:
    // The title band's height, and what is left below it for the items.
    std::int32_t availableHeight() const;
    // Columns times rows, held within the 32-bit range.
    std::int32_t cellCount() const;
    void placeLateButton(ImageButton* button, std::int32_t column);

    GridLayout* titleBarGrid_ = nullptr;
    GridLayout* pageGrid_ = nullptr;
    GridLayout* itemGrid_ = nullptr;
    TitlePanel* titlePanel_ = nullptr;
    PaddingBox* marginBox_ = nullptr;
    TextLabel* titleLabel_ = nullptr;
    ScrollView* scrollView_ = nullptr;
    std::int32_t columns_ = 1;
    std::int32_t rows_ = 1;
    std::uint8_t compact_ = 0;
    std::uint8_t scrolling_;
    std::int32_t contentHeight_ = 0;
    std::int32_t number_;
    std::uint32_t colour_;
    std::int32_t submenu_;
    MenuPageStore ownStore_;
};

}  // namespace ui
