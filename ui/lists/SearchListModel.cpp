#include "ui/lists/SearchListModel.h"

#include <utility>

#include "base/text/SearchPattern.h"
#include "graphics/raster/core/Canvas.h"
#include "ui/lists/CharIndex.h"

namespace ui {

namespace {

bool isWordStart(const os::String& text, std::uint32_t at) {
    if (at == 0) return true;
    const char16_t before = text.c_str()[at - 1];
    return before == u' ' || before == u'-' || before == u'.' || before == u',' || before == u'(' ||
           before == u'/' || before == u'\'';
}

}  // namespace

void StringListModel::setItems(std::vector<os::String> items) {
    items_ = std::move(items);
    shown_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) shown_.push_back(static_cast<std::int32_t>(i));
    postChanged();
}

std::int32_t StringListModel::itemOf(std::int32_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return -1;
    return shown_[static_cast<std::size_t>(row)];
}

void StringListModel::filter(const os::SearchPattern& pattern, CharIndex& letters) {
    letters.clear();
    shown_.clear();
    const std::uint32_t cells = pattern.cellCount();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const os::String& item = items_[i];
        // Every word start that matches offers its next character.
        bool matched = false;
        for (std::uint32_t at = 0; at + cells <= item.length(); ++at) {
            if (!isWordStart(item, at)) continue;
            std::uint32_t k = 0;
            while (k < cells && pattern.cells[k].find(item.c_str()[at + k]) >= 0) ++k;
            if (k != cells) continue;
            matched = true;
            if (at + cells < item.length()) letters.nextLetters.push_back(item.c_str()[at + cells]);
        }
        if (matched) shown_.push_back(static_cast<std::int32_t>(i));
    }
    if (selectedRow_ >= count()) selectedRow_ = count() > 0 ? 0 : -1;
    postChanged();
}

void StringListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + minContentHeight();
        return;
    }
    const std::int32_t item = itemOf(currentRow());
    if (item >= 0)
        drawTexts(*canvas, rect, items_[static_cast<std::size_t>(item)], os::String(), os::String());
}

}  // namespace ui
