#include "screens/search/PoiFilterGroupList.h"

#include <algorithm>
#include <memory>

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/map/MapWindowSeam.h"
#include "app/window/Window.h"
#include "base/text/Locale.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/search/PoiFilterDlg.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "search/poi/PoiCategories.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;
using search::PoiCategories;
using search::PoiFilterCategories;

namespace {

// The side of the all-types picture while no group picture gives one.
constexpr std::int32_t kAllTypesSide = 32;
// Group keys from this one on name a picture among the category pictures.
constexpr std::int32_t kFirstPictureKey = 15000;

// A category of the tree: a group, or a row that starts a block of types
// (the rows after it in its block belong to it).
bool isTreeCategory(const PoiCategories& categories, std::int32_t row) {
    if (categories.isGroup(row)) return true;
    std::int32_t first = 0, last = 0;
    return categories.categoryRange(row, first, last) && categories.blockStart(first) == row;
}

}  // namespace

// --- PoiFilterGroupAdapter ------------------------------------------------------------------

PoiFilterGroupAdapter::PoiFilterGroupAdapter(PoiFilterCategories& filter)
    : Listener(filter),
      filter_(filter),
      states_(PoiCategories::kRowCount, kNone),
      pictures_(PoiCategories::kRowCount) {
    const PoiCategories& categories = PoiCategories::instance();
    const search::PoiCategoryRow* rows = PoiCategories::rows();
    const std::int32_t firstPicture = graphics::skinImageBlockFirst(graphics::SkinImageBlock::PoiGroup);
    const std::int32_t pictureCount = graphics::skinImageBlockSize(graphics::SkinImageBlock::PoiGroup);
    for (std::int32_t row = 1; row < PoiCategories::kRowCount; ++row) {
        const std::int32_t key = rows[row].groupKey;
        if (key >= kFirstPictureKey && key - kFirstPictureKey < pictureCount && firstPicture >= 0)
            pictures_[static_cast<std::size_t>(row)] =
                graphics::ImageSpec(nullptr, firstPicture + key - kFirstPictureKey, 0, 0, 0, 1, nullptr);
    }
    // The rows in table order, each under the nearest row before it of a
    // smaller level; "All types" holds them all.
    root().id = 0;
    root().expanded = 1;
    struct Open {
        ui::TreeListNode* node;
        std::int32_t level;
    };
    std::vector<Open> open{{&root(), -1}};
    for (std::int32_t row = 1; row < PoiCategories::kRowCount; ++row) {
        if (!isTreeCategory(categories, row)) continue;
        const std::int32_t level = rows[row].level;
        while (open.size() > 1 && open.back().level >= level) open.pop_back();
        ui::TreeListNode* node = addNode(*open.back().node, std::make_unique<ui::TreeListNode>(row));
        open.push_back({node, level});
    }
    setIncludeRoot(true);
    recompute();
}

PoiFilterGroupAdapter::~PoiFilterGroupAdapter() = default;

std::int32_t PoiFilterGroupAdapter::categoryAt(std::int32_t row) const {
    const ui::TreeListNode* node = nodeAt(row);
    return node != nullptr ? node->id : -1;
}

std::int32_t PoiFilterGroupAdapter::stateAt(std::int32_t row) const {
    const std::int32_t category = categoryAt(row);
    if (category < 0 || category >= static_cast<std::int32_t>(states_.size())) return kNone;
    return states_[static_cast<std::size_t>(category)];
}

