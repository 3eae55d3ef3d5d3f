// The model and row painter of a list view.  The view iterates over the rows
// with a current-row cursor (setCurrent, then drawCurrentRow or measureRow per
// row, moveNext until it answers false, endIteration); the adapter chooses
// each row's skin background from its position and state and tells the view
// through its own application message that its rows changed, so producers on
// other threads only post that id.
//
// ListNotifier (also known as AppMessageHandler) owns the message id,
// ListAdapterBase holds the selection and the row decorator, ListAdapter the
// cursor and the eight row backgrounds.
#pragma once

#include <cstdint>

#include "app/core/AppListener.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/GeometryNames.h"
#include "ui/lists/ListViewListener.h"

namespace graphics {
class Canvas;
struct ImageSpec;
}  // namespace graphics

namespace ui {

class UIEvent;

// Holds an application message id for its lifetime; a message posted with it
// runs onAppMessage on the application thread.  Without an application the
// id stays 0 and nothing is ever delivered.
class ListNotifier : public os::Functor {
public:
    ListNotifier();
    ~ListNotifier() override;
    ListNotifier(const ListNotifier&) = delete;
    ListNotifier& operator=(const ListNotifier&) = delete;

    // For the own id: the listener's change notification (when there is a listener),
    // then a screen update.  Other ids are ignored.
    virtual void onAppMessage(std::int32_t id, std::intptr_t parameter);

    void setListener(ListModelListener* listener) { listener_ = listener; }
    ListModelListener* listener() const { return listener_; }
    std::int32_t messageId() const { return messageId_; }
    // Posts the own id: the listener hears of it once, on the application thread.
    // Any thread.
    void postChanged(std::intptr_t parameter = 0) const;

    void invoke(std::int32_t messageId, std::intptr_t parameter) final { onAppMessage(messageId, parameter); }

private:
    ListModelListener* listener_ = nullptr;
    std::int32_t messageId_ = 0;
};

using AppMessageHandler = ListNotifier;

// A hook that sees a list's events before the list does.
class EventHook {
public:
    virtual ~EventHook() = default;
    // True when the event was consumed.
    virtual bool handleEvent(UIEvent& event) = 0;
    // The three kinds of pointer event on the element with that id: press, move and
    // release.  True when the event was consumed.
    virtual bool onPressEvent(std::int32_t /*id*/, UIEvent&) { return false; }
    virtual bool onMoveEvent(std::int32_t /*id*/, UIEvent&) { return false; }
    virtual bool onReleaseEvent(std::int32_t /*id*/, UIEvent&) { return false; }
    // Non-zero when the key was taken.
    virtual std::int32_t onKey(std::int32_t /*key*/, std::intptr_t /*parameter*/) { return 0; }
};

// Shows the application's wait cursor while it lives, or until hide().
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Back to the normal cursor; nothing when already hidden.
    void hide();
    bool isShown() const { return shown_ != 0; }

private:
    std::uint8_t shown_ = 0;
};

class ListAdapterBase : public ListNotifier {
public:
    // rowState values: the selected row, and its pressed look (bit 2).
    static constexpr std::int32_t kStateSelected = 1;
    static constexpr std::int32_t kStatePressedBit = 2;

    ListAdapterBase();
    ~ListAdapterBase() override;

    // --- Operations in table order ---------------------------------------------
    virtual std::int32_t count() = 0;
    // Non-zero after rows were appended.
    virtual std::int32_t loadMore() { return 0; }
    virtual bool isSearching() { return false; }
    virtual void setCurrent(std::int32_t row) = 0;
    virtual void endIteration() = 0;
    // False when no iteration runs or no row follows (after loadMore found none).
    virtual bool moveNext() = 0;
    virtual std::int32_t currentIndex() = 0;
    // The height of the drawn row; 0 when no iteration runs.
    virtual std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                        bool autoHeight) = 0;
    virtual std::int32_t measureRow(std::int32_t width, std::int32_t x) = 0;
    virtual void drawEmpty(graphics::Canvas& canvas, const graphics::Rect& rect) = 0;
    virtual std::int32_t rowHeightAt(std::int32_t /*row*/) { return rowHeight(); }
    // "ListItemLabelFont" + 9 size units + "Font".
    virtual std::int32_t rowHeight();
    // The image scale of row icons.
    virtual float scale() { return 1.0f; }
    virtual void setSelectedRow(std::int32_t row) { selectedRow_ = row; }
    // The key hook: see ListAdapter::onKey.
    virtual void onKey(std::int32_t key, std::intptr_t parameter);
    // Off when focused is false, or when the decorator vetoes the focus look.
    virtual void setFocusLook(bool focused);

    // The number of rows of the standard height that fill the screen.
    std::int32_t rowsPerScreen();

    ListViewListener* decorator() const { return decorator_; }
    void setDecorator(ListViewListener* decorator) { decorator_ = decorator; }
    std::int32_t selectedRow() const { return selectedRow_; }
    // The pressed row is the selected one.
    void setPressedRow(std::int32_t row) { setSelectedRow(row); }
    void setPressed(bool pressed) { pressed_ = pressed ? 1 : 0; }
    bool isPressed() const { return pressed_ != 0; }
    bool drawsFocusLook() const { return drawFocusLook_ != 0; }
    const os::String& emptyText() const { return emptyText_; }
    void setEmptyText(const os::String& text) { emptyText_ = text; }
    EventHook* eventHook() const { return eventHook_; }
    // Not owned.
    void setEventHook(EventHook* hook) { eventHook_ = hook; }
    bool keyUnhandled() const { return keyUnhandled_ != 0; }

