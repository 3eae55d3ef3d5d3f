/*
 * Keeps a conversation's messages and draws them as rows of bubbles. owned_ holds the records,
 * while display_ and lookup_ are two orderings of pointers to those same records, so an added or
 * removed message must touch all three. New messages go to the end of display_; sortByDate puts
 * them in their place and tells the view. Measuring and drawing share one path, from measureRow or
 * drawCurrentRow through layoutRow to the header, sender column and text, with a null canvas
 * meaning measure. The group model plugs in there by overriding senderOf, drawHeader and the
 * sender column, and fills a cache of senders from asynchronous answers.
 */
#include "screens/friends/chat/MessageListModel.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "screens/friends/common/AvatarDrawing.h"
#include "screens/friends/common/BanDecisionHelper.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/avatars/AvatarStore.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/chat/Conversation.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/UserLookup.h"
#include "services/friends/service/UserProfile.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"

namespace screens {

namespace img = graphics::img;
using graphics::Picture;
using graphics::Rect;

namespace {

// Grounds (incoming, outgoing, selected), then each BubbleShape's three.
const graphics::ImageSpec* const kPictures[MessageListModel::kPictureCount] = {
    &img::kNpChatHeaderIncoming, &img::kNpChatHeaderOutgoing, &img::kNpChatHeaderP,
    &img::kNpChatSingleIncoming, &img::kNpChatSingleOutgoing, &img::kNpChatSingleP,
    &img::kNpChatTopIncoming,    &img::kNpChatTopOutgoing,    &img::kNpChatTopP,
    &img::kNpChatMiddleIncoming, &img::kNpChatMiddleOutgoing, &img::kNpChatMiddleP,
    &img::kNpChatBottomIncoming, &img::kNpChatBottomOutgoing, &img::kNpChatBottomP};

// Sides count 0 incoming, 1 outgoing, 2 selected. The same number indexes the three grounds
// directly and is the offset inside each shape's three pictures.
constexpr std::int32_t kSelectedSide = 2;

bool isIncoming(const MessageRecord& message) { return (message.flags & MessageRecord::kIncoming) != 0; }

// Null while no skin is current; the text helpers below then measure 0 and draw nothing.
graphics::Font* skinFont(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(index) : nullptr;
}

// The height of text wrapped at width in the font; 0 without a font.
std::int32_t textHeight(const os::String& text, std::int32_t font, std::int32_t width) {
    graphics::Font* face = skinFont(font);
    if (face == nullptr || text.isEmpty()) return 0;
    graphics::TextLayout layout;
    // The width goes in as the wrapping limit and is kept at 1 or more, so a rectangle narrower
    // than its margins still gives the layout a positive width. The height comes back in the same
    // struct.
    graphics::TextSize size{std::max(width, 1), 0};
    layout.measure(graphics::TextRange(text), *face, size, 0);
    return size.height;
}

void drawTextIn(graphics::Canvas& canvas, const Rect& rect, const os::String& text, std::int32_t font,
                graphics::Color colour, std::uint32_t flags) {
    graphics::Font* face = skinFont(font);
    if (face == nullptr || text.isEmpty()) return;
    graphics::TextLayout layout;
    layout.draw(canvas, rect, *face, colour, graphics::TextRange(text), flags);
}

// Gives a zero size when there is no cache or no image, so drawText then reserves no room for the
// icon.
graphics::Point imageSize(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return {0, 0};
    const auto got = cache->get(image, 1);
    return got ? got->size() : graphics::Point{0, 0};
}

void drawImageAt(graphics::Canvas& canvas, const graphics::ImageSpec& image, graphics::Point at) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return;
    if (const auto got = cache->get(image, 1)) canvas.drawImage(*got, at, 255, 1);
}

}  // namespace

// --- Row rules ----------------------------------------------------------------------------------

bool runStartsAt(const RunFacts* previous, const RunFacts& row) {
    if (previous == nullptr) return true;
    // Direction is compared as well as sender because in the plain model senderOf gives -1 for
    // both sides, and direction alone tells them apart.
    if (previous->incoming != row.incoming) return true;
    if (previous->sender != row.sender) return true;
    // The gap is taken to the row directly before, not to the run's first row: messages at 0, 500
    // and 1000 seconds form one run. Both times are widened before the subtraction so that the
    // difference is formed in 64 bits.
    const std::int64_t gap = static_cast<std::int64_t>(row.date.toUnixTime()) -
                             static_cast<std::int64_t>(previous->date.toUnixTime());
    // A gap of exactly 600 seconds still continues the run; 601 starts a new one. A negative gap
    // is below the limit and continues it too.
    return gap > kRunGapSeconds;
}

// The shape depends on this row and the next one. In a run of three the pairs are (true, false),
// (false, false) and (false, true), which give kFirst, kMiddle and kLast; a run of one gives
// (true, true) and kSingle.
BubbleShape bubbleShapeOf(bool startsRun, bool nextStartsRun) {
    if (startsRun) return nextStartsRun ? BubbleShape::kSingle : BubbleShape::kFirst;
    return nextStartsRun ? BubbleShape::kLast : BubbleShape::kMiddle;
}

