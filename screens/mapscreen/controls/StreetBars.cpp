/*
 * Shows the name of the current street in a frame on the map screen, together with the exit number
 * and the signpost of the next manoeuvre. Route changes and fixes enter at TopStreetBar, whose
 * refresh reads the route, fills the ExitSign and the Signpost and resizes the bar when what it
 * shows has changed. Pictures, margins and texts are measured through a StreetBarSkin; the two
 * children give their widths, and StreetBar::barRect makes the frame wide enough for them and the
 * street name. Layout therefore has to measure the children before it places them.
 */
#include "screens/mapscreen/controls/StreetBars.h"

#include <algorithm>
#include <cmath>

#include "base/system/Exception.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "screens/mapscreen/controls/Signposts.h"
#include "ui/core/Frame.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;

namespace {

// The skin colour of the map gauges' texts.
constexpr std::int32_t kStreetTextColour = 14;
// Centred both ways on one line.
constexpr std::uint32_t kStreetBarTextFlags = 37;
constexpr std::uint32_t kSignTextFlags = graphics::kTextMiddle | graphics::kTextSingleLine;

graphics::Font* streetBarFont(std::int32_t id) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(id) : nullptr;
}

// Fonts and the text colour are looked up in the current skin at every call and none is kept, so
// one shared object serves all the widgets.
class InstalledStreetBarSkin final : public StreetBarSkin {
public:
    ui::Size imageSize(const ImageSpec& image) const override { return gaugeNaturalSize(image); }

    // The margins are the distances between the picture's edges and the inner rectangle of its
    // frame at natural size. A picture of 100 by 40 with the inner rectangle (8, 6)-(90, 34) gives
    // 8, 6, 10 and 6.
    FrameMargins margins(const ImageSpec& image) const override {
        const ui::Size size = gaugeNaturalSize(image);
        // A picture without a size has zero margins, and none is fetched for it.
        if (size.width <= 0 || size.height <= 0) return {};
        const graphics::Picture picture = gaugePicture(image, size.width, size.height);
        const ui::Rect whole(0, 0, size.width, size.height);
        const ui::Rect inner = ui::Frame::innerRect(picture, whole, 0);
        return {inner.x0, inner.y0, size.width - inner.x1, size.height - inner.y1};
    }

    std::int32_t lineHeight(std::int32_t font) const override {
        graphics::Font* f = streetBarFont(font);
        return f != nullptr ? f->lineHeight() : 0;
    }

    // Only the height is capped, to maxLines lines; the width is returned as measured. With a line
    // height of 20 and two lines, a measured height of 60 becomes 40. A maxLines below one counts
    // as one.
    ui::Size textSize(std::int32_t font, const os::String& text, std::int32_t maxLines) const override {
        graphics::Font* f = streetBarFont(font);
        if (f == nullptr || text.length() == 0) return {};
        const graphics::TextSize size =
            f->measureText(text.c_str(), static_cast<std::int32_t>(text.length()), maxLines <= 1);
        return {size.width, std::min(size.height, f->lineHeight() * std::max(maxLines, 1))};
    }

    void drawBox(graphics::Canvas& canvas, const ui::Rect& rect, const ImageSpec& image) const override {
        drawGaugeBox(canvas, rect, image);
    }

    void drawText(graphics::Canvas& canvas, std::int32_t font, const os::String& text, const ui::Rect& rect,
                  std::uint32_t flags, std::int32_t maxLines) const override {
        graphics::Font* f = streetBarFont(font);
        if (f == nullptr || text.length() == 0 || rect.isEmpty()) return;
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        const graphics::Color colour = skin ? skin->colour(kStreetTextColour) : 0xFFFFFFFFu;
        if (maxLines <= 1) flags |= graphics::kTextSingleLine;
        graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
        graphics::drawTextPlain(*f, pen, text.c_str(), static_cast<std::int32_t>(text.length()), rect, flags,
                                colour);
    }
};

