// Lists of expandable rows: a tree of nodes flattened into the visible rows,
// the root first when it is shown, then the children of each expanded node
// in order, depth first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/lists/ListAdapter.h"

namespace ui {

class TreeListNode {
public:
    explicit TreeListNode(std::int32_t nodeId = -1) : id(nodeId) {}
    virtual ~TreeListNode() = default;

    const std::vector<std::unique_ptr<TreeListNode>>& children() const { return children_; }

    std::uint8_t expanded = 0;
    std::int32_t id;

private:
    // Only the adapter changes the tree: its visible rows point into it and
    // must be rebuilt after every change.
    friend class ArrayListAdapter;
    TreeListNode* addChild(std::unique_ptr<TreeListNode> child);
    TreeListNode* insertChild(std::size_t at, std::unique_ptr<TreeListNode> child);

    std::vector<std::unique_ptr<TreeListNode>> children_;
};

class ArrayListAdapter : public ListAdapter {
public:
    // Zones of a press: the check, the body, the right-hand part.
    static constexpr std::int32_t kZoneCheck = 1;
    static constexpr std::int32_t kZoneBody = 2;
    static constexpr std::int32_t kZoneRight = 3;

    ArrayListAdapter();

    std::int32_t count() override { return static_cast<std::int32_t>(visible_.size()); }

    // --- Operations after ListAdapter's -------------------------------------------
    // Flips the current row's node, flattens again and posts the own message.
    virtual void toggleExpanded();
    // 0 over the leading image, 1 over the check image after it, else 2.
    virtual std::int32_t hitZone(std::int32_t row, std::int32_t x);
    // The parts of the current row; null for a part the row does not have.
    virtual const graphics::ImageSpec* leadingImage() = 0;
    virtual const graphics::ImageSpec* checkImage(bool pressed) = 0;
    virtual const graphics::ImageSpec* rowFrame(bool pressed) = 0;
    virtual const graphics::ImageSpec* icon() = 0;
    virtual const graphics::ImageSpec* trailingImage() = 0;
    virtual const graphics::ImageSpec* innerFrame() = 0;
    virtual bool hasChildren(std::int32_t row);
    // The text of the current row in rect; with measureOnly (canvas null) it sets rect's bottom.
    virtual void drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) = 0;

    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    TreeListNode& root() { return root_; }
    // Tree changes; each rebuilds the visible rows, so no row outlives its node.
    // Takes ownership of child; returns it.
    TreeListNode* addNode(TreeListNode& parent, std::unique_ptr<TreeListNode> child);
    // As addNode, at position at among parent's children (past the end: last).
    TreeListNode* insertNode(TreeListNode& parent, std::size_t at, std::unique_ptr<TreeListNode> child);
    void removeChildren(TreeListNode& node);
    // Rebuilds the visible rows from the tree.
    void flatten();
    // Empties the rows and flattens again.
    void clear();
    // Depth first; null when no node has the id.
    TreeListNode* findNode(std::int32_t id);
    TreeListNode* nodeAt(std::int32_t row) const;
    void setIncludeRoot(bool include);

    std::int32_t checkPressedRow = -1;
    std::int32_t actionPressedRow = -1;
    std::int32_t pressedZone = kZoneBody;
    // The left x of the trailing image of the last drawn row.
    std::int32_t rightPartX = 0;

private:
    void addVisible(TreeListNode& node);

    TreeListNode root_;
    std::vector<TreeListNode*> visible_;
    std::uint8_t includeRoot_ = 1;
};

}  // namespace ui