BubbleInk bubbleInkOf(std::uint32_t flags) {
    // The send state is a bit field inside flags; it is shifted down first because the kState
    // constants are tested against the shifted value.
    const std::uint32_t state = (flags & MessageRecord::kSendStateMask) >> MessageRecord::kSendStateShift;
    // Tested before the sending state, so a message that is both being deleted and being sent
    // shows the failed ink.
    if ((flags & MessageRecord::kDeleted) != 0 || (state & MessageRecord::kStateFailed) != 0)
        return BubbleInk::kFailed;
    if ((state & MessageRecord::kStateSending) != 0) return BubbleInk::kSending;
    return BubbleInk::kNormal;
}

Rect plainBubbleRect(const Rect& row, bool incoming) {
    // The cast drops the fraction: a row 101 wide gives 80.8 and so a bubble of 80. With x from 0
    // to 101, an incoming bubble spans 0 to 80 and an outgoing one 21 to 101.
    const auto width = static_cast<std::int32_t>(static_cast<float>(row.width()) * 0.8f);
    if (incoming) return Rect(row.x0, row.y0, row.x0 + width, row.y1);
    return Rect(row.x1 - width, row.y0, row.x1, row.y1);
}

// find and sortLookup both rest on this order, and two records count as the same message when
// neither comes before the other. For confirmed messages that means equal ids; for the others
// equal request ids, whatever their id fields hold.
bool lookupBefore(const MessageRecord& a, const MessageRecord& b) {
    const bool aConfirmed = a.requestId == -1;
    const bool bConfirmed = b.requestId == -1;
    if (aConfirmed != bConfirmed) return aConfirmed;
    return aConfirmed ? a.id < b.id : a.requestId < b.requestId;
}

// Unconfirmed messages stay below the confirmed ones even when their date is earlier. Records with
// equal dates compare as equal here, and the stable sort in sortByDate keeps their existing order.
bool displayBefore(const MessageRecord& a, const MessageRecord& b) {
    const bool aConfirmed = a.requestId == -1;
    const bool bConfirmed = b.requestId == -1;
    if (aConfirmed != bConfirmed) return aConfirmed;
    return os::DateTime::compare(a.time, b.time) < 0;
}

// --- MessageListModel ---------------------------------------------------------------------------

MessageListModel::MessageListModel(services::Conversation& conversation,
                                   os::RefPtr<services::MessageHistory> history, services::ChatService& chat)
    : ui::ListAdapter(false), conversation_(conversation), history_(std::move(history)), chat_(chat) {
    loadPictures();
    refreshEmptyText();
}

MessageListModel::~MessageListModel() = default;

void MessageListModel::loadPictures() {
    // Slot i must hold the picture of kPictures[i]: layoutRow and drawCurrentRow work out a
    // picture's slot from its address and use that slot to look up the ImageSpec.
    for (std::int32_t i = 0; i < kPictureCount; ++i) bubblePictures_[i] = ui::loadPicture(*kPictures[i]);
}

void MessageListModel::onSkinChanged() {
    // The base class handles the change first, then the pictures are loaded again so that margins
    // and colours come from the new skin.
    ui::ListAdapter::onSkinChanged();
    loadPictures();
}

std::int32_t MessageListModel::count() { return static_cast<std::int32_t>(display_.size()); }

void MessageListModel::setCurrent(std::int32_t row) {
    ui::ListAdapter::setCurrent(row);
    // A row of -1 means no current row and fetches nothing; rows 0 to 10 do. The model may also
    // have been built without a history, hence the check.
    if (row >= 0 && row <= kFetchRows && history_) history_->fetchMore();
}

// Null for a row outside the list. The pointer belongs to owned_ and dies when its message is
// removed.
const MessageRecord* MessageListModel::messageAt(std::int32_t row) const {
    if (row < 0 || row >= static_cast<std::int32_t>(display_.size())) return nullptr;
    return display_[static_cast<std::size_t>(row)];
}

// Being the selected row is not enough; the list must also be pressed or showing its focus look.
// Otherwise the row keeps the picture of its direction.
bool MessageListModel::rowSelected(std::int32_t row) {
    return row == selectedRow_ && (pressed_ != 0 || drawFocusLook_ != 0);
}

// Goes through the virtual senderOf, which is how the group model gets a new run whenever the
// sender changes, without overriding the run rules.
RunFacts MessageListModel::runFactsOf(std::int32_t row) {
    const MessageRecord* message = messageAt(row);
    if (message == nullptr) return {};
    return RunFacts{isIncoming(*message), message->time, senderOf(*message)};
}

std::int32_t MessageListModel::senderOf(const MessageRecord&) { return -1; }

bool MessageListModel::startsRun(std::int32_t row) {
    // Rows outside the list count as run starts. bubbleFrame relies on this when it asks about row
    // + 1 for the last row: the answer is true, so the last bubble closes its run.
    if (row <= 0 || row >= count()) return true;
    const RunFacts previous = runFactsOf(row - 1);
    return runStartsAt(&previous, runFactsOf(row));
}

const Picture& MessageListModel::rowBackground(std::int32_t row) {
    const MessageRecord* message = messageAt(row);
    if (rowSelected(row)) return bubblePictures_[kSelectedSide];
    // A row without a message falls back to the incoming ground.
    return bubblePictures_[message != nullptr && !isIncoming(*message) ? 1 : 0];
}

