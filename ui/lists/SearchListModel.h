// The item model of a search list: a list adapter that filters its own
// items by the typed pattern and reports the letters that can follow.
// StringListModel is the plain form over a list of texts, matched at the
// start of each word.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "ui/lists/ListAdapter.h"

namespace os {
class SearchPattern;
}

namespace ui {

struct CharIndex;

class SearchListModel : public ListAdapter {
public:
    SearchListModel() : ListAdapter(false) {}

    // Keeps the items that match pattern and fills letters with what can follow.
    virtual void filter(const os::SearchPattern& pattern, CharIndex& letters) = 0;
    // The model stopped before it found every match; count() is then a lower bound.
    virtual bool isTruncated() { return false; }
};

// An item source that filters where the widget cannot follow (a search
// that goes on elsewhere and may deliver later): the list's model, writing
// the letters that can follow into the widget's own CharIndex, and telling
// the widget when results arrived by themselves.
class FilteredItemSource : public SearchListModel {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onSourceResults(FilteredItemSource& source) = 0;
    };

    // Where the letters go, also those of results reported later.
    void setLetterOutput(CharIndex* letters) { letterOutput_ = letters; }
    CharIndex* letterOutput() const { return letterOutput_; }
    void setResultsListener(Listener* listener) { resultsListener_ = listener; }
    // The row the list shows as its current one after a filter (-1: none).
    virtual std::int32_t resultRow() { return selectedRow(); }
    // Told once the widget has taken results the source reported by itself.
    virtual void onResultsTaken() {}

protected:
    // New results arrived by themselves; their letters are in the output.
    void reportResults() {
        if (resultsListener_) resultsListener_->onSourceResults(*this);
    }

private:
    CharIndex* letterOutput_ = nullptr;
    Listener* resultsListener_ = nullptr;
};

class StringListModel : public SearchListModel {
public:
    // Replaces the items; every item matches until the next filter.
    void setItems(std::vector<os::String> items);
    // The index in the items of a shown row, -1 outside.
    std::int32_t itemOf(std::int32_t row) const;
    const std::vector<os::String>& items() const { return items_; }

    void filter(const os::SearchPattern& pattern, CharIndex& letters) override;
    std::int32_t count() override { return static_cast<std::int32_t>(shown_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

private:
    std::vector<os::String> items_;
    std::vector<std::int32_t> shown_;
};

}  // namespace ui
