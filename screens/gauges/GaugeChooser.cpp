/*
 * Lets the user choose a gauge field in two steps within one dialog, whose stacked body shows
 * either the category list or the field list. Both lists draw from adapters that hold plain
 * pointers into the registry. The constructor fills the category rows once, by the display mask;
 * opening a category refills the field rows and turns the page, and a pick is written through the
 * caller's reference. Row activations and title button clicks both arrive in onWidgetCommand,
 * which chooses the step by the page shown. run wraps this for callers and turns the dialog's end
 * state into its two answers.
 */
#include "screens/gauges/GaugeChooser.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/window/Window.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "screens/gauges/GaugeRegistry.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace {

constexpr const char16_t* kCategoriesTitle = u"Categories";
constexpr const char16_t* kFieldsTitle = u"Data fields. Category \"%ls\"";

// Negative rows are turned away before the cast, which would make them huge. The -1 that rowOf
// gives for a missing item therefore yields null here.
template <class T>
T* itemAt(PtrListAdapter<T>& adapter, std::int32_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= adapter.items().size()) return nullptr;
    return adapter.items()[static_cast<std::size_t>(row)];
}

// Compares addresses, so only the very object the adapter holds is found. A null item gives -1 as
// long as the list holds no null.
template <class T>
std::int32_t rowOf(const PtrListAdapter<T>& adapter, const T* item) {
    const auto& items = adapter.items();
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<std::int32_t>(it - items.begin());
}

}  // namespace

// --- The adapters -----------------------------------------------------------------------

void GaugeGroupAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const GaugeGroup* group = itemAt(*this, currentRow_);
    // A measuring call answers only through rect.y1. A row outside the list takes the same path,
    // so it gets a height but is never dereferenced.
    if (measureOnly || canvas == nullptr || group == nullptr) {
        rect.y1 = rect.y0 + std::max(ui::skinFontHeight(kLabelFont), minContentHeight());
        return;
    }
    drawTexts(*canvas, rect, os::tr(group->caption()), os::String(), os::String());
}

void GaugeKindAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    GaugeKind* kind = itemAt(*this, currentRow_);
    if (measureOnly || canvas == nullptr || kind == nullptr) {
        // Caption and description take a line each, so their font heights are added: 20 and 14
        // give a row of 34, unless minContentHeight is larger.
        rect.y1 = rect.y0 + std::max(ui::skinFontHeight(kLabelFont) + ui::skinFontHeight(kDescriptionFont),
                                     minContentHeight());
        return;
    }
    drawTexts(*canvas, rect, kind->caption(), kind->description(), os::String());
}

// --- GaugeChooser -----------------------------------------------------------------------

GaugeChooser::GaugeChooser(const GaugeRegistry& registry, GaugeKind*& current, std::uint32_t mask)
    : ListPageDlg({kCategoriesTitle, nullptr}),
      registry_(registry),
      current_(current),
      mask_(mask),
      categories_(std::make_unique<GaugeGroupAdapter>()),
      fields_(std::make_unique<GaugeKindAdapter>()) {
    // Without a current field the group stays null, rowOf finds nothing, and the selection below
    // falls to the first row.
    const GaugeGroup* currentGroup = current_ != nullptr ? registry_.group(current_->group()) : nullptr;
    for (std::int32_t number = 0; number < GaugeRegistry::kGroupCount; ++number) {
        const GaugeGroup* group = registry_.group(number);
        if (group == nullptr) continue;
        const auto& kinds = group->kinds();
        // One selectable field is enough to list a category. Categories without one are skipped,
        // so a row is not a group number and must be turned into a group through the adapter.
        const bool offered =
            std::any_of(kinds.begin(), kinds.end(), [this](const std::unique_ptr<GaugeKind>& kind) {
                return registry_.isSelectable(*kind, mask_);
            });
        if (offered) categories_->items().push_back(group);
    }
    // rowOf's -1 for an unlisted group is lifted to row 0. An empty list gets row 0 too, which
    // itemAt later answers with null.
    categories_->setSelectedRow(std::max(rowOf<const GaugeGroup>(*categories_, currentGroup), 0));

    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    stack_ = new ui::StackedLayout(nullptr);
    stack_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(stack_, 0, 0);
    categoryList_ = new ui::ListView(nullptr, categories_.get(), true, false);
    categoryList_->setFlags(ui::Widget::kFillBoth);
    categoryList_->setHighlight(true);
    // The lists are added in the order of the page constants, kCategoryPage 0 and then kFieldPage
    // 1. page() and setCurrent go by these numbers, so the two orders must change together.
    stack_->addChild(categoryList_);
    fieldList_ = new ui::ListView(nullptr, fields_.get(), true, false);
    fieldList_->setFlags(ui::Widget::kFillBoth);
    fieldList_->setHighlight(true);
    stack_->addChild(fieldList_);
    stack_->setCurrent(kCategoryPage);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kLeftKind, os::String());
    rightButton_ = addRightButton(kRightKind, os::String());
    setFocusOrder(categoryList_, 0);
    setFocusOrder(fieldList_, 1);
    setFocusOrder(leftButton_, 2);
    setFocusOrder(rightButton_, 3);
    setFocus(categoryList_);
}