const Picture& MessageListModel::bubbleFrame(std::int32_t row) {
    const MessageRecord* message = messageAt(row);
    const std::int32_t side = rowSelected(row)                              ? kSelectedSide
                              : message != nullptr && !isIncoming(*message) ? 1
                                                                            : 0;
    const auto shape = static_cast<std::int32_t>(bubbleShapeOf(startsRun(row), startsRun(row + 1)));
    // The first three slots are the grounds, then come three per shape. The middle bubble of an
    // outgoing run is 3 + 2 * 3 + 1 = 10, the outgoing middle picture in kPictures.
    return bubblePictures_[3 + shape * 3 + side];
}

std::int32_t MessageListModel::lineHeight() { return ui::skinFontHeight(kLineFont); }

std::int32_t MessageListModel::minContentHeight() {
    // Uses the margins of the single incoming frame, whatever the shape of the row being laid out.
    // layoutRow takes the result as the least height of a whole bubble, frame included.
    return lineHeight() + ui::Frame::verticalMargins(bubblePictures_[3], 0);
}

std::int32_t MessageListModel::senderAreaWidth(std::int32_t, std::int32_t) { return 0; }

std::int32_t MessageListModel::senderColumn() { return 0; }

Rect MessageListModel::bubbleRect(const Rect& row, bool incoming) { return plainBubbleRect(row, incoming); }

os::String MessageListModel::dateText(std::int32_t row) {
    os::String text;
    const MessageRecord* message = messageAt(row);
    // A message without a valid date gives an empty text, which drawTextIn skips.
    if (message == nullptr || !message->time.isValid()) return text;
    // A date stored in UTC is converted for display; one that is already local is formatted as it
    // stands.
    os::Units::formatDate(text, message->time.utc ? message->time.toLocal() : message->time, true);
    return text;
}

std::int32_t MessageListModel::drawHeader(graphics::Canvas* canvas, const Rect& rect, std::int32_t row) {
    const os::String date = dateText(row);
    // At least one line of the header font, so a row with an empty date keeps its header space.
    const std::int32_t height =
        std::max(ui::skinFontHeight(kHeaderFont), textHeight(date, kHeaderFont, rect.width()));
    if (canvas != nullptr) {
        const MessageRecord* message = messageAt(row);
        const bool incoming = message == nullptr || isIncoming(*message);
        const Rect at(rect.x0, rect.y0, rect.x1, rect.y0 + height);
        // The date is placed through bubbleRect, so it lines up with the bubble below: left for
        // incoming, right-aligned for outgoing.
        drawTextIn(*canvas, bubbleRect(at, incoming), date, kHeaderFont, rowBackground(row).colours[0],
                   incoming ? 0u : static_cast<std::uint32_t>(graphics::kTextRight));
    }
    return height;
}

// Returns the same height with or without a canvas. layoutRow depends on that, since it sizes the
// bubble from a measuring call and then draws into it.
std::int32_t MessageListModel::drawText(graphics::Canvas* canvas, const Rect& rect, std::int32_t row) {
    const MessageRecord* message = messageAt(row);
    if (message == nullptr) return 0;
    const std::int32_t textLines = textHeight(message->text, kTextFont, rect.width());
    const bool edited = (message->flags & MessageRecord::kEdited) != 0;
    const os::String editedText = edited ? os::tr(u"Edited") : os::String();
    const graphics::Point icon =
        message->hasLocation ? imageSize(img::kNpChatLocation) : graphics::Point{0, 0};
    // The icon and the "Edited" label share one line under the text, so the taller of them counts.
    // With text 30 high, an icon of 12 and a label font of 10 the footer is 12 and the content 42,
    // unless lineHeight() is more.
    const std::int32_t footer = std::max(icon.y, edited ? ui::skinFontHeight(kEditedFont) : 0);
    const std::int32_t height = std::max(textLines + footer, lineHeight());
    if (canvas == nullptr) return height;
    const Picture& frame = bubbleFrame(row);
    // Each ink owns a group of three colours in the frame picture, and the text uses the first:
    // index 0 for normal, 3 for sending, 6 for failed.
    const graphics::Color colour = frame.colours[static_cast<std::int32_t>(bubbleInkOf(message->flags)) * 3];
    drawTextIn(*canvas, Rect(rect.x0, rect.y0, rect.x1, rect.y0 + textLines), message->text, kTextFont,
               colour, 0);
    const std::int32_t footerTop = rect.y0 + textLines;
    if (message->hasLocation) drawImageAt(*canvas, img::kNpChatLocation, {rect.x0, footerTop});
    if (edited)
        drawTextIn(*canvas, Rect(rect.x0 + icon.x, footerTop, rect.x1, footerTop + footer), editedText,
                   kEditedFont, colour, graphics::kTextRight);
    return height;
}

void MessageListModel::drawContent(graphics::Canvas* canvas, Rect& rect, bool measureOnly) {
    // Works on currentRow_ instead of taking a row, so layoutRow must be called for the current
    // row, as measureRow and drawCurrentRow do.
    const std::int32_t height = drawText(measureOnly ? nullptr : canvas, rect, currentRow_);
    // When measuring, only the bottom edge is changed. The left and right edges are input, because
    // they set the width the text wraps at.
    if (measureOnly || canvas == nullptr) rect.y1 = rect.y0 + height;
}

