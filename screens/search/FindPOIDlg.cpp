/*
 * Lists the place categories, recently used ones ahead of the full tree, and turns a chosen row
 * into a nearest-places search. The adapter builds its rows once, in its constructor, and the
 * dialog's list view draws from it. An activated row comes in as a command, is mapped to its
 * category and goes to the installed hook or, without one, to the nearest-places dialog together
 * with the route mode.
 */
#include "screens/search/FindPOIDlg.h"

#include <memory>

#include "app/core/Application.h"
#include "base/text/Translate.h"
#include "screens/search/FindNearestDlg.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

using search::PoiCategories;

namespace {

constexpr std::uint32_t kRecentSlots = 10;

FindPOIDlg::OpenNearest& openNearestHook() {
    static FindPOIDlg::OpenNearest open = nullptr;
    return open;
}

}  // namespace

// --- PoiCategoryListAdapter --------------------------------------------------------------------

PoiCategoryListAdapter::PoiCategoryListAdapter(bool recentGroup) {
    const PoiCategories& categories = PoiCategories::instance();
    if (recentGroup) {
        os::IntListSetting& recent = settings::Settings::instance().FindHistoryItems;
        for (std::uint32_t i = 0; i < kRecentSlots; ++i) {
            const std::int32_t category = recent.getAt(i, 0);
            // Slots holding 0, a negative number or a number past the table give no row, so
            // recentCount_ counts rows and not slots: with 20 categories, stored 7, 0 and 25 give
            // one recent row.
            if (category <= 0 || category >= static_cast<std::int32_t>(categories.count())) continue;
            addNode(root(), std::make_unique<ui::TreeListNode>(category));
            ++recentCount_;
        }
    }
    addNode(root(), std::make_unique<ui::TreeListNode>(0));
    addCategoryTree(root());
    root().expanded = 1;
    // The root must not be a row of its own: leadingImage() counts on the recent categories being
    // rows 0 to recentCount_ - 1.
    setIncludeRoot(false);
    flatten();
}

PoiCategoryListAdapter::~PoiCategoryListAdapter() = default;

void PoiCategoryListAdapter::toggle(std::int32_t row) {
    if (!hasChildren(row)) return;
    setCurrent(row);
    toggleExpanded();
    endIteration();
}

const graphics::ImageSpec* PoiCategoryListAdapter::leadingImage() {
    if (currentIndex() < recentCount_) return nullptr;
    return PoiCategoryTreeAdapter::leadingImage();
}

// Climbs from a category without a picture to its group until one has a picture. With levels 0, 1,
// 2, 2 at categories 4 to 7, category 7 passes over 6, which has the same level, and tries 5, then
// 4. A top-level category without a picture ends the climb and gives null.
const graphics::ImageSpec* PoiCategoryListAdapter::icon() {
    std::int32_t category = categoryAt(currentIndex());
    if (category <= 0) return categoryPicture(category);
    while (category > 0 && categoryPicture(category) == nullptr) {
        const std::int32_t level = PoiCategories::rows()[category].level;
        if (level == 0) break;
        std::int32_t above = category - 1;
        while (above > 0 && PoiCategories::rows()[above].level >= level) --above;
        category = above;
    }
    return category > 0 ? categoryPicture(category) : nullptr;
}

// --- FindPOIDlg --------------------------------------------------------------------------------

FindPOIDlg::FindPOIDlg(std::int32_t routeMode)
    : ui::OkCancelDlg({u"FindPOIDlg", nullptr}, true, false, false),
      routeMode_(routeMode != 0 ? 1 : 0),
      adapter_(std::make_unique<PoiCategoryListAdapter>(true)) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::SimpleListView(nullptr, adapter_.get());
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);
    setFocusOrder(list_, addButtonsToFocusOrder(0));
    setFocus(list_);
}

FindPOIDlg::~FindPOIDlg() {
    // The view draws from the adapter, which goes before the dialog's tree.
    delete list_;
    list_ = nullptr;
}

std::int32_t FindPOIDlg::run(const os::String& caption, bool routeMode) {
    FindPOIDlg dialog(routeMode ? 1 : 0);
    dialog.setCaption(caption);
    // Without an application nothing is shown and the dialog's initial result is returned.
    if (app::Application* application = app::Application::instance()) application->runModal(&dialog);
    return dialog.result;
}

void FindPOIDlg::setOpenNearest(OpenNearest open) { openNearestHook() = open; }

void FindPOIDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::OkCancelDlg::onWidgetCommand(widget, command);
    if (command.id == ui::ListView::kActivateCommand) chooseRow(static_cast<std::int32_t>(command.value));
}

void FindPOIDlg::chooseRow(std::int32_t row) {
    const std::int32_t category = adapter_->categoryAt(row);
    // Only negative numbers are turned away; 0 is the "All types" row and opens a list too.
    if (category < 0) return;
    const OpenNearest open = openNearestHook();
    if (open != nullptr)
        open(category, routeMode_);
    else
        FindNearestDlg::run(category, routeMode_);
    // A category chosen there comes first now.
    list_->markDirty();
}

void FindPOIDlg::back() {
    answer = kRejected;
    result = 0;
    closed = true;
}

}  // namespace screens