// The empty skin image is a named image of no name.
bool streetBarHasImage(const ImageSpec& image) {
    if (image.kind == 0) return false;
    return !(image.kind == 1 && (image.named.name == nullptr || image.named.name[0] == 0));
}

// The order counts: 1, 2 and 2, 1 are different arrows.
bool sameStreetArrows(const os::Vector<std::int32_t>& a, const os::Vector<std::int32_t>& b) {
    if (a.size() != b.size()) return false;
    for (std::uint32_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// A strict order, as the sort requires: by rank, then by value. Entries equal in both compare
// false either way, so the stable sort keeps them in the order of their signposts.
bool signEntryBefore(const SignEntry& a, const SignEntry& b) {
    const std::int32_t rankA = signpostRank(a.kind);
    const std::int32_t rankB = signpostRank(b.kind);
    if (rankA != rankB) return rankA < rankB;
    return a.value < b.value;
}

ui::Rect StreetBarSkin::contentRect(const ImageSpec& image, const ui::Rect& rect) const {
    const FrameMargins m = margins(image);
    return ui::Rect(rect.x0 + m.left, rect.y0 + m.top, rect.x1 - m.right, rect.y1 - m.bottom);
}

// Made at the first call and kept until the program ends, so the reference stays valid for every
// widget that is given it.
const StreetBarSkin& StreetBarSkin::installed() {
    static const InstalledStreetBarSkin skin;
    return skin;
}

// --- ExitSign ------------------------------------------------------------------------------------

ExitSign::ExitSign(ui::Widget* parent, const StreetBarSkin& skin)
    : ui::Widget(parent), skin_(skin), image_(img::kHighwayExitRight) {
    setHidden(true);
}

// Returns whether the number changed, which TopStreetBar uses to decide about a new size. An empty
// number hides the sign; the same number again touches nothing.
bool ExitSign::setNumber(const os::String& number) {
    if (number.equals(number_)) return false;
    number_ = number;
    setHidden(number_.length() == 0);
    markDirty();
    return true;
}

void ExitSign::setSide(bool left) {
    left_ = left;
    image_ = left ? img::kHighwayExitLeft : img::kHighwayExitRight;
}

// The larger of the picture and the text with its margins, in each direction. A text of 30 with
// margins 8 and 10 beats a picture 40 wide and gives 48; a maximum of 45 then cuts that to 45. A
// maximum of 0 means no limit, and a hidden sign takes no room.
ui::Size ExitSign::preferredSize() const {
    if (isHidden()) return {};
    const ui::Size text = skin_.textSize(StreetBarSkin::kExitFont, number_, 1);
    const FrameMargins m = skin_.margins(image_);
    const ui::Size image = skin_.imageSize(image_);
    ui::Size size{std::max(image.width, text.width + m.left + m.right),
                  std::max(image.height, text.height + m.top + m.bottom)};
    if (maxWidth_ > 0 && maxWidth_ < size.width) size.width = maxWidth_;
    return size;
}

// Takes the preferred size as it stands, so the maximum width has to be set before this call.
void ExitSign::layout() {
    const ui::Size size = preferredSize();
    width_ = size.width;
    height_ = size.height;
}

// TopStreetBar::overlap subtracts this, so a visible exit sign makes the signpost overlap the
// frame less.
std::int32_t ExitSign::offset() const { return isHidden() ? 0 : skin_.margins(image_).left; }

void ExitSign::paint(graphics::Canvas& canvas) {
    if (isHidden() || bounds().isEmpty()) return;
    skin_.drawBox(canvas, bounds(), image_);
    skin_.drawText(canvas, StreetBarSkin::kExitFont, number_, skin_.contentRect(image_, bounds()),
                   kStreetBarTextFlags, 1);
}

// --- Signpost ------------------------------------------------------------------------------------

Signpost::Signpost(ui::Widget* parent, const StreetBarSkin& skin)
    : ui::Widget(parent),
      skin_(skin),
      plate_(signpostPlate(1)),
      signImage_(ImageSpec::noImage()),
      drawnSignImage_(ImageSpec::noImage()) {}

// The first entry with a text wins, for the number and for the destination alike, and later ones
// are ignored. The caller must therefore offer the entries in order of importance.
void Signpost::addEntry(const SignEntry& entry) {
    if (entry.kind == kExitNumberKind) {
        if (number_.length() == 0) number_ = entry.text;
    } else if (destination_.text.length() == 0) {
        destination_ = entry;
    }
}

// The copies of what was last painted stay, so that changed() can still compare against them.
// Whether the signpost is hidden is not touched either.
void Signpost::clear() {
    number_ = os::String();
    destination_ = SignEntry();
    signImage_ = ImageSpec::noImage();
    arrows_.resize(0);
}

// Hidden once the vehicle is more than kReach past the start of the item; at exactly kReach it
// still shows. Before the start the difference is negative, so it shows there too.
bool Signpost::applyProgress(std::int64_t progress, std::int64_t itemStart) {
    return setHidden(progress - itemStart > kReach);
}

std::int32_t Signpost::plateHeight() const { return skin_.imageSize(plate_).height; }

// The space beside the texts grows with the street font and is a little wider when there is a sign
// picture: a line height of 20 gives 7 with one (6.6 rounded) and 5 without (5.4 rounded).
std::int32_t Signpost::gap() const {
    const double share = streetBarHasImage(signImage_) ? 0.33 : 0.27;
    return static_cast<std::int32_t>(std::lround(skin_.lineHeight(StreetBarSkin::kStreetFont) * share));
}

void Signpost::layout() {
    const std::int32_t g = gap();
    const FrameMargins m = skin_.margins(plate_);
    const bool sign = streetBarHasImage(signImage_);
    std::int32_t numberBlock = 0;
    if (number_.length() != 0) {
        const os::String arrow(&kExitArrowGlyph, 1);
        const std::int32_t glyph = skin_.textSize(StreetBarSkin::kExitFont, arrow, 1).width;
        const std::int32_t numberWidth = skin_.textSize(StreetBarSkin::kExitFont, number_, 1).width;
        // Without arrows the block is the number alone: it never gives up
        // room the number itself needs.
        const std::int32_t arrowSlots =
            std::max<std::int32_t>(0, 3 * static_cast<std::int32_t>(arrows_.size()) - 1);
        // Two arrows take 3 * 2 - 1 = 5 glyph widths, so a number 40 wide with a glyph of 6 makes
        // a block of 70.
        numberBlock = numberWidth + glyph * arrowSlots;
    }
    const std::int32_t destinationWidth =
        destination_.text.length() != 0
            ? skin_.textSize(StreetBarSkin::kStreetFont, destination_.text, 1).width
            : 0;
    const ui::Size image = sign ? skin_.imageSize(signImage_) : ui::Size{};
    // The wanted width does not depend on the present bounds, so it is right even while the
    // signpost has no width yet. TopStreetBar::minimumWidth reads it.
    contentWidth_ = m.left + 2 * g + m.right + numberBlock + destinationWidth + image.width;

    const ui::Rect content = skin_.contentRect(plate_, bounds());
    // The number is parted from the sign picture by a gap only when both exist. Without a number
    // the rectangle has no width and what follows moves to the left edge.
    const std::int32_t numberWidth = number_.length() != 0 ? numberBlock + (sign ? g : 0) : 0;
    numberRect_ = ui::Rect(content.x0, content.y0, content.x0 + numberWidth, content.y1);
    const std::int32_t imageTop = content.y0 + (content.height() - image.height) / 2;
    signImageRect_ =
        ui::Rect(numberRect_.x1, imageTop, numberRect_.x1 + image.width, imageTop + image.height);
    destinationRect_ = ui::Rect(signImageRect_.x1 + g, content.y0, content.x1 - g, content.y1);
    markDirty();
}

void Signpost::paint(graphics::Canvas& canvas) {
    // Remembered before the early return, so an empty signpost also counts as painted and
    // changed() turns false.
    drawnNumber_ = number_;
    drawnDestination_ = destination_.text;
    drawnArrows_ = arrows_;
    drawnSignImage_ = signImage_;
    if (!hasContent() || bounds().isEmpty()) return;
    skin_.drawBox(canvas, bounds(), plate_);
    skin_.drawText(canvas, StreetBarSkin::kExitFont, number_, numberRect_, kSignTextFlags, 1);
    if (streetBarHasImage(signImage_)) skin_.drawBox(canvas, signImageRect_, signImage_);
    skin_.drawText(canvas, StreetBarSkin::kStreetFont, destination_.text, destinationRect_, kSignTextFlags,
                   1);
}

bool Signpost::changed() const {
    return !number_.equals(drawnNumber_) || !destination_.text.equals(drawnDestination_) ||
           !sameStreetArrows(arrows_, drawnArrows_) || ImageSpec::differs(signImage_, drawnSignImage_);
}

// --- StreetBar -----------------------------------------------------------------------------------

StreetBar::StreetBar(ui::Widget* parent, const ImageSpec& frame, const StreetBarSkin& skin)
    : ui::Widget(parent), skin_(skin), frame_(frame) {}

// The frame is as wide as the text with its margins, the picture or minimumWidth() needs,
// whichever is most, but never wider than the widget. It is centred on anchor_, or on the widget
// when anchor_ is below 1, and then pushed back inside. With x_ 0, a width of 400 and 100 needed,
// no anchor gives left 150; an anchor of 380 gives 330, pulled back to 300; an anchor of 20 gives
// -30, raised to 0.
ui::Rect StreetBar::barRect() const {
    const std::int32_t available = std::max(width_, 0);
    const FrameMargins m = skin_.margins(frame_);
    const std::int32_t textWidth = skin_.textSize(StreetBarSkin::kStreetFont, text_, 2).width;
    const std::int32_t needed =
        std::max({textWidth + m.left + m.right, skin_.imageSize(frame_).width, minimumWidth()});
    if (needed >= available) return ui::Rect(x_, y_, x_ + available, y_ + height_);
    const std::int32_t right = x_ + available;
    const std::int32_t middle = anchor_ >= 1 ? anchor_ : x_ + available / 2;
    std::int32_t left = middle - needed / 2;
    left = std::min(left, right - needed);
    left = std::max(left, right - available);
    return ui::Rect(left, y_, left + needed, y_ + height_);
}

void StreetBar::paint(graphics::Canvas& canvas) {
    const ui::Rect rect = frameRect();
    drawnRect_ = rect;
    if (rect.isEmpty()) return;
    skin_.drawBox(canvas, rect, frame_);
    skin_.drawText(canvas, StreetBarSkin::kStreetFont, text_, skin_.contentRect(frame_, rect),
                   kStreetBarTextFlags, 2);
}

// --- TopStreetBar --------------------------------------------------------------------------------

TopStreetBar::TopStreetBar(ui::Widget* parent, StreetBarRoute& route, const StreetBarSkin& skin)
    : StreetBar(parent, img::kNpTopInfoBarEdged, skin), route_(route) {
    exitSign_ = new ExitSign(this, skin);
    signpost_ = new Signpost(this, skin);
    // The children have to exist by now, since a route change or fix runs refresh, which uses
    // both.
    route_.addListeners(this, this);
    refresh();
}

// The route holds this object as both listeners and would otherwise go on calling it after its
// end.
TopStreetBar::~TopStreetBar() { route_.removeListeners(this, this); }

void TopStreetBar::refresh() {
    // Everything is asked before anything changes, so that a map that cannot
    // be read leaves the bar as it was.
    StreetRouteItem item;
    const bool current = route_.currentItem(item);
    const bool ahead = current && route_.hasNextManeuver();
    // The two elements identify the item. Signposts are read only when the pair differs from the
    // last one, not at every fix.
    const bool newItem =
        ahead && (item.elements[0] != lastElements_[0] || item.elements[1] != lastElements_[1]);
    // Without a current item, or with one that has no street, the last name stays.
    const os::String street = current && item.hasStreet ? item.street : streetName_;
    os::Vector<JunctionSignpost> records;
    if (newItem) {
        std::int32_t a = -1;
        std::int32_t b = -1;
        // A junction without both ends leaves the records empty; the item still counts as handled,
        // and the exit sign and signpost end up empty.
        if (route_.nextJunction(a, b) && a != -1 && b != -1) route_.junctionSignposts(a, b, records);
    }
    const std::int64_t progress = current ? route_.progress() : 0;

    bool changed = false;
    if (!street.equals(streetName_)) {
        streetName_ = street;
        changed = true;
    }
    text_ = streetName_;
    // Taken before the signpost is cleared or moved out of reach, because a signpost that only
    // appears or vanishes changes the height too.
    const bool wasShown = showsSignpost();
    if (!ahead) {
        // Forgetting the item has its signposts read again if the same one comes back.
        lastElements_[0] = 0;
        lastElements_[1] = 0;
        changed |= exitSign_->setNumber(os::String());
        if (signpost_->hasContent()) changed = true;
        signpost_->clear();
    } else if (newItem) {
        // Stored only after all reading has succeeded. A read that throws leaves the old pair, so
        // the next refresh still sees the item as new.
        lastElements_[0] = item.elements[0];
        lastElements_[1] = item.elements[1];
        if (signpost_->hasContent()) changed = true;
        signpost_->clear();
        exitSign_->setSide((item.flags & StreetRouteItem::kExitOnLeft) != 0);
        // The compound form makes the call in any case; a short-circuit would skip filling the
        // signpost once a change had been found.
        changed |= applySignposts(records, streetName_);
    }
    if (current) signpost_->applyProgress(progress, item.start);
    // The width stays as it is; setSize works out the height anew from what is shown now.
    if (changed || wasShown != showsSignpost()) setSize(size());
}

// Merges the entries of all records, sorts them and fills the signpost with the first number and
// the first destination that is not the street itself. Expects a cleared signpost, since addEntry
// keeps what is already there. Returns true when the exit number changed or the signpost has
// content.
bool TopStreetBar::applySignposts(const os::Vector<JunctionSignpost>& records, const os::String& street) {
    os::Vector<SignEntry> entries;
    for (const JunctionSignpost& record : records)
        for (const SignEntry& entry : record.entries) entries.pushBack(entry);
    std::stable_sort(entries.begin(), entries.end(), signEntryBefore);
    for (const SignEntry& entry : entries) {
        if (entry.kind == kExitNumberKind) {
            signpost_->addEntry(entry);
            continue;
        }
        if (signpost_->hasDestination() || entry.text.equals(street)) continue;
        signpost_->addEntry(entry);
        // One destination on several signposts carries all their arrows.
        os::Vector<std::int32_t> arrows;
        // Arrows are joined in record order and repeats are kept: records with 1 and with 1, 2
        // give 1, 1, 2.
        for (const JunctionSignpost& record : records) {
            const bool holds = std::any_of(record.entries.begin(), record.entries.end(),
                                           [&entry](const SignEntry& e) { return e.sameSign(entry); });
            if (!holds) continue;
            for (std::int32_t arrow : record.arrows) arrows.pushBack(arrow);
        }
        signpost_->setArrows(arrows);
    }
    // The exit sign repeats the signpost's number; if no entry supplied one, the text is empty and
    // the sign hides.
    const bool numberChanged = exitSign_->setNumber(signpost_->number());
    return numberChanged || signpost_->hasContent();
}

// A new route may begin with the same pair of elements, so the pair is reset to have the signposts
// read again.
void TopStreetBar::onRouteChanged() {
    lastElements_[0] = 0;
    lastElements_[1] = 0;
    refresh();
}

void TopStreetBar::onFix(const app::GpsFix&) {
    try {
        refresh();
    } catch (const os::IOException&) {
        // The next position tries again.
    }
}

bool TopStreetBar::showsFrame() const { return streetName_.length() != 0 || !exitSign_->isHidden(); }

bool TopStreetBar::showsSignpost() const { return signpost_->hasContent() && !signpost_->isHidden(); }

// The signpost covers half the frame's height, less the exit sign's offset: a frame 40 high and an
// offset of 8 give 20 - 8 = 12. Without a frame the exit sign is hidden as well, so the result is
// 0.
std::int32_t TopStreetBar::overlap() const {
    const std::int32_t half = showsFrame() ? skin_.imageSize(frame_).height / 2 : 0;
    return half - exitSign_->offset();
}

// With that overlap of 12, a frame of 40 and a plate of 50 make 40 + 50 - 12 = 78.
std::int32_t TopStreetBar::heightFor() const {
    std::int32_t height = showsFrame() ? skin_.imageSize(frame_).height : 0;
    if (showsSignpost()) height += signpost_->plateHeight() - overlap();
    return height;
}

std::int32_t TopStreetBar::minimumWidth() const {
    const std::int32_t signpost = showsSignpost() ? signpost_->contentWidth() : 0;
    return std::max(signpost, exitSign_->preferredSize().width);
}

// The children are placed from x_ and y_ through barRect, so a move needs a new layout.
void TopStreetBar::setPosition(const ui::Point& position) {
    ui::Widget::setPosition(position);
    layout();
}

// Only the width asked for is used; the height always comes from heightFor().
void TopStreetBar::setSize(const ui::Size& size) {
    text_ = streetName_;
    ui::Widget::setSize(ui::Size{size.width, heightFor()});
}

void TopStreetBar::layout() {
    // The limit comes first, because barRect asks for the exit sign's preferred width through
    // minimumWidth().
    exitSign_->setMaxWidth(width_);
    exitSign_->layout();
    // The signpost is first sized without a width, since the bar's width depends on its content;
    // it gets the bar's real width below.
    signpost_->setSize(ui::Size{0, signpost_->plateHeight()});
    const ui::Rect bar = barRect();
    signpost_->setPosition(ui::Point{bar.x0, bar.y0});
    signpost_->setSize(ui::Size{bar.width(), signpost_->plateHeight()});
    signpostRect_ = bar;
    // This rectangle is what remains for the frame under the signpost. In the example of 78 the
    // top moves down by 50 - 12 = 38, leaving the frame its 40. The exit sign goes to its top left
    // corner.
    if (showsSignpost()) signpostRect_.y0 += signpost_->plateHeight() - overlap();
    exitSign_->setPosition(ui::Point{signpostRect_.x0, signpostRect_.y0});
    markDirty();
}

// --- TopStreetBarBox -----------------------------------------------------------------------------

TopStreetBarBox::TopStreetBarBox(ui::Widget* parent, StreetBarRoute& route, const StreetBarSkin& skin)
    : ui::PaddingBox(parent, marginFor(skin)) {
    bar_ = new TopStreetBar(this, route, skin);
}

// A tenth of the frame picture's natural width in whole pixels: 255 gives 25, and a picture
// narrower than 10 gives no margin. It is needed before the box itself is built, so it works from
// the skin alone.
std::int32_t TopStreetBarBox::marginFor(const StreetBarSkin& skin) {
    return skin.imageSize(img::kNpTopInfoBarEdged).width / 10;
}

}  // namespace screens