// The ground's inner rectangle holds the sender column (group rows), the
// header of a run's first row and the bubble.  With a canvas the row is
// drawn; either way its content height comes back.
std::int32_t MessageListModel::layoutRow(graphics::Canvas* canvas, const Rect& inner, std::int32_t row) {
    const MessageRecord* message = messageAt(row);
    if (message == nullptr) return 0;
    const std::int32_t column = senderColumn();
    std::int32_t top = inner.y0;
    std::int32_t columnHeight = 0;
    // The sender column and the header exist on a run's first row only, yet the bubble below is
    // indented by the column on every row, so the bubbles of a run share one left edge.
    if (hasHeader(row)) {
        columnHeight = drawSenderColumn(canvas, Rect(inner.x0, inner.y0, inner.x0 + column, inner.y1), row);
        top += drawHeader(canvas, Rect(inner.x0 + column, top, inner.x1, inner.y1), row);
    }
    const Picture& frame = bubbleFrame(row);
    // Starts with no height; the bottom edge is set once the content has been measured.
    Rect bubble = bubbleRect(Rect(inner.x0 + column, top, inner.x1, top), isIncoming(*message));
    // A rectangle one unit high serves to find the content's left and right edges inside the
    // frame, since the real height is not known yet and depends on that width.
    const Rect widthOnly = ui::Frame::innerRect(frame, Rect(bubble.x0, top, bubble.x1, top + 1), 0);
    Rect content(widthOnly.x0, top + frame.top, widthOnly.x1, top + frame.top);
    drawContent(nullptr, content, true);
    const std::int32_t margins = ui::Frame::verticalMargins(frame, 0);
    // With top at 20, content 30 high and margins of 10 together, the bubble ends at 60, unless
    // minContentHeight() asks for more than 40.
    bubble.y1 = top + std::max(content.height() + margins, minContentHeight());
    if (canvas != nullptr) {
        // The slot comes from pointer subtraction, so bubbleFrame must return an element of
        // bubblePictures_; an override returning a picture from elsewhere would index kPictures
        // out of bounds.
        ui::drawFrameBox(*canvas, bubble, *kPictures[&frame - bubblePictures_]);
        Rect text = ui::Frame::innerRect(frame, bubble, 0);
        drawContent(canvas, text, false);
    }
    // The sender's picture can be taller than header and bubble together. With 28 + 30 against a
    // picture of 64 the row is 64 high, so the next row does not overlap the picture.
    return std::max(bubble.y1 - inner.y0, columnHeight);
}

std::int32_t MessageListModel::drawSenderColumn(graphics::Canvas*, const Rect&, std::int32_t) { return 0; }

std::int32_t MessageListModel::measureRow(std::int32_t width, std::int32_t x) {
    if (currentRow_ < 0) return 0;
    const Picture& ground = rowBackground(currentRow_);
    // Only the horizontal edges of this rectangle are used. The layout then starts at y 0, so its
    // result is a pure height, to which the ground's own vertical margins are added.
    const Rect inner = ui::Frame::innerRect(ground, Rect(x, 0, x + width, 1), 0);
    return layoutRow(nullptr, Rect(inner.x0, 0, inner.x1, 0), currentRow_) +
           ui::Frame::verticalMargins(ground, 0);
}

std::int32_t MessageListModel::drawCurrentRow(graphics::Canvas& canvas, const Rect& rect, bool autoHeight) {
    if (currentRow_ < 0) return 0;
    Rect row = rect;
    // With autoHeight the bottom edge passed in is ignored and measured anew from the same width
    // and left edge.
    if (autoHeight) row.y1 = row.y0 + measureRow(rect.width(), rect.x0);
    const Picture& ground = rowBackground(currentRow_);
    // As with the bubble frame, rowBackground must return an element of bubblePictures_ for this
    // subtraction to hold.
    ui::drawFrameBox(canvas, row, *kPictures[&ground - bubblePictures_]);
    layoutRow(&canvas, ui::Frame::innerRect(ground, row, 0), currentRow_);
    return row.height();
}

// The scroll target is the selected row itself, so moving it also changes what currentMessage
// returns.
void MessageListModel::setScrollTarget(std::int32_t row) { setSelectedRow(row); }

std::int32_t MessageListModel::scrollToLast() {
    const std::int32_t last = count() - 1;
    if (last >= 0) setScrollTarget(last);
    return last;
}

// The key differs from a fresh record in its id alone; its request id keeps the default, which
// decides which half of the lookup order is searched.
MessageRecord* MessageListModel::findById(std::uint64_t id) {
    MessageRecord key;
    key.id = id;
    return find(key);
}

