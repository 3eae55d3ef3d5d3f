/*
 * Shows the category tree with one combined on/off state per row and turns taps into changes of
 * the filter. A tap on a row arrives in onWidgetCommand and goes to switchRow, which writes to the
 * filter at once; the row's button goes to editRow, which runs the detailed dialog. Both end in
 * recompute, which reads the states from the filter again and posts the change to the list. The
 * adapter also listens to the filter, so changes made elsewhere take the same way.
 */
#include "screens/search/PoiFilterGroupList.h"

#include <memory>

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/map/MapWindowSeam.h"
#include "app/window/Window.h"
#include "base/text/String.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/search/PoiFilterDlg.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "search/poi/PoiCategories.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;
using search::PoiCategories;
using search::PoiFilterCategories;

// --- PoiFilterGroupAdapter ------------------------------------------------------------------

PoiFilterGroupAdapter::PoiFilterGroupAdapter(PoiFilterCategories& filter)
    : Listener(filter), filter_(filter), states_(PoiCategories::kRowCount, kNone) {
    // "All types" holds the whole tree.
    root().id = 0;
    root().expanded = 1;
    addCategoryTree(root());
    setIncludeRoot(true);
    // Until this runs every state is kNone, for which innerFrame gives no picture.
    recompute();
}

PoiFilterGroupAdapter::~PoiFilterGroupAdapter() = default;

std::int32_t PoiFilterGroupAdapter::stateAt(std::int32_t row) const {
    const std::int32_t category = categoryAt(row);
    // A row without a category and an id outside the table both read as kNone, so callers need no
    // check of their own.
    if (category < 0 || category >= static_cast<std::int32_t>(states_.size())) return kNone;
    return states_[static_cast<std::size_t>(category)];
}

void PoiFilterGroupAdapter::recompute() {
    for (std::size_t category = 0; category < states_.size(); ++category) {
        std::int32_t first = 0, last = 0;
        const auto id = static_cast<std::int32_t>(category);
        // A category with no positions in the filter has nothing to be on or off: it gets kNone,
        // and its shown state is not asked for.
        if (!filter_.positions(id, first, last)) {
            states_[category] = kNone;
            continue;
        }
        switch (filter_.shown(id)) {
        case PoiFilterCategories::Shown::All:
            states_[category] = kShown;
            break;
        case PoiFilterCategories::Shown::Some:
            states_[category] = kPartly;
            break;
        case PoiFilterCategories::Shown::None:
            states_[category] = kHidden;
            break;
        }
    }
    // Posted once after the loop, so the list is never told of a half-filled table.
    postChanged();
}

const graphics::ImageSpec* PoiFilterGroupAdapter::trailingImage() {
    // The answer is for the adapter's current row, so that must be set before the call; innerFrame
    // works the same way.
    const std::int32_t row = currentIndex();
    if (categoryAt(row) < 0) return nullptr;
    return actionPressedRow == row ? &img::kPoiGroupEditP : &img::kPoiGroupEdit;
}

const graphics::ImageSpec* PoiFilterGroupAdapter::innerFrame() {
    const std::int32_t row = currentIndex();
    const std::int32_t category = categoryAt(row);
    if (category < 0) return nullptr;
    // The top-level groups stand in square-bottomed rows.
    const bool cut = category == 0 || (PoiCategories::rows()[category].level == 0 && hasChildren(row));
    switch (stateAt(row)) {
    case kShown:
        return cut ? &img::kPoiGroupSelectCutOn : &img::kPoiGroupSelectRoundOn;
    case kHidden:
        return cut ? &img::kPoiGroupSelectCutOff : &img::kPoiGroupSelectRoundOff;
    case kPartly:
        return cut ? &img::kPoiGroupSelectCutPart : &img::kPoiGroupSelectRoundPart;
    default:
        return nullptr;
    }
}

// --- PoiFilterGroupList ---------------------------------------------------------------------

PoiFilterGroupList::PoiFilterGroupList(PoiFilterCategories& filter)
    : ListPageDlg({u"POI filter", nullptr}),
      filter_(filter),
      adapter_(std::make_unique<PoiFilterGroupAdapter>(filter)) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::SimpleListView(nullptr, adapter_.get());
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kLeftKind, os::String());
    rightButton_ = addRightButton(kRightKind, os::String());
    setFocus(leftButton_);
}

PoiFilterGroupList::~PoiFilterGroupList() {
    // The view listens to the adapter, which dies before the dialog's tree.
    delete list_;
    list_ = nullptr;
}

ui::ListView* PoiFilterGroupList::listView() { return list_; }

void PoiFilterGroupList::switchRow(std::int32_t row) {
    const std::int32_t category = adapter_->categoryAt(row);
    if (category < 0) return;
    search::PoiFilterState state;
    // Only a group that is fully on is switched off. With one type of two on, the first tap
    // switches both on and the second switches both off.
    state.enabled = filter_.shown(category) == PoiFilterCategories::Shown::All ? 0 : 1;
    // Only the enabled part is stored; the scales and labels in the state are mere defaults and
    // must not reach the filter.
    filter_.setValues(category, state, PoiFilterCategories::kApplyEnabled);
    modified_ = 1;
    adapter_->recompute();
}

void PoiFilterGroupList::editRow(std::int32_t row) {
    const std::int32_t category = adapter_->categoryAt(row);
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (category < 0 || application == nullptr) return;
    POIFilterDlg dialog(category, filter_);
    // Returns when the dialog has closed, so its answer can be read while it still lives on the
    // stack.
    application->runModal(&dialog);
    if (dialog.answer == kAccepted) modified_ = 1;
    // Done whatever the answer is, as a group's on/off and restore buttons store at once, even
    // when the dialog is then left with Back.
    adapter_->recompute();
}

void PoiFilterGroupList::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ListPageDlg::onWidgetCommand(widget, command);
    // The list's row commands carry the row, not the sender.
    if (command.id == ui::ListView::kActivateCommand) {
        switchRow(static_cast<std::int32_t>(command.value));
        return;
    }
    if (command.id == ui::ListView::kRowActionCommand) {
        editRow(static_cast<std::int32_t>(command.value));
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == rightButton_) {
        // Closes the menu beneath too: back to the map.
        answer = kAccepted;
        closed = true;
        // showPoiFilterList tests this same result to fill its changed flag.
        result = app::Window::kCloseWithParent;
    } else if (widget == leftButton_) {
        reject();
    }
}

void showPoiFilterList(bool* changed) {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return;
    PoiFilterGroupList list;
    application->runModal(&list);
    // Taken from how the list closed, not from modified().
    if (changed != nullptr) *changed = list.result != 0;
    // The map keeps what it drew and labelled: dropping that marks it for
    // drawing anew under the filter as it now stands, on the next update.
    if (app::MapWindowSeam* map = application->mapWindow()) map->flushMapView();
    // Comes after the flush, so the update asked for finds the view already marked.
    application->requestUpdate();
}

void addPoiFilterPage(SettingsPageRegistry& pages) {
    pages.add(MainMenu::kPoiFilter, [] {
        // Stays false when there is no application, as showPoiFilterList then returns without
        // writing to it.
        bool changed = false;
        showPoiFilterList(&changed);
        return changed;
    });
}

}  // namespace screens
