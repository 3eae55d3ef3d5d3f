/*
 * Keeps a tree of nodes and, beside it, a flat list of plain pointers to the nodes now visible;
 * row numbers index that list. The tree changes made here end in flatten(), which keeps those
 * pointers on live nodes. Code that sets a node's expanded field directly sees no effect on the
 * rows until the next flatten(). Drawing and measuring share one pass, drawContent(), which cuts
 * the row's box down from the outside in and asks the subclass for each part of the current row.
 */
#include "ui/lists/ArrayListAdapter.h"

#include <algorithm>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"

namespace ui {

using graphics::Rect;

TreeListNode* TreeListNode::addChild(std::unique_ptr<TreeListNode> child) {
    // The node stays where it is when the vector grows, since only the owning pointers move; the
    // returned pointer stays valid until the node is removed.
    children_.push_back(std::move(child));
    return children_.back().get();
}

TreeListNode* TreeListNode::insertChild(std::size_t at, std::unique_ptr<TreeListNode> child) {
    // A position past the end is clamped: 9 among 3 children inserts at 3.
    const auto where = children_.begin() + static_cast<std::ptrdiff_t>(std::min(at, children_.size()));
    return children_.insert(where, std::move(child))->get();
}

ArrayListAdapter::ArrayListAdapter() : ListAdapter(false) {
    // Even backgrounds get the plain picture and odd ones the P picture. Stepping by two relies on
    // an even count.
    for (std::int32_t pair = 0; pair < kBackgroundCount; pair += 2) {
        setBackground(pair, graphics::img::kPoiFilterBgRound);
        setBackground(pair + 1, graphics::img::kPoiFilterBgRoundP);
    }
    // Gives a new list its first row, the root, as includeRoot_ starts at 1.
    flatten();
}

void ArrayListAdapter::addVisible(TreeListNode& node) {
    // A collapsed node cuts off its whole subtree, but the descendants keep their own flags and
    // come back as they were.
    if (!node.expanded) return;
    for (const auto& child : node.children()) {
        visible_.push_back(child.get());
        addVisible(*child);
    }
}

void ArrayListAdapter::flatten() {
    visible_.clear();
    // includeRoot_ governs only the root's own row. Its children depend on root_.expanded, so a
    // hidden, collapsed root gives no rows.
    if (includeRoot_) visible_.push_back(&root_);
    addVisible(root_);
}

// The tree is kept, so the rows of the same nodes come back.
void ArrayListAdapter::clear() { flatten(); }

TreeListNode* ArrayListAdapter::addNode(TreeListNode& parent, std::unique_ptr<TreeListNode> child) {
    TreeListNode* added = parent.addChild(std::move(child));
    // Rebuilds the rows but posts no message, unlike toggleExpanded().
    flatten();
    return added;
}

TreeListNode* ArrayListAdapter::insertNode(TreeListNode& parent, std::size_t at,
                                           std::unique_ptr<TreeListNode> child) {
    TreeListNode* added = parent.insertChild(at, std::move(child));
    flatten();
    return added;
}

void ArrayListAdapter::removeChildren(TreeListNode& node) {
    // The nodes die only after the rows were rebuilt without them.
    std::vector<std::unique_ptr<TreeListNode>> gone;
    gone.swap(node.children_);
    flatten();
}

void ArrayListAdapter::setIncludeRoot(bool include) {
    includeRoot_ = include ? 1 : 0;
    flatten();
}

namespace {
TreeListNode* findIn(TreeListNode& node, std::int32_t id) {
    // Collapsed subtrees are searched too. With duplicate ids the first in depth-first order wins;
    // the root has the default id -1.
    if (node.id == id) return &node;
    for (const auto& child : node.children())
        if (TreeListNode* found = findIn(*child, id)) return found;
    return nullptr;
}
}  // namespace

TreeListNode* ArrayListAdapter::findNode(std::int32_t id) { return findIn(root_, id); }

TreeListNode* ArrayListAdapter::nodeAt(std::int32_t row) const {
    if (row < 0 || row >= static_cast<std::int32_t>(visible_.size())) return nullptr;
    return visible_[static_cast<std::size_t>(row)];
}

bool ArrayListAdapter::hasChildren(std::int32_t row) {
    const TreeListNode* node = nodeAt(row);
    return node && !node->children().empty();
}

void ArrayListAdapter::toggleExpanded() {
    TreeListNode* node = nodeAt(currentIndex());
    if (!node) return;
    // Only rows after the current one come or go, so the current index still names the same node.
    node->expanded = node->expanded ? 0 : 1;
    flatten();
    // Posted after the rebuild, so a listener finds the new rows.
    postChanged();
}

namespace {
graphics::Point sizeOf(const graphics::ImageSpec* image) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!image || !cache) return {0, 0};
    return cache->imageSize(*image);
}
}  // namespace