// A binary search, valid only while lookup_ is sorted by lookupBefore. Code that changes a
// record's id or request id in place must call sortLookup before the next search.
MessageRecord* MessageListModel::find(const MessageRecord& key) {
    const auto at =
        std::lower_bound(lookup_.begin(), lookup_.end(), &key,
                         [](const MessageRecord* a, const MessageRecord* b) { return lookupBefore(*a, *b); });
    // lower_bound gives the first record not before the key, which may be a later one; the second
    // comparison rejects it unless the two are equal in the lookup order.
    if (at == lookup_.end() || lookupBefore(key, **at)) return nullptr;
    return *at;
}

// Needed after a record's ids change in place; addMessage inserts new records at their position
// and does not need it.
void MessageListModel::sortLookup() {
    std::sort(lookup_.begin(), lookup_.end(),
              [](const MessageRecord* a, const MessageRecord* b) { return lookupBefore(*a, *b); });
}

// Frees the record, so the caller's pointer is invalid afterwards. It does not call postChanged;
// removeById and removeByRequestId do that themselves.
void MessageListModel::removeMessage(MessageRecord* message) {
    // The two pointer lists let go of the record before owned_ destroys it, so neither of them is
    // left with a dangling pointer.
    display_.erase(std::remove(display_.begin(), display_.end(), message), display_.end());
    lookup_.erase(std::remove(lookup_.begin(), lookup_.end(), message), lookup_.end());
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [message](const std::unique_ptr<MessageRecord>& kept) {
                                    return kept.get() == message;
                                }),
                 owned_.end());
    // Keeps the selection inside the list after the last row goes. When the list becomes empty,
    // count() - 1 makes it -1, meaning no row.
    if (selectedRow_ >= count()) selectedRow_ = count() - 1;
    if (display_.empty()) refreshEmptyText();
}

// Neither sorts display_ nor posts a change, so several messages can be added in a row and
// followed by one sortByDate, which does both.
void MessageListModel::addMessage(const MessageRecord& message) {
    if (MessageRecord* found = find(message)) {
        if ((message.flags & MessageRecord::kDeleted) != 0) {
            removeMessage(found);
        } else {
            // Compared before the assignment overwrites the old ids. Unchanged ids keep the
            // record's place in lookup_, and the sort is skipped.
            const bool moves = found->requestId != message.requestId || found->id != message.id;
            *found = message;
            if (moves) sortLookup();
        }
        return;
    }
    // A deletion of a message the list never showed leaves nothing to show.
    if ((message.flags & MessageRecord::kDeleted) != 0) return;
    // The record is allocated on its own, so its address stays the same when owned_ grows;
    // display_ and lookup_ can therefore hold plain pointers to it.
    owned_.push_back(std::make_unique<MessageRecord>(message));
    MessageRecord* added = owned_.back().get();
    display_.push_back(added);
    // Inserting at its place keeps the index sorted.
    lookup_.insert(std::upper_bound(lookup_.begin(), lookup_.end(), added,
                                    [](const MessageRecord* a, const MessageRecord* b) {
                                        return lookupBefore(*a, *b);
                                    }),
                   added);
    // Counts messages dated up to the first row at the last sort, the reference date included.
    // With a reference of 10:00, a message of 9:50 or 10:00 counts and one of 10:01 does not.
    // Before the first sort the reference is invalid and nothing is counted.
    if (referenceDate_.isValid() && os::DateTime::compare(added->time, referenceDate_) <= 0) ++olderCount_;
}

// Returns a copy, which stays usable when the message is removed from the list later.
std::optional<MessageRecord> MessageListModel::currentMessage() {
    const MessageRecord* message = messageAt(selectedRow_);
    if (message == nullptr) return std::nullopt;
    return *message;
}

bool MessageListModel::removeById(std::uint64_t id) {
    MessageRecord* found = findById(id);
    if (found == nullptr) return false;
    removeMessage(found);
    postChanged();
    return true;
}

bool MessageListModel::removeByRequestId(std::int32_t requestId) {
    // -1 marks a confirmed message. A key carrying it would be compared by id instead and could
    // not name a waiting one.
    if (requestId == -1) return false;
    MessageRecord key;
    key.requestId = requestId;
    MessageRecord* found = find(key);
    if (found == nullptr) return false;
    removeMessage(found);
    postChanged();
    return true;
}

bool MessageListModel::replaceByRequestId(std::int32_t requestId, const MessageRecord& message) {
    // Refused because -1 belongs to confirmed messages, which do not wait for an answer.
    if (requestId == -1) return false;
    MessageRecord key;
    key.requestId = requestId;
    MessageRecord* found = find(key);
    if (found == nullptr) return false;
    *found = message;
    // A confirmed send moves the record from the request id part of the index to the id part. With
    // ids 5 and 9 and request 3 waiting, an answer with id 7 turns the order 5, 9, request 3 into
    // 5, 7, 9. The row keeps its place in display_ until sortByDate runs.
    sortLookup();
    postChanged();
    return true;
}

namespace {

// Reports whether there was a record to change, so the callers below redraw the list only after a
// match. The changes made through it touch flags alone, which leaves both orders valid.
template <class Change>
bool changeMessage(MessageRecord* message, Change change) {
    if (message == nullptr) return false;
    change(*message);
    return true;
}

}  // namespace