GaugeChooser::~GaugeChooser() {
    // The views listen to the adapters, which die before the dialog's tree.
    delete categoryList_;
    delete fieldList_;
    categoryList_ = nullptr;
    fieldList_ = nullptr;
}

bool GaugeChooser::run(GaugeKind*& current, bool& closedToMap, std::uint32_t mask) {
    // Cleared before the early return, so the caller gets a definite answer even when no registry
    // is installed.
    closedToMap = false;
    const GaugeRegistry* registry = GaugeRegistry::installed();
    if (registry == nullptr) return false;
    // The chooser keeps a reference to current, not a copy, so a pick is already in the caller's
    // variable when the modal run ends.
    GaugeChooser chooser(*registry, current, mask);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&chooser);
    closedToMap = chooser.result == app::Window::kCloseWithParent;
    return chooser.picked();
}

std::int32_t GaugeChooser::page() const { return stack_->current(); }

ui::ListView* GaugeChooser::listView() { return page() == kFieldPage ? fieldList_ : categoryList_; }

void GaugeChooser::openCategory(std::int32_t row) {
    const GaugeGroup* group = itemAt(*categories_, row);
    if (group == nullptr) return;
    // Keeps the opened row selected, so stepping back shows the category the user came from.
    categories_->setSelectedRow(row);
    std::vector<GaugeKind*>& items = fields_->items();
    // The rows are borrowed from the group's unique_ptrs and rebuilt at each opening, so rows of
    // the category opened before do not remain.
    items.clear();
    for (const std::unique_ptr<GaugeKind>& kind : group->kinds())
        if (registry_.isSelectable(*kind, mask_)) items.push_back(kind.get());
    // Worked out after the refill, since it searches the new rows. When the current field belongs
    // to another category or is not offered for the mask, the first row is selected.
    fields_->setSelectedRow(std::max(rowOf<GaugeKind>(*fields_, current_), 0));
    fields_->postChanged();
    setCaption(os::String::format(os::tr(kFieldsTitle).c_str(), os::tr(group->caption())));
    stack_->setCurrent(kFieldPage);
    fieldList_->relayoutUp();
    fieldList_->ensureVisible();
    // The focus moves along with the page, so that Enter goes to the list the user sees.
    setFocus(fieldList_);
}

void GaugeChooser::pickField(std::int32_t row) {
    GaugeKind* kind = itemAt(*fields_, row);
    if (kind == nullptr) return;
    // Changes the caller's pointer. A row outside the list has returned by now, leaving the
    // pointer as it was and the dialog open.
    current_ = kind;
    picked_ = 1;
    answer = kAccepted;
    closed = true;
    // Differs from the code closeToMap stores, which is how run tells a pick from the map button.
    result = 0;
}

void GaugeChooser::showCategories() {
    setCaption(os::tr(kCategoriesTitle));
    stack_->setCurrent(kCategoryPage);
    categoryList_->relayoutUp();
    categoryList_->ensureVisible();
    setFocus(categoryList_);
}

void GaugeChooser::back() {
    if (page() == kFieldPage) {
        showCategories();
        return;
    }
    reject();
}

// Leaves current_ and picked_ alone, so run returns false and reports closedToMap as true.
void GaugeChooser::closeToMap() {
    ui::MapWindowHooks::showOnTop();
    answer = kToMap;
    result = app::Window::kCloseWithParent;
    closed = true;
}

void GaugeChooser::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ListPageDlg::onWidgetCommand(widget, command);
    // The lists' row commands carry the row, not the sender.
    if (command.id == ui::ListView::kActivateCommand) {
        const auto row = static_cast<std::int32_t>(command.value);
        if (page() == kFieldPage)
            pickField(row);
        else
            openCategory(row);
        return;
    }
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_)
        back();
    else if (widget == rightButton_)
        closeToMap();
}

}  // namespace screens
