#include "screens/search/FindPOIDlg.h"

#include <algorithm>
#include <memory>

#include "app/core/Application.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "screens/search/FindNearestDlg.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace img = graphics::img;
using search::PoiCategories;

namespace {

// The skin font of the category names: "TreeListItemLabelFont".
constexpr std::int32_t kCategoryFont = 60;
// Group keys from this one on name a picture among the category pictures.
constexpr std::int32_t kPictureKeyBase = 15000;
constexpr std::uint32_t kRecentSlots = 10;
// The picture of all types when no group picture tells its size.
constexpr std::int32_t kAllTypesSide = 32;

// A category of the tree: a group, or the row that starts a block of types.
bool isListedCategory(const PoiCategories& categories, std::int32_t row) {
    if (categories.isGroup(row)) return true;
    std::int32_t first = 0, last = 0;
    return categories.categoryRange(row, first, last) && categories.blockStart(first) == row;
}

FindPOIDlg::OpenNearest& openNearestHook() {
    static FindPOIDlg::OpenNearest open = nullptr;
    return open;
}

}  // namespace

// --- PoiCategoryListAdapter --------------------------------------------------------------------

PoiCategoryListAdapter::PoiCategoryListAdapter(bool recentGroup) : pictures_(PoiCategories::kRowCount) {
    const PoiCategories& categories = PoiCategories::instance();
    const search::PoiCategoryRow* rows = PoiCategories::rows();
    const std::int32_t firstPicture = graphics::skinImageBlockFirst(graphics::SkinImageBlock::PoiGroup);
    const std::int32_t pictureCount = graphics::skinImageBlockSize(graphics::SkinImageBlock::PoiGroup);
    for (std::int32_t row = 1; row < PoiCategories::kRowCount; ++row) {
        const std::int32_t key = rows[row].groupKey;
        if (key >= kPictureKeyBase && key - kPictureKeyBase < pictureCount && firstPicture >= 0)
            pictures_[static_cast<std::size_t>(row)] =
                graphics::ImageSpec(nullptr, firstPicture + key - kPictureKeyBase, 0, 0, 0, 1, nullptr);
    }
    if (recentGroup) {
        os::IntListSetting& recent = settings::Settings::instance().FindHistoryItems;
        for (std::uint32_t i = 0; i < kRecentSlots; ++i) {
            const std::int32_t category = recent.getAt(i, 0);
            if (category <= 0 || category >= static_cast<std::int32_t>(categories.count())) continue;
            addNode(root(), std::make_unique<ui::TreeListNode>(category));
            ++recentCount_;
        }
    }
    addNode(root(), std::make_unique<ui::TreeListNode>(0));
    // The tree in table order, each row under the nearest row before it of
    // a smaller level.
    struct Open {
        ui::TreeListNode* node;
        std::int32_t level;
    };
    std::vector<Open> open{{&root(), -1}};
    for (std::int32_t row = 1; row < PoiCategories::kRowCount; ++row) {
        if (!isListedCategory(categories, row)) continue;
        const std::int32_t level = rows[row].level;
        while (open.size() > 1 && open.back().level >= level) open.pop_back();
        ui::TreeListNode* node = addNode(*open.back().node, std::make_unique<ui::TreeListNode>(row));
        open.push_back({node, level});
    }
    root().expanded = 1;
    setIncludeRoot(false);
    flatten();
}

PoiCategoryListAdapter::~PoiCategoryListAdapter() = default;

std::int32_t PoiCategoryListAdapter::categoryAt(std::int32_t row) const {
    const ui::TreeListNode* node = nodeAt(row);
    return node != nullptr ? node->id : -1;
}

void PoiCategoryListAdapter::toggle(std::int32_t row) {
    if (!hasChildren(row)) return;
    setCurrent(row);
    toggleExpanded();
    endIteration();
}

const graphics::ImageSpec* PoiCategoryListAdapter::leadingImage() {
    const std::int32_t row = currentIndex();
    const std::int32_t category = categoryAt(row);
    if (category <= 0 || row < recentCount_) return nullptr;
    switch (PoiCategories::rows()[category].level) {
    case 0:
        return hasChildren(row) ? nullptr : &img::kPoiGroupSpace1;
    case 1:
        return &img::kPoiGroupSpace1;
    default:
        return &img::kPoiGroupSpace2;
    }
}

const graphics::ImageSpec* PoiCategoryListAdapter::checkImage(bool pressed) {
    const ui::TreeListNode* node = nodeAt(currentIndex());
    if (node == nullptr || node->children().empty()) return nullptr;
    if (node->expanded) return pressed ? &img::kPoiGroupTreeUnfoldP : &img::kPoiGroupTreeUnfold;
    return pressed ? &img::kPoiGroupTreeFoldP : &img::kPoiGroupTreeFold;
}

const graphics::ImageSpec* PoiCategoryListAdapter::rowFrame(bool pressed) {
    if (hasChildren(currentIndex())) return pressed ? &img::kPoiFilterBgCutP : &img::kPoiFilterBgCut;
    return pressed ? &img::kPoiFilterBgRoundP : &img::kPoiFilterBgRound;
}

const graphics::ImageSpec* PoiCategoryListAdapter::icon() {
    std::int32_t category = categoryAt(currentIndex());
    if (category == 0) {
        // The picture of all types, at the size of the groups' pictures.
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
    // A category without a picture of its own shows its group's.
    while (category > 0 && pictures_[static_cast<std::size_t>(category)].kind == 0) {
        const std::int32_t level = PoiCategories::rows()[category].level;
        std::int32_t above = category - 1;
        while (above > 0 && PoiCategories::rows()[above].level >= level) --above;
        if (level == 0) break;
        category = above;
    }
    if (category <= 0 || category >= static_cast<std::int32_t>(pictures_.size())) return nullptr;
    const graphics::ImageSpec& picture = pictures_[static_cast<std::size_t>(category)];
    return picture.kind != 0 ? &picture : nullptr;
}

void PoiCategoryListAdapter::drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    if (measureOnly || canvas == nullptr) {
        rect.y1 = std::max(rect.y1, rect.y0 + ui::skinFontHeight(kCategoryFont));
        return;
    }
    const std::int32_t category = categoryAt(currentIndex());
    if (category < 0) return;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kCategoryFont) : nullptr;
    if (font == nullptr) return;
    std::uint32_t flags = graphics::kTextSingleLine | graphics::kTextMiddle;
    if (os::Locale::instance().isRightToLeft()) flags |= graphics::kTextRight;
    const graphics::Picture& background = currentBackground();
    graphics::TextLayout layout(1);
    const os::String text = PoiCategories::instance().categoryName(category);
    layout.drawOnCanvas(*canvas, rect, *font, background.colours[0], background.colours[2],
                        background.colours[1], graphics::TextRange(text), flags);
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