// The message stays in the list, shown in the failed ink, until it is removed or the mark is
// cleared. This differs from addMessage, where a record carrying the same flag takes the message
// out at once.
bool MessageListModel::markBeingDeleted(std::uint64_t id) {
    const bool done =
        changeMessage(findById(id), [](MessageRecord& m) { m.flags |= MessageRecord::kDeleted; });
    if (done) postChanged();
    return done;
}

bool MessageListModel::clearBeingDeleted(std::uint64_t id) {
    const bool done =
        changeMessage(findById(id), [](MessageRecord& m) { m.flags &= ~MessageRecord::kDeleted; });
    if (done) postChanged();
    return done;
}

bool MessageListModel::markSending(std::uint64_t id) {
    const bool done =
        changeMessage(findById(id), [](MessageRecord& m) { m.setSendState(MessageRecord::kStateSending); });
    if (done) postChanged();
    return done;
}

bool MessageListModel::markSent(std::uint64_t id) {
    const bool done =
        changeMessage(findById(id), [](MessageRecord& m) { m.setSendState(MessageRecord::kStateSent); });
    if (done) postChanged();
    return done;
}

bool MessageListModel::markSentEdited(std::uint64_t id) {
    // Both changes are made in one step, so the list is told once and no row is drawn as sent
    // without its label.
    const bool done = changeMessage(findById(id), [](MessageRecord& m) {
        m.setSendState(MessageRecord::kStateSent);
        m.flags |= MessageRecord::kEdited;
    });
    if (done) postChanged();
    return done;
}

void MessageListModel::pushEditBackup(const MessageRecord& message) { editBackup_.push_back(message); }

// Hands over the backup and forgets it: a second call for the same id finds nothing, unless the id
// was pushed more than once, in which case the earliest copy comes first.
std::optional<MessageRecord> MessageListModel::takeEditBackup(std::uint64_t id) {
    const auto at = std::find_if(editBackup_.begin(), editBackup_.end(),
                                 [id](const MessageRecord& kept) { return kept.id == id; });
    if (at == editBackup_.end()) return std::nullopt;
    // Copied before the erase, which destroys the element and invalidates the iterator.
    MessageRecord taken = *at;
    editBackup_.erase(at);
    return taken;
}

// Posts no change and leaves the empty text alone; clearAll adds both. The pointer lists are
// emptied before owned_ frees the records.
void MessageListModel::removeAll() {
    display_.clear();
    lookup_.clear();
    owned_.clear();
    referenceDate_.clear();
    olderCount_ = 0;
    selectedRow_ = -1;
}

void MessageListModel::clearAll(const os::String& text) {
    // The list is emptied before the history is reset, and postChanged comes last, when the rows
    // and the empty text already agree.
    removeAll();
    if (history_) history_->reset();
    setEmptyText(text);
    postChanged();
}

void MessageListModel::sortByDate() {
    std::stable_sort(display_.begin(), display_.end(),
                     [](const MessageRecord* a, const MessageRecord* b) { return displayBefore(*a, *b); });
    // The reference date follows the first row, so addMessage counts later arrivals against the
    // list as it was last sorted. olderCount_ itself is not reset here; resetOlderCount or
    // removeAll does that.
    if (display_.empty())
        referenceDate_.clear();
    else
        referenceDate_ = display_.front()->time;
    postChanged();
}

void MessageListModel::refreshEmptyText() {
    // A model without a history counts as still loading.
    const bool loaded = history_ && history_->isFirstPageLoaded();
    setEmptyText(loaded ? os::tr(u"Chat is empty.") : os::tr(u"Loading messages..."));
}

void MessageListModel::markRead(const std::vector<MessageRecord>& messages) {
    constexpr std::uint32_t kIncomingUnread = MessageRecord::kIncoming | MessageRecord::kUnread;
    std::vector<std::uint64_t> ids;
    for (const MessageRecord& message : messages)
        if ((message.flags & kIncomingUnread) == kIncomingUnread) ids.push_back(message.id);
    // Without a matching message the chat service is not called.
    if (!ids.empty()) chat_.markRead(conversation_.key(), ids);
}

void MessageListModel::senderTap(std::int32_t) {}

// --- GroupMessageListModel ----------------------------------------------------------------------

GroupMessageListModel::GroupMessageListModel(services::GroupConversation& conversation,
                                             os::RefPtr<services::MessageHistory> history,
                                             services::ChatService& chat, FriendsUi& friends)
    : MessageListModel(conversation, std::move(history), chat), group_(conversation), friends_(friends) {
    // The service may lack some of these managers, so each pointer is checked before the listener
    // is added, and again wherever it is used later.
    services::FriendsService& service = friends_.service();
    directory_ = service.userDirectory();
    friendsList_ = service.friendsList();
    groups_ = service.groups();
    if (directory_ != nullptr) directory_->addListener(&directoryPart_);
    if (friendsList_ != nullptr) friendsList_->addListener(&friendsPart_);
    if (groups_ != nullptr) groups_->addListener(&groupsPart_);
}

// The listener parts are members that refer back to this object, so they must be unregistered
// here, while they still exist; a manager would otherwise call into a destroyed model.
GroupMessageListModel::~GroupMessageListModel() {
    if (groups_ != nullptr) groups_->removeListener(&groupsPart_);
    if (friendsList_ != nullptr) friendsList_->removeListener(&friendsPart_);
    if (directory_ != nullptr) directory_->removeListener(&directoryPart_);
}