protected:
    std::uint8_t drawFocusLook_ = 1;
    ListViewListener* decorator_ = nullptr;
    std::int32_t selectedRow_ = 0;
    os::String emptyText_;
    std::uint8_t pressed_ = 0;
    std::uint8_t keyUnhandled_ = 0;
    EventHook* eventHook_ = nullptr;
};

class ListAdapter : public ListAdapterBase, public app::AppListener {
public:
    // The eight row backgrounds, in this order.
    enum Background : std::int32_t {
        kFirst,
        kFirstPressed,
        kMiddle,
        kMiddlePressed,
        kLast,
        kLastPressed,
        kSingle,
        kSinglePressed,
        kBackgroundCount
    };
    // The skin fonts of row texts.
    static constexpr std::int32_t kLabelFont = 57;
    static constexpr std::int32_t kDescriptionFont = 58;
    static constexpr std::int32_t kDistanceFont = 59;

    // Rows of a fixed-size adapter take the height of their background image.
    explicit ListAdapter(bool fixedSize);
    ~ListAdapter() override;

    void setCurrent(std::int32_t row) override { currentRow_ = row; }
    void endIteration() override { currentRow_ = -1; }
    bool moveNext() override;
    std::int32_t currentIndex() override { return currentRow_; }
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                bool autoHeight) override;
    std::int32_t measureRow(std::int32_t width, std::int32_t x) override;
    void drawEmpty(graphics::Canvas& canvas, const graphics::Rect& rect) override;
    std::int32_t rowHeight() override;
    // A key other than 0 goes to the event hook; the key counts as unhandled
    // without a hook or when the hook answered 0.  Key 0 counts as handled.
    void onKey(std::int32_t key, std::intptr_t parameter) override;

    // --- Operations after ListAdapterBase's ----------------------------------
    // Draws backgroundFor's image over rect and shrinks rect to its inner rectangle.
    virtual void drawBackground(graphics::Canvas& canvas, graphics::Rect& rect);
    // The current row's content inside rect; with measureOnly (canvas null) it only
    // sets rect's bottom to the content's height.
    virtual void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) = 0;
    // Which of the eight backgrounds the current row gets.
    virtual std::int32_t backgroundFor();
    // 0 normal, 1 the selected row, 3 the selected row pressed.
    virtual std::int32_t rowState();
    virtual std::int32_t minContentHeight();

    std::int32_t currentRow() const { return currentRow_; }
    float rowScale() { return scale(); }
    // rowsPerScreen under the name the route screens use.
    std::int32_t pageCount() { return rowsPerScreen(); }
    bool isFixedSize() const { return fixedSize_ != 0; }
    bool usesLastAndSingle() const { return useLastAndSingle_ != 0; }
    void setUseLastAndSingle(bool use) { useLastAndSingle_ = use ? 1 : 0; }
    const graphics::ImageSpec& backgroundImage(std::int32_t which) const { return *images_[which]; }
    const graphics::Picture& backgroundPicture(std::int32_t which) const { return pictures_[which]; }

    // Row texts in the fonts 57, 58 and 59, coloured by the current row's background
    // (normal or pressed); an empty text is left out.  Needs an installed skin.
    void drawTexts(graphics::Canvas& canvas, const graphics::Rect& rect, const os::String& label,
                   const os::String& description, const os::String& distance);

    void onSkinChanged() override { loadBackgrounds(); }

protected:
    // Replaces one background (the image must outlive the adapter) and loads it.
    void setBackground(std::int32_t which, const graphics::ImageSpec& image);
    void loadBackgrounds();
    void drawTextsIn(const graphics::Picture& background, graphics::Canvas& canvas,
                     const graphics::Rect& rect, const os::String& label, const os::String& description,
                     const os::String& distance);
    // The picture of the background backgroundFor chooses.
    const graphics::Picture& currentBackground() { return pictures_[backgroundFor()]; }

    const graphics::ImageSpec* images_[kBackgroundCount] = {};
    graphics::Picture pictures_[kBackgroundCount];
    std::int32_t currentRow_ = -1;
    std::uint8_t fixedSize_;
    std::uint8_t useLastAndSingle_ = 1;
};

// Loads a skin image's picture at its natural size; left empty without an
// image cache or frame service.
graphics::Picture loadPicture(const graphics::ImageSpec& image);
// Draws the image as a frame box over rect, when an image cache is installed.
void drawFrameBox(graphics::Canvas& canvas, const graphics::Rect& rect, const graphics::ImageSpec& image);
// The height of a skin font's lines; 0 without a skin or font.
std::int32_t skinFontHeight(std::int32_t index);

}  // namespace ui
