/*
 * Turns presses and releases on the message list into commands. A press marks the row and reports
 * a change; a release clears the mark, hit-tests the row under the pointer and posts a tap for its
 * zone, then another change. The tapped row is the one under the release, whichever row was
 * pressed. Zones come from the model when it is also a MessageRowRenderer; otherwise a press is
 * only swallowed and a release on a row is a body tap.
 */
#include "screens/friends/chat/MessageListView.h"

#include "ui/core/UIEvent.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

std::int32_t MessageRowRenderer::hitTest(std::int32_t row, std::int32_t x, std::int32_t rowWidth) {
    const std::int32_t senderWidth = senderAreaWidth(row, rowWidth);
    hitRow_ = row;
    // A row without a sender area has width 0, so x from 0 up falls in the body. With width 50, x
    // 49 is sender and 50 is body.
    hitZone_ = x < senderWidth ? kSenderZone : kBodyZone;
    return hitZone_;
}

MessageListView::MessageListView(ui::Widget* parent, ui::ListAdapterBase* model, bool twoZones)
    : ui::ListView(parent, model, true, true),
      renderer_(dynamic_cast<MessageRowRenderer*>(model)),
      twoZones_(twoZones ? 1 : 0) {}

MessageListView::~MessageListView() = default;

std::int32_t MessageListView::zoneAt(std::int32_t row, const ui::UIEvent& event) {
    // A model that knows of no sender areas has bodies only.
    if (!renderer_) return MessageRowRenderer::kBodyZone;
    // The event's x is relative to the view; the renderer expects it relative to the row.
    return renderer_->hitTest(row, event.x - viewport_.x0, rowWidth_);
}

void MessageListView::onPress(ui::UIEvent& event) {
    event.handled = 1;
    if (!renderer_) return;
    const std::int32_t row = rowAt(event.position(), nullptr);
    if (row >= 0) {
        pressedRow_ = row;
        // With two zones the press selects nothing; the zone is looked up only so that the
        // renderer remembers the hit.
        if (twoZones_)
            zoneAt(row, event);
        else
            adapter_->setPressedRow(row);
        adapter_->setPressed(true);
    }
    event.postCommand(new ui::Command(kChangedCommand, this));
}

void MessageListView::onRelease(ui::UIEvent& event) {
    event.handled = 1;
    // The press ends wherever the pointer goes up; only a release on a row
    // is a tap.
    const bool wasPressed = adapter_ && adapter_->isPressed();
    if (adapter_) adapter_->setPressed(false);
    pressedRow_ = -1;
    const std::int32_t row = adapter_ ? rowAt(event.position(), nullptr) : -1;
    if (row < 0) {
        // Without a row there is no command to announce the end of the press, so the view asks for
        // its own redraw.
        if (wasPressed) markDirty();
        return;
    }
    const std::int32_t zone = zoneAt(row, event);
    // With one zone a sender hit matches neither branch, and only the change below is posted.
    if (zone == MessageRowRenderer::kSenderZone && twoZones_)
        event.postCommand(new ui::Command(kSenderTapCommand, static_cast<std::intptr_t>(row)));
    else if (zone == MessageRowRenderer::kBodyZone)
        event.postCommand(new ui::Command(kBodyTapCommand, static_cast<std::intptr_t>(row)));
    event.postCommand(new ui::Command(kChangedCommand, this));
}

void MessageListView::onClick(ui::UIEvent& event) {
    if (adapter_ && rowAt(event.position(), nullptr) >= 0) event.handled = 1;
}

}  // namespace screens