std::int32_t GroupMessageListModel::senderOf(const MessageRecord& message) {
    // An incoming message has no sender field used here; the conversation resolves the sender from
    // the low part of the message id.
    if (isIncoming(message)) return group_.senderOf(services::idLow(message.id));
    services::OwnAccountManager* own = friends_.service().ownAccount();
    // Outgoing messages count as sent by the own account, or -1 when there is none, so the header
    // of an own run shows the own name and picture.
    return own != nullptr ? own->ownUserId() : -1;
}

// Bubbles of both directions fill the width beside the sender column; the direction shows in the
// pictures and in the sender's name.
Rect GroupMessageListModel::bubbleRect(const Rect& row, bool) { return row; }

std::int32_t GroupMessageListModel::senderColumn() {
    Rect box(0, 0, 0, 0);
    // Called without a canvas, this only fills in the box. An empty image is enough, as just the
    // width of the column is wanted.
    drawUserAvatar(nullptr, box, graphics::ImageSpec(), false, nullptr, kAvatarRowLook);
    return box.width();
}

std::int32_t GroupMessageListModel::senderAreaWidth(std::int32_t row, std::int32_t) {
    // The ground's left margin comes before the column, so the area reaches from the row's edge to
    // where header and bubble begin.
    return rowBackground(row).left + senderColumn();
}

std::int32_t GroupMessageListModel::drawSenderColumn(graphics::Canvas* canvas, const Rect& rect,
                                                     std::int32_t row) {
    const MessageRecord* message = messageAt(row);
    const SenderInfo* info = message != nullptr ? senderInfo(senderOf(*message)) : nullptr;
    const graphics::ImageSpec picture = info != nullptr ? info->avatar : graphics::ImageSpec();
    const bool online = info != nullptr && info->online != 0;
    Rect box(rect.x0, rect.y0, rect.x0, rect.y0);
    // The first call sets the box's size from its top left corner, and the second draws into it.
    // The height is returned in both cases, so layoutRow gets the same row height when measuring
    // and drawing.
    drawUserAvatar(nullptr, box, picture, online, nullptr, kAvatarRowLook);
    if (canvas != nullptr) drawUserAvatar(canvas, box, picture, online, nullptr, kAvatarRowLook);
    return box.height();
}

std::int32_t GroupMessageListModel::drawHeader(graphics::Canvas* canvas, const Rect& rect, std::int32_t row) {
    const MessageRecord* message = messageAt(row);
    const os::String name = senderName(message != nullptr ? senderOf(*message) : -1);
    const os::String date = dateText(row);
    const std::int32_t nameHeight = ui::skinFontHeight(kSenderFont);
    const std::int32_t dateHeight = ui::skinFontHeight(kHeaderFont);
    if (canvas != nullptr) {
        const graphics::Color colour = rowBackground(row).colours[0];
        // Name and date each take one unwrapped line, which is why the height is simply the sum of
        // the two font heights and needs no text measuring.
        drawTextIn(*canvas, Rect(rect.x0, rect.y0, rect.x1, rect.y0 + nameHeight), name, kSenderFont, colour,
                   graphics::kTextSingleLine);
        drawTextIn(*canvas, Rect(rect.x0, rect.y0 + nameHeight, rect.x1, rect.y0 + nameHeight + dateHeight),
                   date, kHeaderFont, colour, graphics::kTextSingleLine);
    }
    return nameHeight + dateHeight;
}

const GroupMessageListModel::SenderInfo* GroupMessageListModel::senderInfo(std::int32_t userId) const {
    // -1 stands for an unknown sender and must not reach the cast, which would turn it into the
    // largest unsigned key.
    if (userId == -1) return nullptr;
    return senders_.find(static_cast<std::uint32_t>(userId));
}

os::String GroupMessageListModel::senderName(std::int32_t userId) const {
    const SenderInfo* info = senderInfo(userId);
    if (info == nullptr || info->name.isEmpty()) return os::tr(u"<Unknown>");
    return info->name;
}

void GroupMessageListModel::addMessage(const MessageRecord& message) {
    // Runs first, and for every message passed in, so the sender's name is cached or requested by
    // the time the row is drawn.
    lookUpSender(message);
    MessageListModel::addMessage(message);
}

