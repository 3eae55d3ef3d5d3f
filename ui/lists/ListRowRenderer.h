// The row decorator of editable lists.  Each row gets a state icon at its
// left; tapping it puts the row into editing, where its right-hand button
// turns from "Edit" into "Delete".  The arrow style draws instead a
// position-dependent arrow background at the right of every row.
//
// Install it as both the adapter's decorator and the view's row listener.
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"
#include "ui/lists/ListViewListener.h"

namespace graphics {
struct ImageSpec;
class TextLayoutBase;
}  // namespace graphics

namespace ui {

class ListAdapterBase;

class ListRowRenderer : public ListViewListener {
public:
    // The keys act on the rows (plain) or on the action buttons.
    static constexpr std::int32_t kModePlain = 1;
    static constexpr std::int32_t kModeActions = 2;
    // The skin font of the button captions.
    static constexpr std::int32_t kCaptionFont = 4;

    enum class Style : std::uint8_t { kStateIcons, kArrows };

    // What is known of a drawn row.
    struct RowRecord {
        graphics::Rect icon{0, 0, 0, 0};
        graphics::Rect action{0, 0, 0, 0};
        std::uint8_t actionPressed = 0;
    };

    // The adapter tells which row is being drawn; it is not owned.
    ListRowRenderer(ListAdapterBase& adapter, bool editAllowed, Style style = Style::kStateIcons);
    ~ListRowRenderer() override;

    void drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void drawLeading(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    bool onPress(std::int32_t row, UIEvent& event) override;
    bool onRelease(std::int32_t row, UIEvent& event) override;
    bool onClick(std::int32_t row, UIEvent& event) override;
    bool onKey(std::int32_t row, UIEvent& event) override;
    bool vetoFocusLook() override { return active_ && mode_ == kModeActions; }
    // The records start afresh at the top row of every pass.
    void onPaintStart(std::int32_t row) override;

    // The row's action: delete on the editing row, else edit.
    void runAction(std::int32_t row);
    // A click on the row's action button: its action.
    virtual void onRowAction(std::int32_t row) { runAction(row); }
    // Runs the row's own menu when the rows have one; false when they offer
    // none, and the caller then acts on the row itself.
    virtual bool runRowMenu(std::int32_t /*row*/) { return false; }

    // The record of a row drawn in the last paint pass; null for others.
    const RowRecord* record(std::int32_t row) const;
    std::int32_t editingRow() const { return editingRow_; }
    void setEditingRow(std::int32_t row) { editingRow_ = row; }
    bool isActive() const { return active_ != 0; }
    void setActive(bool active) { active_ = active ? 1 : 0; }
    bool editAllowed() const { return editAllowed_ != 0; }
    std::int32_t mode() const { return mode_; }
    bool pressedInIcon() const { return pressedInIcon_ != 0; }
    const graphics::Point& pressPoint() const { return pressPoint_; }
    // Draws the captions; tests put one with known metrics in.
    void setTextLayout(std::unique_ptr<graphics::TextLayoutBase> layout);

protected:
    ListAdapterBase& adapter() const { return adapter_; }
    // Asked before a row is deleted; false keeps it.
    virtual bool confirmDelete(std::int32_t /*row*/) { return true; }
    virtual void deleteRow(std::int32_t row) = 0;
    virtual void editRow(std::int32_t row) = 0;

private:
    RowRecord* recordFor(std::int32_t row);
    // Draws image (or measures it) vertically centred in rect at x; its rectangle.
    graphics::Rect place(graphics::Canvas* canvas, const graphics::Rect& rect, std::int32_t x, bool fromRight,
                         const graphics::ImageSpec& image, bool measureOnly);
    const graphics::ImageSpec& arrowFor(std::int32_t row, bool pressed);

    ListAdapterBase& adapter_;
    std::int32_t editingRow_ = -1;
    std::int32_t firstCachedRow_ = -1;
    os::Vector<RowRecord> records_;
    std::uint8_t editAllowed_;
    std::uint8_t pressedInIcon_ = 0;
    graphics::Point pressPoint_{0, 0};
    std::int32_t pressedRow_ = -1;
    std::int32_t actionPressedRow_ = -1;
    std::uint8_t active_ = 1;
    os::String deleteText_;
    os::String editText_;
    std::int32_t mode_ = kModePlain;
    Style style_;
    std::unique_ptr<graphics::TextLayoutBase> textLayout_;
};

// The same rows, whose action button acts only on the row the press began
// on: a click that ends on another row's button selects that row instead.
// Either way the press is then forgotten.
class ListRowRendererEx : public ListRowRenderer {
public:
    using ListRowRenderer::ListRowRenderer;

    bool onPress(std::int32_t row, UIEvent& event) override;
    void onRowAction(std::int32_t row) override;

    // The row the last press began on, -1 once its action ran.
    std::int32_t pressedRow() const { return pressedRow_; }

protected:
    // Makes the row the list's selected one.
    virtual void selectRow(std::int32_t row);

private:
    std::int32_t pressedRow_ = -1;
};

}  // namespace ui
