// Builds rich text documents by hand for tests of what reads them: text,
// links and tables with their row and cell ranges, spans and flags, as the
// markup parser would leave them.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/text/RichTextDocument.h"

namespace ui::testing {

class RichDocBuilder {
public:
    RichDocBuilder& text(const std::u16string& s) {
        text_ += s;
        return *this;
    }
    RichDocBuilder& link(const std::u16string& s, const std::u16string& target) {
        graphics::RichTextLink link;
        link.range.starts.pushBack(here());
        text_ += s;
        link.range.ends.pushBack(here());
        link.target = os::String(target.c_str());
        doc_.links.pushBack(link);
        return *this;
    }
    RichDocBuilder& bold(const std::u16string& s) {
        doc_.bold.starts.pushBack(here());
        text_ += s;
        doc_.bold.ends.pushBack(here());
        return *this;
    }
    // level 1 (largest) to 6.
    RichDocBuilder& heading(std::int32_t level, const std::u16string& s) {
        graphics::RangeList& set = doc_.headings[6 - level];
        set.starts.pushBack(here());
        text_ += s;
        set.ends.pushBack(here());
        return *this;
    }
    RichDocBuilder& table(std::int32_t border, std::int32_t spacing, std::int32_t padding) {
        graphics::RichTextTable t;
        t.border = border;
        t.cellSpacing = spacing;
        t.cellPadding = padding;
        doc_.tables.pushBack(t);
        return *this;
    }
    RichDocBuilder& row() {
        endRow();
        graphics::RichTextTable& t = lastTable();
        t.rows.starts.pushBack(here());
        t.rowList.pushBack(graphics::RichTextRow());
        rowOpen_ = true;
        return *this;
    }
    // span 0: one column; flags: the cell flag word (0 gives no entry).  A
    // span of 2 or more is followed by an empty cell for each further column
    // it covers, as the markup reader leaves it.
    RichDocBuilder& cell(const std::u16string& s, std::int32_t span = 0, std::int32_t flags = 0) {
        graphics::RichTextRow& r = lastTable().rowList[lastTable().rowList.size() - 1];
        const std::uint32_t index = r.cells.starts.size();
        r.cells.starts.pushBack(here());
        text_ += s;
        r.cells.ends.pushBack(here());
        if (span != 0) {
            while (r.columnSpans.size() <= index) r.columnSpans.pushBack(0);
            r.columnSpans[index] = span;
        }
        if (flags != 0) {
            while (r.cellFlags.size() <= index) r.cellFlags.pushBack(0);
            r.cellFlags[index] = flags;
        }
        for (std::int32_t k = 1; k < span; ++k) {
            r.cells.starts.pushBack(here());
            r.cells.ends.pushBack(here());
        }
        text_ += u" ";
        return *this;
    }
    RichDocBuilder& endTable() {
        endRow();
        return *this;
    }
    graphics::RichTextDocument build() {
        endRow();
        doc_.text = os::String(text_.c_str());
        return doc_;
    }

private:
    std::int32_t here() const { return static_cast<std::int32_t>(text_.size()); }
    graphics::RichTextTable& lastTable() { return doc_.tables[doc_.tables.size() - 1]; }
    void endRow() {
        if (!rowOpen_) return;
        lastTable().rows.ends.pushBack(here());
        rowOpen_ = false;
    }

    std::u16string text_;
    graphics::RichTextDocument doc_;
    bool rowOpen_ = false;
};

}  // namespace ui::testing