// Fills senders_ from what the directory already knows, or else asks for the profile and notes the
// user in pending_; onUsersInfo completes the entry when the answer comes.
void GroupMessageListModel::lookUpSender(const MessageRecord& message) {
    const std::int32_t sender = senderOf(message);
    if (sender == -1 || directory_ == nullptr) return;
    bool known = false;
    os::String name;
    std::uint8_t online = 0;
    std::uint32_t avatarKey = 0;
    {
        // The lookup holds the managers' locks: copy and let go.
        const std::shared_ptr<services::UserLookup> lookup = directory_->createLookup();
        if (const services::User* user =
                lookup ? lookup->findUser(static_cast<std::uint32_t>(sender)) : nullptr) {
            known = true;
            name = user->displayName();
            online = user->online() == 1 ? 1 : 0;
            avatarKey = user->profile().hasField(services::kAvatarUrlField) ? user->avatarKey() : 0;
        }
    }
    SenderInfo* cached = senders_.find(static_cast<std::uint32_t>(sender));
    if (!known) {
        // An existing entry is kept when the directory no longer knows the user, and a user
        // already in pending_ is not asked for again, however many messages they sent.
        if (cached != nullptr || std::binary_search(pending_.begin(), pending_.end(), sender)) return;
        directory_->requestUsersInfo({sender});
        // Inserted in order, since pending_ is searched with binary_search here and with
        // lower_bound in onUsersInfo.
        pending_.insert(std::lower_bound(pending_.begin(), pending_.end(), sender), sender);
        return;
    }
    SenderInfo fresh;
    fresh.name = name;
    fresh.online = online;
    // The avatar's ImageSpec stays at its default when the user has no avatar or there is no
    // avatar store; the name and online state are cached regardless.
    if (avatarKey != 0 && friends_.avatars() != nullptr)
        services::requestAvatarImage(fresh.avatar, avatarKey, 0, *friends_.avatars());
    if (cached != nullptr)
        *cached = fresh;
    else
        senders_.insert(static_cast<std::uint32_t>(sender), fresh);
}

void GroupMessageListModel::onUsersInfo(const std::vector<std::int32_t>& userIds,
                                        const std::vector<services::UserProfile>& profiles) {
    bool changed = false;
    // The two lists are matched by index, and the shorter one sets the limit.
    for (std::size_t i = 0; i < userIds.size() && i < profiles.size(); ++i) {
        const std::int32_t userId = userIds[i];
        const auto at = std::lower_bound(pending_.begin(), pending_.end(), userId);
        // The directory reports to its listeners whatever was requested, so users this model is
        // not waiting for are skipped.
        if (at == pending_.end() || *at != userId) continue;
        pending_.erase(at);
        const services::UserProfile& profile = profiles[i];
        // A profile carries no online state here, so the entry starts as offline; lookUpSender
        // sets the state once the directory knows the user.
        SenderInfo info;
        if (profile.hasField(services::kNicknameField))
            info.name = profile.field(services::kNicknameField).text;
        services::AvatarStore* store = friends_.avatars();
        if (profile.hasField(services::kAvatarUrlField) && store != nullptr) {
            const std::uint32_t key = store->registerAvatarUrl(profile.field(services::kAvatarUrlField).text);
            if (key != 0) services::requestAvatarImage(info.avatar, key, 0, *store);
        }
        if (SenderInfo* cached = senders_.find(static_cast<std::uint32_t>(userId)))
            *cached = info;
        else
            senders_.insert(static_cast<std::uint32_t>(userId), info);
        changed = true;
    }
    // One redraw covers the whole batch, and none happens when no pending user was in it.
    if (changed) postChanged();
}

void GroupMessageListModel::onFriendsChanged() {
    // A sender with several rows is looked up once per row; repeats refresh the same cache entry
    // or stop at pending_.
    for (const MessageRecord* message : display_) lookUpSender(*message);
    postChanged();
}

void GroupMessageListModel::onGroupsChanged() {
    if (groups_ == nullptr) return;
    bool listed = false;
    {
        // The cursor lives only inside this block, so it is released before clearAll empties the
        // list and notifies the view.
        const std::unique_ptr<services::GroupsCursor> cursor = groups_->createCursor();
        listed = cursor && cursor->findGroup(group_.key().id) != nullptr;
    }
    if (!listed) clearAll(os::tr(u"Group doesn't exist or you're not a member of this group."));
}

// Starts a two-step exchange: the sender is remembered in banCandidate_, the group flag is
// requested, and onGroupFlag goes on from there. Another tap before the answer replaces the
// candidate, and the answer for the earlier user is then ignored.
void GroupMessageListModel::senderTap(std::int32_t row) {
    const MessageRecord* message = messageAt(row);
    if (message == nullptr) {
        // A row outside the list falls back to the selected row's message.
        const std::optional<MessageRecord> current = currentMessage();
        if (!current) return;
        banCandidate_ = senderOf(*current);
    } else {
        banCandidate_ = senderOf(*message);
    }
    services::OwnAccountManager* own = friends_.service().ownAccount();
    const std::int32_t self = own != nullptr ? own->ownUserId() : -1;
    // An unknown sender and the own account cannot be chosen. The candidate is cleared so that a
    // late answer from an earlier tap finds nothing waiting.
    if (banCandidate_ == -1 || banCandidate_ == self || groups_ == nullptr) {
        banCandidate_ = -1;
        return;
    }
    groups_->requestGroupFlag(group_.key().id, banCandidate_);
}

void GroupMessageListModel::onGroupFlag(std::int32_t userId, bool flag) {
    // Accepts just the answer for the user last tapped; flags that arrive for other users are
    // ignored.
    if (banCandidate_ == -1 || userId != banCandidate_) return;
    // Cleared before the decision runs, so a repeated answer for the same user in the meantime
    // does not start a second one.
    banCandidate_ = -1;
    BanDecision decision(senderName(userId), flag, true);
    // Nothing is applied unless run returns true.
    if (BanDecisionHelper::run(decision)) decision.apply(friends_, group_.key().id, userId);
}

}  // namespace screens