std::int32_t ArrayListAdapter::hitZone(std::int32_t row, std::int32_t x) {
    // The image getters answer for the current row, so the asked row takes its place for the two
    // calls and is then put back.
    const std::int32_t saved = currentRow_;
    currentRow_ = row;
    const std::int32_t leading = sizeOf(leadingImage()).x;
    const std::int32_t check = sizeOf(checkImage(true)).x;
    currentRow_ = saved;
    if (x < leading) return 0;
    // With a leading image 16 wide and a check 24 wide, x = 15 gives 0, 16 to 39 give 1, and 40
    // gives 2.
    if (x < leading + check) return 1;
    return 2;
}

void ArrayListAdapter::drawContent(graphics::Canvas* canvas, Rect& rect, bool measureOnly) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    const std::int32_t row = currentIndex();
    Rect box = rect;
    std::int32_t contentHeight = 0;
    const auto leadingPart = [&](const graphics::ImageSpec* image) {
        if (!image) return;
        const graphics::Point size = sizeOf(image);
        if (!measureOnly && canvas && cache)
            Frame::drawBox(*cache, *canvas, {box.x0, box.y0, box.x0 + size.x, box.y1}, *image);
        // The box narrows when measuring too, because the height of the text can depend on the
        // width left to it.
        box.x0 += size.x;
        contentHeight = std::max(contentHeight, size.y);
    };
    leadingPart(leadingImage());
    leadingPart(checkImage(checkPressedRow == row && pressedZone == kZoneCheck));
    if (const graphics::ImageSpec* trailing = trailingImage()) {
        const graphics::Point size = sizeOf(trailing);
        box.x1 -= size.x;
        rightPartX = box.x1;
        if (!measureOnly && canvas && cache)
            Frame::drawBox(*cache, *canvas, {box.x1, box.y0, box.x1 + size.x, box.y1}, *trailing);
        contentHeight = std::max(contentHeight, size.y);
    }
    // What sits inside the row frame, and the frame's own top and bottom.
    std::int32_t framedHeight = 0;
    std::int32_t frameMargins = 0;
    if (const graphics::ImageSpec* frame =
            rowFrame(selectedRow_ == row && pressedZone == kZoneBody && pressed_)) {
        if (!measureOnly && canvas && cache) Frame::drawBox(*cache, *canvas, box, *frame);
        const graphics::Picture picture = loadPicture(*frame);
        box = Frame::innerRect(picture, box, 0);
        frameMargins = Frame::verticalMargins(picture, 0);
    }
    if (const graphics::ImageSpec* image = icon()) {
        const graphics::Point size = sizeOf(image);
        // The scaled size is truncated: 25 at a scale of 1.5 becomes 37.
        const std::int32_t w = static_cast<std::int32_t>(static_cast<float>(size.x) * scale());
        const std::int32_t h = static_cast<std::int32_t>(static_cast<float>(size.y) * scale());
        if (!measureOnly && canvas && cache) {
            const std::int32_t top = box.y0 + (box.height() - h) / 2;
            Frame::drawBox(*cache, *canvas, {box.x0, top, box.x0 + w, top + h}, *image);
        }
        box.x0 += w;
        framedHeight = std::max(framedHeight, h);
    }
    std::int32_t innerMargins = 0;
    if (const graphics::ImageSpec* inner = innerFrame()) {
        if (!measureOnly && canvas && cache) Frame::drawBox(*cache, *canvas, box, *inner);
        const graphics::Picture picture = loadPicture(*inner);
        box = Frame::innerRect(picture, box, 0);
        innerMargins = Frame::verticalMargins(picture, 0);
    }
    Rect text = box;
    // Measuring starts from an empty height, and drawText() moves the bottom down.
    if (measureOnly) text.y1 = text.y0;
    drawText(measureOnly ? nullptr : canvas, text, measureOnly);
    if (measureOnly) {
        // Icon and text lie side by side, so the taller one counts, the text with its inner
        // margins. Text 55 and inner margins 4 make 59, and frame margins 6 make 65.
        framedHeight = std::max(framedHeight, innerMargins + text.height());
        // The result excludes the margins of the row background, so they come off the standard row
        // height before the comparison.
        contentHeight = std::max({contentHeight, frameMargins + framedHeight,
                                  rowHeightAt(row) - Frame::verticalMargins(currentBackground(), 0)});
        rect.y1 = rect.y0 + contentHeight;
    }
}

}  // namespace ui
