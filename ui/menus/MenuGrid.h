// The icon menus: a list of menu items shown as large image buttons, a page
// of them at a time.  MenuGrid holds the items, builds the buttons of the
// current page with the "Next" and "Previous" cells where the page needs
// them, and reports the chosen item to its dialog as a menu command.  The
// full-screen page (WizardMenuGrid) and the popup (PagedMenuGrid) decide how
// many buttons a page holds and where they go.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"

namespace ui {

// Where a menu was left, kept by the menu's owner across openings: the first
// item of the page shown and the scroll position.
struct MenuPageStore {
    std::int32_t firstIndex = 0;
    std::int32_t scrollOffset = 0;
};

struct MenuItem {
    std::uint16_t commandId = 0;
    std::uint8_t disabled = 0;
    graphics::ImageSpec icon;
    graphics::ImageSpec pressedIcon;
    graphics::ImageSpec disabledIcon;
    os::String caption;
    // A second line under the caption; empty for none.
    os::String description;
    // A short counter drawn over the button; empty for none.
    os::String badge;
};

// What a grid posts: kChosen with the menu command id of the item, Back or
// right button; kPageChanged (menu id 0) after a paging cell, which asks the
// owner to lay the grid out and update the screen.  The value is the grid.
class MenuCommand : public Command {
public:
    static constexpr std::int32_t kChosen = 18;
    static constexpr std::int32_t kPageChanged = 24;

    MenuCommand(std::int32_t commandId, const Widget* grid, std::uint16_t menuCommandId)
        : Command(commandId, grid), menuId(menuCommandId) {}

    std::uint16_t menuId;
};

class MenuGrid : public Widget {
public:
    // Menu command ids the grids keep for themselves.
    static constexpr std::uint16_t kNextId = 11001;
    static constexpr std::uint16_t kPreviousId = 11002;
    // What Back sends while the grid is past its first page.
    static constexpr std::uint16_t kPageBackId = 4152;
    // Key codes of the arrow keys, which never leave a grid.
    static constexpr std::uint8_t kFirstArrowKey = 37;
    static constexpr std::uint8_t kLastArrowKey = 40;
    static constexpr std::int32_t kTitleButtonFont = 21;  // "DialogTitleButtonFont"
    static constexpr std::int32_t kBadgeFont = 115;       // "NewsMenuCounterFont"

    // The three pointed values are copied and kept for the owner.
    MenuGrid(const std::uint8_t* style, const std::uint32_t* firstColour, const std::uint32_t* secondColour,
             std::int32_t titleFont, std::int32_t itemFont);
    // Writes the first index back into a linked page store.
    ~MenuGrid() override;

    // Builds the page: controls, item height, title buttons, the buttons of
    // the page and their arrangement, then the children.
    void layout() override;
    // The grid has no area of its own.
    void collectRects(os::Vector<Rect>&) override {}
    // Clicks on the grid's buttons become menu commands; arrow keys that
    // nothing took end here.
    void handleEvent(UIEvent& event) override;
    void paint(graphics::Canvas&) override {}

    // --- Virtual operations after the widget's ------------------------------------
    virtual void addItem(const os::String& caption, const graphics::ImageSpec& icon,
                         const graphics::ImageSpec& pressedIcon, const graphics::ImageSpec& disabledIcon,
                         std::uint16_t commandId, bool disabled);
    // Focuses the remembered cell; whether something took the focus.
    virtual bool focusCurrent();
    virtual void setTitle(const os::String& text) = 0;
    // Links the record (null unlinks) and starts at its first index.
    virtual void setPageStore(MenuPageStore* store);
    // After a skin change or when the owner comes up again.
    virtual void restyle() {}
    virtual void createControls() {}
    virtual void previousPage(bool redraw);
    virtual void nextPage(bool redraw);
    virtual void onButtonClicked(Widget* button, UIEvent& event);
    virtual void arrangeGrid() = 0;
    virtual void placeTitleButtons() {}
    virtual std::int32_t pageCapacity() = 0;
    virtual void fillPage();
    virtual bool hasPreviousPage(std::int32_t capacity);
    virtual bool hasNextPage(std::int32_t capacity, bool hasPrevious);
    // A new button without a parent.
    virtual ImageButton* createItemButton(const MenuItem& item);
    virtual Size measureItem(const MenuItem& item, bool compact);
    virtual const graphics::ImageSpec& buttonImage() = 0;
    virtual const graphics::ImageSpec& buttonPressedImage() = 0;
    virtual const graphics::ImageSpec& buttonDisabledImage() = 0;