void PoiFilterGroupAdapter::recompute() {
    for (std::size_t category = 0; category < states_.size(); ++category) {
        std::int32_t first = 0, last = 0;
        const auto id = static_cast<std::int32_t>(category);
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
    postChanged();
}

const graphics::ImageSpec* PoiFilterGroupAdapter::leadingImage() {
    const std::int32_t row = currentIndex();
    const std::int32_t category = categoryAt(row);
    if (category <= 0) return nullptr;
    // The rows stand indented by their level; the top-level groups not at
    // all, but a top-level category without a fold toggle takes the
    // toggle's room, so that its picture and name line up with the groups'.
    switch (PoiCategories::rows()[category].level) {
    case 0:
        return hasChildren(row) ? nullptr : &img::kPoiGroupSpace1;
    case 1:
        return &img::kPoiGroupSpace1;
    case 2:
        return &img::kPoiGroupSpace2;
    case 3:
        return &img::kPoiGroupSpace3;
    default:
        return nullptr;
    }
}

const graphics::ImageSpec* PoiFilterGroupAdapter::checkImage(bool pressed) {
    const ui::TreeListNode* node = nodeAt(currentIndex());
    if (node == nullptr || node->children().empty()) return nullptr;
    if (node->expanded) return pressed ? &img::kPoiGroupTreeUnfoldP : &img::kPoiGroupTreeUnfold;
    return pressed ? &img::kPoiGroupTreeFoldP : &img::kPoiGroupTreeFold;
}

const graphics::ImageSpec* PoiFilterGroupAdapter::rowFrame(bool pressed) {
    if (hasChildren(currentIndex())) return pressed ? &img::kPoiFilterBgCutP : &img::kPoiFilterBgCut;
    return pressed ? &img::kPoiFilterBgRoundP : &img::kPoiFilterBgRound;
}

const graphics::ImageSpec* PoiFilterGroupAdapter::icon() {
    const std::int32_t category = categoryAt(currentIndex());
    if (category == 0) {
        // The vector picture of all types, at the size of the groups' own
        // pictures so that the first row lines up with the others.
        graphics::Point side{kAllTypesSide, kAllTypesSide};
        graphics::ImageCache* cache = ui::Toolkit::imageCache();
        for (const graphics::ImageSpec& picture : pictures_) {
            if (picture.kind == 0 || cache == nullptr) continue;
            const graphics::Point size = cache->imageSize(picture);
            if (size.x > 1 && size.y > 1) side = size;
            break;
        }
        allTypes_ =
            graphics::ImageSpec::vectorImageOfSize(static_cast<std::int16_t>(img::kPoiGroupAllVgpb.named.id),
                                                   side);
        return &allTypes_;
    }
    if (category < 0 || category >= static_cast<std::int32_t>(pictures_.size())) return nullptr;
    const graphics::ImageSpec& picture = pictures_[static_cast<std::size_t>(category)];
    return picture.kind != 0 ? &picture : nullptr;
}

const graphics::ImageSpec* PoiFilterGroupAdapter::trailingImage() {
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

void PoiFilterGroupAdapter::drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    if (measureOnly || canvas == nullptr) {
        rect.y1 = std::max(rect.y1, rect.y0 + ui::skinFontHeight(kLabelFont));
        return;
    }
    const std::int32_t category = categoryAt(currentIndex());
    if (category < 0) return;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kLabelFont) : nullptr;
    if (font == nullptr) return;
    // One line in the middle of the row, on the right in right-to-left interfaces.
    std::uint32_t flags = graphics::kTextSingleLine | graphics::kTextMiddle;
    if (os::Locale::instance().isRightToLeft()) flags |= graphics::kTextRight;
    const graphics::Picture& background = currentBackground();
    graphics::TextLayout layout(1);
    const os::String text = PoiCategories::instance().categoryName(category);
    layout.drawOnCanvas(*canvas, rect, *font, background.colours[0], background.colours[2],
                        background.colours[1], graphics::TextRange(text), flags);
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
    state.enabled = filter_.shown(category) == PoiFilterCategories::Shown::All ? 0 : 1;
    filter_.setValues(category, state, PoiFilterCategories::kApplyEnabled);
    modified_ = 1;
    adapter_->recompute();
}

void PoiFilterGroupList::editRow(std::int32_t row) {
    const std::int32_t category = adapter_->categoryAt(row);
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (category < 0 || application == nullptr) return;
    POIFilterDlg dialog(category, filter_);
    application->runModal(&dialog);
    if (dialog.answer == kAccepted) modified_ = 1;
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
    if (changed != nullptr) *changed = list.result != 0;
    // The map keeps what it drew and labelled: dropping that marks it for
    // drawing anew under the filter as it now stands, on the next update.
    if (app::MapWindowSeam* map = application->mapWindow()) map->flushMapView();
    application->requestUpdate();
}

void addPoiFilterPage(SettingsPageRegistry& pages) {
    pages.add(MainMenu::kPoiFilter, [] {
        bool changed = false;
        showPoiFilterList(&changed);
        return changed;
    });
}

}  // namespace screens
