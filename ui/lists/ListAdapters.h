// The framework's own adapters: the fixed-size rows of the settings pages,
// whose marked row keeps the pressed look, and rows under group headers.
#pragma once

#include <cstdint>

#include "graphics/text/TextBlocks.h"
#include "ui/lists/ListAdapter.h"

namespace ui {

class SettingsListAdapter : public ListAdapter {
public:
    SettingsListAdapter();

    // The settings pages never draw a focus look.
    void setFocusLook(bool) override {}
    // 2 (the pressed look) for the marked row, else as ListAdapter.
    std::int32_t rowState() override;

    std::int32_t markedRow() const { return markedRow_; }
    void setMarkedRow(std::int32_t row) { markedRow_ = row; }

private:
    std::int32_t markedRow_ = -1;
};

// Rows of which some start a group: such a row is drawn under a header band.
class ImageListAdapter : public ListAdapter {
public:
    explicit ImageListAdapter(bool fixedSize = false);

    // No first and no single images: last for the last row (or the only one), else middle.
    std::int32_t backgroundFor() override;
    std::int32_t drawCurrentRow(graphics::Canvas& canvas, const graphics::Rect& rect,
                                bool autoHeight) override;
    std::int32_t measureRow(std::int32_t width, std::int32_t x) override;

    // --- Operations after ListAdapter's ----------------------------------------
    // The header content of the current row's group inside rect; with measureOnly
    // (canvas null) it only sets rect's bottom.  By default the header text in the
    // header font and colours.
    virtual void drawHeaderContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly);
    // Whether the current row starts a group.
    virtual bool startsGroup() = 0;

    // The height of the band above a row that starts a group.
    std::int32_t headerHeight(std::int32_t width);
    void onSkinChanged() override;

protected:
    // The band image; it must outlive the adapter.
    void setHeaderImage(const graphics::ImageSpec& image);

    const graphics::ImageSpec* headerImage_;
    graphics::Picture headerPicture_;
    // What the default header content draws.
    os::String headerText_;
    std::int32_t headerFont_ = kLabelFont;
    graphics::TextColours headerColours_{};
};

}  // namespace ui
