// The dialog's transient content: popups shown one at a time for a while,
// with the ones that arrive meanwhile waiting their turn, and the status
// panel of a long operation.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ProgressBar.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/Balloon.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/StatusPanel.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace {

// Used both for the label's font and, through fontSize, for its pixel size, so the two must stay
// the same index.
constexpr std::int32_t kBalloonFont = 4;  // "Font"
// When neither the caller nor the setting gives a time.
constexpr std::int32_t kFallbackPopupSeconds = 30;

// Pixel size of a font of the current skin, or 0 when there is no skin, no font at the index or no
// descriptor. The local reference keeps the skin in place while the raw font and descriptor
// pointers are read.
std::int32_t fontSize(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(index) : nullptr;
    const graphics::FontDescriptor* descriptor = font ? font->descriptor() : nullptr;
    return descriptor ? static_cast<std::int32_t>(descriptor->pixelSize) : 0;
}

}  // namespace

// --- Popups ------------------------------------------------------------------------

void BaseDlg::showPopup(Widget* widget, std::int32_t seconds) {
    // From here on the dialog owns the widget: it is shown, queued or deleted, so a caller must
    // not delete it or rely on it afterwards.
    if (!widget) return;
    if (popup_) {
        // A list that cannot grow must not leak the widget it was handed.
        if (!pendingPopups_.pushBack(PendingPopup{widget, seconds})) delete widget;
        return;
    }
    popup_ = widget;
    // A dialog without a content widget shows its popup directly on the root.
    Widget* content = contentWidget();
    (content ? content : root_.get())->addChild(widget);
    startPopupTimer(seconds);
    DialogServices::requestUpdate();
}

// Replaces the running popup timer, so one popup's time cannot cut the next one short.
void BaseDlg::startPopupTimer(std::int32_t seconds) {
    Toolkit::killTimer(popupTimer_);
    // A negative time would become a period of weeks: it counts as none given.
    if (seconds <= 0) seconds = settings::Settings::instance().HideMenuTime.get();
    if (seconds <= 0) seconds = kFallbackPopupSeconds;
    // The product is taken in 64 bits and capped at what the timer's 32-bit period holds:
    // 5,000,000 s would be 5,000,000,000 ms and becomes 4,294,967,295 instead of wrapping to a
    // short time.
    const std::int64_t ms = std::min<std::int64_t>(static_cast<std::int64_t>(seconds) * 1000,
                                                   std::numeric_limits<std::uint32_t>::max());
    popupTimer_ = Toolkit::startTimer(static_cast<std::uint32_t>(ms), this);
}

// With keepPending false the queue is emptied first, so showNext then finds nothing to show.
void BaseDlg::closePopup(bool keepPending, bool showNext) {
    const bool shown = popup_ != nullptr;
    deletePopups(!keepPending);
    if (shown) DialogServices::requestUpdate();
    if (showNext) showNextPopup();
    // If a waiting popup came up, showPopup has already started its timer, which must keep
    // running; the timer stops only when nothing is shown.
    if (!popup_) Toolkit::killTimer(popupTimer_);
}

// Needs popup_ to be null: with a popup still up, showPopup would put the entry back at the end of
// the queue.
void BaseDlg::showNextPopup() {
    if (pendingPopups_.isEmpty()) return;
    // Copied, not referenced, because the entry is removed before its values are used.
    const PendingPopup next = pendingPopups_.front();
    pendingPopups_.remove(pendingPopups_.firstPosition());
    showPopup(next.widget, next.seconds);
}

// Leaves the popup timer alone; closePopup decides about that. The member is cleared before the
// delete so that it does not point at a widget being destroyed.
void BaseDlg::deletePopups(bool dropPending) {
    Widget* popup = popup_;
    popup_ = nullptr;
    delete popup;
    if (!dropPending) return;
    // A waiting widget was not added to the widget tree by showPopup, so the queue has to free it
    // itself.
    for (const PendingPopup& pending : pendingPopups_) delete pending.widget;
    pendingPopups_.clear();
}

// The balloon is built at once with its target, even when it then has to wait its turn.
void BaseDlg::showBalloon(std::int32_t x, std::int32_t y, Widget* widget, std::int32_t seconds) {
    showPopup(new Balloon(x, y, widget), seconds);
}

// The label takes its text colour from the balloon body's picture, so the picture is filled in
// before the label is made.
void BaseDlg::showBalloonText(std::int32_t x, std::int32_t y, const os::String& text, std::int32_t seconds) {
    graphics::Picture frame;
    balloonPicture(frame);
    TextLabel* label = new TextLabel(nullptr, text, fontSize(kBalloonFont), Widget::kAlignLeft, kBalloonFont,
                                     frame.colours[0], false);
    // Each flag gets its own layout pass, the second working from what the first one left.
    label->autoHeight = 1;
    label->layout();
    label->autoWidth = 1;
    label->layout();
    showBalloon(x, y, label, seconds);
}

void BaseDlg::balloonPicture(graphics::Picture& picture) {
    if (graphics::ImageCache* cache = Toolkit::imageCache())
        setPictureImage(*cache, picture, graphics::img::kNpBalloonBody);
}

// --- Status panel ----------------------------------------------------------------------

void BaseDlg::beginStatus(const os::String& text, const os::String& title, const os::StatusFlagsRef& flags) {
    // Drops the shown popup and the waiting ones, so none comes up over the panel when its turn
    // would have come.
    closePopup(false, true);
    cancelPress();
    // A panel replacing another keeps the focus saved before the first: the
    // one shown now holds the panel's own focus.
    if (!statusPanel_) saveFocus();
    Widget* old = statusPanel_;
    statusPanel_ = nullptr;
    // Points into the panel, so it is cleared together with statusPanel_ before the panel goes.
    statusCancel_ = nullptr;
    delete old;
    StatusPanel* panel = new StatusPanel(root_.get(), text, title, flags);
    statusPanel_ = panel;
    statusCancel_ = panel->cancelBox()->button();
    root_->layout();
    DialogServices::requestUpdate();
}

void BaseDlg::setStatusValue(std::int32_t value, const os::StatusFlagsRef& flags) {
    if (StatusPanel* panel = dynamic_cast<StatusPanel*>(statusPanel_)) {
        ProgressBar* bar = panel->progressBar();
        // Held within the bar's range: on a bar of 0 to 100, 130 becomes 100 and -5 becomes 0.
        bar->value = std::max(std::min(value, bar->maximum), bar->minimum);
        bar->markDirty();
        DialogServices::requestUpdate();
    }
    // Done even without a panel: this call is how a running operation learns through its flags
    // that the dialog was closed. The flags may be null.
    if (closed && flags) flags->markClosed();
}

void BaseDlg::setStatusText(const os::String& text) {
    if (StatusPanel* panel = dynamic_cast<StatusPanel*>(statusPanel_)) {
        panel->progressBar()->text = text;
        panel->progressBar()->markDirty();
    }
    DialogServices::requestUpdate();
}

// Counterpart of beginStatus: the focus it saved is restored only after the panel is gone and the
// root is laid out again.
void BaseDlg::endStatus() {
    Widget* panel = statusPanel_;
    statusPanel_ = nullptr;
    statusCancel_ = nullptr;
    delete panel;
    root_->layout();
    restoreFocus();
    DialogServices::requestUpdate();
}

}  // namespace ui
