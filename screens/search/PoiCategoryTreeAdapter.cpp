#include "screens/search/PoiCategoryTreeAdapter.h"

#include <algorithm>
#include <memory>

#include "base/text/Locale.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "search/poi/PoiCategories.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace img = graphics::img;
using search::PoiCategories;

namespace {

// The side of the all-types picture while no group picture gives one.
constexpr std::int32_t kAllTypesPictureSide = 32;
// Group keys from this one on name a picture among the category pictures.
constexpr std::int32_t kFirstGroupPictureKey = 15000;

// A category of the tree: a group, or a row that starts a block of types
// (the rows after it in its block belong to it).
bool isCategoryTreeRow(const PoiCategories& categories, std::int32_t row) {
    if (categories.isGroup(row)) return true;
    std::int32_t first = 0, last = 0;
    return categories.categoryRange(row, first, last) && categories.blockStart(first) == row;
}

}  // namespace

PoiCategoryTreeAdapter::PoiCategoryTreeAdapter() : pictures_(PoiCategories::kRowCount) {
    const search::PoiCategoryRow* rows = PoiCategories::rows();
    const std::int32_t firstPicture = graphics::skinImageBlockFirst(graphics::SkinImageBlock::PoiGroup);
    const std::int32_t pictureCount = graphics::skinImageBlockSize(graphics::SkinImageBlock::PoiGroup);
    for (std::int32_t row = 1; row < PoiCategories::kRowCount; ++row) {
        const std::int32_t key = rows[row].groupKey;
        if (key >= kFirstGroupPictureKey && key - kFirstGroupPictureKey < pictureCount && firstPicture >= 0)
            pictures_[static_cast<std::size_t>(row)] =
                graphics::ImageSpec(nullptr, firstPicture + key - kFirstGroupPictureKey, 0, 0, 0, 1, nullptr);
    }
}

PoiCategoryTreeAdapter::~PoiCategoryTreeAdapter() = default;

void PoiCategoryTreeAdapter::addCategoryTree(ui::TreeListNode& top) {
    const PoiCategories& categories = PoiCategories::instance();
    const search::PoiCategoryRow* rows = PoiCategories::rows();
    struct Open {
        ui::TreeListNode* node;
        std::int32_t level;
    };
    std::vector<Open> open{{&top, -1}};
    for (std::int32_t row = 1; row < PoiCategories::kRowCount; ++row) {
        if (!isCategoryTreeRow(categories, row)) continue;
        const std::int32_t level = rows[row].level;
        while (open.size() > 1 && open.back().level >= level) open.pop_back();
        ui::TreeListNode* node = addNode(*open.back().node, std::make_unique<ui::TreeListNode>(row));
        open.push_back({node, level});
    }
}

std::int32_t PoiCategoryTreeAdapter::categoryAt(std::int32_t row) const {
    const ui::TreeListNode* node = nodeAt(row);
    return node != nullptr ? node->id : -1;
}

const graphics::ImageSpec* PoiCategoryTreeAdapter::leadingImage() {
    const std::int32_t row = currentIndex();
    const std::int32_t category = categoryAt(row);
    if (category <= 0) return nullptr;
    // The top-level groups stand without indent, but a top-level category
    // without a fold toggle takes the toggle's room, so that its picture and
    // name line up with the groups'.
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

const graphics::ImageSpec* PoiCategoryTreeAdapter::checkImage(bool pressed) {
    const ui::TreeListNode* node = nodeAt(currentIndex());
    if (node == nullptr || node->children().empty()) return nullptr;
    if (node->expanded) return pressed ? &img::kPoiGroupTreeUnfoldP : &img::kPoiGroupTreeUnfold;
    return pressed ? &img::kPoiGroupTreeFoldP : &img::kPoiGroupTreeFold;
}

const graphics::ImageSpec* PoiCategoryTreeAdapter::rowFrame(bool pressed) {
    if (hasChildren(currentIndex())) return pressed ? &img::kPoiFilterBgCutP : &img::kPoiFilterBgCut;
    return pressed ? &img::kPoiFilterBgRoundP : &img::kPoiFilterBgRound;
}

const graphics::ImageSpec* PoiCategoryTreeAdapter::icon() {
    return categoryPicture(categoryAt(currentIndex()));
}

const graphics::ImageSpec* PoiCategoryTreeAdapter::categoryPicture(std::int32_t category) {
    if (category == 0) {
        // The vector picture of all types, at the size of the groups' own
        // pictures so that its row lines up with the others.
        graphics::Point side{kAllTypesPictureSide, kAllTypesPictureSide};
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

void PoiCategoryTreeAdapter::drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    if (measureOnly || canvas == nullptr) {
        rect.y1 = std::max(rect.y1, rect.y0 + ui::skinFontHeight(kCategoryFont));
        return;
    }
    const std::int32_t category = categoryAt(currentIndex());
    if (category < 0) return;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kCategoryFont) : nullptr;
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

}  // namespace screens