    // --- Owners ---------------------------------------------------------------------
    // Stores the command on every call; makes the Back button once.
    ImageButton* backButton(std::uint16_t commandId);
    // Makes the right button once (Exit, or Map when exit is false) and keeps
    // the command only then.
    ImageButton* exitButton(std::uint16_t commandId, bool exit);
    void setBackCommand(std::uint16_t commandId) { backCommand_ = commandId; }
    // kPageBackId while past the first page, else the back command.
    std::uint16_t backCommand() const { return isPastFirstPage() ? kPageBackId : backCommand_; }
    void setItemDisabled(std::uint16_t commandId, bool disabled);
    // Shows from the next build of the buttons on.
    void setItemBadge(std::uint16_t commandId, const os::String& text);
    void clearItems();
    // Lays out again and asks for a screen update.
    void refresh();

    // An empty grid has one page whatever index a page store left.
    bool isPastFirstPage() const { return firstIndex_ > 0 && items_.size() > 0; }
    std::uint32_t itemCount() const { return items_.size(); }
    const MenuItem& item(std::uint32_t index) const { return *items_[index]; }
    const os::PtrArray<ImageButton>& pageButtons() const { return pageButtons_; }
    std::int32_t firstIndex() const { return firstIndex_; }
    std::int32_t itemHeight() const { return itemHeight_; }
    ImageButton* backButtonWidget() const { return backButton_; }
    ImageButton* rightButtonWidget() const { return rightButton_; }
    std::uint8_t style() const { return style_; }
    std::uint32_t firstColour() const { return firstColour_; }
    std::uint32_t secondColour() const { return secondColour_; }

protected:
    void focusRememberedCell();
    std::int32_t itemFont() const { return itemFont_; }
    std::int32_t titleFont() const { return titleFont_; }
    // The widest measured item (at least 1 pixel).
    std::int32_t widestItem(bool compact);
    // The item height, at least 1 pixel: capacities divide by it.
    std::int32_t itemHeightForDivision() const { return itemHeight_ > 0 ? itemHeight_ : 1; }
    // What the concrete grids' addItem does besides appending: the item
    // height grows to the new item's button.
    void keepTallestItem(const graphics::ImageSpec& icon, const os::String& caption);
    // The picture of a skin image at its own size; the empty picture without
    // an image cache.
    static graphics::Picture pictureOf(const graphics::ImageSpec& image);
    // The screen the grid is shown on: its root's size inside a tree, else
    // the application's screen.
    Size screenSize() const;

    std::int32_t itemHeight_ = 0;
    os::Vector<MenuItem*> items_;
    os::PtrArray<ImageButton> pageButtons_{false};
    std::int32_t firstIndex_ = 0;
    std::int32_t focusCell_ = -1;
    std::int32_t titleFont_;
    std::int32_t itemFont_;
    std::uint8_t style_;
    std::uint32_t firstColour_;
    std::uint32_t secondColour_;
    MenuItem* nextItem_ = nullptr;
    MenuItem* previousItem_ = nullptr;
    MenuPageStore* pageStore_ = nullptr;
    std::uint16_t backCommand_ = 0;
    std::uint16_t rightCommand_ = 0;
    ImageButton* backButton_ = nullptr;
    ImageButton* rightButton_ = nullptr;

    // A paging cell's item, made by the concrete grid.
    static MenuItem* makePagingItem(const os::String& caption, const graphics::ImageSpec& icon,
                                    const graphics::ImageSpec& pressedIcon, std::uint16_t commandId);

private:
    void appendPageButton(ImageButton* button);
    std::int32_t pageButtonIndex(const Widget* widget) const;
};

// A menu button with a second line of text under its caption.
class MenuDescriptionButton : public OverlayButton {
public:
    static constexpr std::int32_t kDescriptionFont = 4;  // "Font"
    static constexpr std::uint32_t kDescriptionFlags = 10;

    MenuDescriptionButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                          const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* disabledImage,
                          const graphics::ImageSpec& icon, const graphics::ImageSpec* pressedIcon,
                          const graphics::ImageSpec* disabledIcon, std::int32_t fontIndex,
                          const os::String& description);

    void paint(graphics::Canvas& canvas) override;
    const os::String& description() const { return description_; }

private:
    os::String description_;
};

// A menu button with a counter drawn over its icon.
class MenuBadgeButton : public OverlayButton {
public:
    static constexpr std::uint32_t kBadgeFlags = 293;

    MenuBadgeButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                    const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* disabledImage,
                    const graphics::ImageSpec& icon, const graphics::ImageSpec* pressedIcon,
                    const graphics::ImageSpec* disabledIcon, std::int32_t fontIndex);

    void drawIcon(graphics::Canvas& canvas, const Rect& rect, const graphics::Picture& picture,
                  const graphics::ImageSpec& icon) override;
    void setBadge(const os::String& text, std::int32_t fontIndex);
    const os::String& badge() const { return badge_; }
    std::int32_t badgeFont() const { return badgeFont_; }

private:
    os::String badge_;
    std::int32_t badgeFont_ = 0;
};

}  // namespace ui
