/*
 * Picks the best of the route's current signposts and shows it in the top info bar, beside the
 * highway exit sign. TopInfoBar::refresh reads the sign from the route manager, sorts its
 * signposts by code and distance, and hands the first to SignpostBar and the exit text and side to
 * HighwayExitSign. The bar then reads the hidden state of these two for its own visibility, text
 * offset and minimum width. SignpostBar has to be reset, given its names and then its record, in
 * that order, since setRecord appends its text and looks at the names to do so.
 */
#include "screens/mapscreen/controls/Signposts.h"

#include <algorithm>

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"
#include "ui/core/Frame.h"

namespace screens {

namespace img = graphics::img;
using graphics::ImageSpec;

namespace {

// The separator in front of each destination name.
constexpr char16_t kNameMark = 0x0005;
constexpr std::int32_t kSignpostFont = 24;
constexpr std::int32_t kTextColour = 14;
// Index of the white plate in kPlates. If that table is reordered without this value, the wrong
// plates get the icons made for white.
constexpr std::int32_t kWhitePlate = 5;

struct RankedCode {
    std::uint16_t code;
    std::int32_t rank;
};
constexpr RankedCode kRanks[] = {
    {0x2000, 0},  {0x0000, 1},  {0x5905, 2},  {0xF006, 3},  {0xF001, 4},  {0x650B, 5},
    {0x2F0C, 6},  {0x4400, 7},  {0x2B01, 8},  {0x2F0B, 9},  {0xF610, 10}, {0x4B00, 11},
    {0x3002, 12}, {0x4500, 13}, {0x4E00, 14}, {0x2900, 15}, {0xF00C, 16}, {0xF701, 17},
};
// One above the highest rank in kRanks. A rank added to the table has to stay below this, or
// unlisted codes no longer sort last.
constexpr std::int32_t kUnranked = 18;

// signpostIcon dereferences both pointers, so an entry without a separate picture for white
// repeats its icon, as 0x3002 and 0x4B00 do.
struct CodeIcon {
    std::uint16_t code;
    const ImageSpec* icon;
    const ImageSpec* onWhite;
};
// The ranked codes 0x2000, 0x0000 and 0x2900 have no entry here, so their signs get
// ImageSpec::noImage().
const CodeIcon kIcons[] = {
    {0x2B01, &img::kSignpostHotel, &img::kSignpostHotelBlack},
    {0x2F0B, &img::kSignpostParkingFacility, &img::kSignpostParkingFacilityBlack},
    {0x2F0C, &img::kSignpostRestArea, &img::kSignpostRestAreaBlack},
    {0x3002, &img::kSignpostHospital, &img::kSignpostHospital},
    {0x4400, &img::kSignpostPetrolStation, &img::kSignpostPetrolStationBlack},
    {0x4500, &img::kSignpostRestaurant, &img::kSignpostRestaurantBlack},
    {0x4B00, &img::kSignpostFirstAidPost, &img::kSignpostFirstAidPost},
    {0x4E00, &img::kSignpostToilet, &img::kSignpostToiletBlack},
    {0x5905, &img::kSignpostAirport, &img::kSignpostAirportBlack},
    {0x650B, &img::kSignpostHarbour, &img::kSignpostHarbourBlack},
    {0xF001, &img::kSignpostBusStation, &img::kSignpostBusStationBlack},
    {0xF006, &img::kSignpostRailwayStation, &img::kSignpostRailwayStationBlack},
    {0xF00C, &img::kSignpostFerry, &img::kSignpostFerryBlack},
    {0xF610, &img::kSignpostInfoCenter, &img::kSignpostInfoCenterBlack},
    {0xF701, &img::kSignpostFair, &img::kSignpostFairBlack},
};

// Indexed by the sign's colour, so the order matters: 0 is green, 5 white, 6 grey.
const ImageSpec* const kPlates[] = {&img::kSignpostBgGreen, &img::kSignpostBgBlue,   &img::kSignpostBgRed,
                                    &img::kSignpostBgBrown, &img::kSignpostBgYellow, &img::kSignpostBgWhite,
                                    &img::kSignpostBgGrey};

// A sign without a distance ranks behind every distance of its rank.
std::uint32_t distanceKey(const SignpostRecord& record) {
    // Of two signs with equal rank, distance 300 gives the key 300 and distance 0 gives 65536, so
    // the first one wins.
    return record.distance == 0 ? 0x10000u : record.distance;
}

graphics::Color gaugeTextColour() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->colour(kTextColour) : 0xFFFFFFFFu;
}

// Draws one vertically centred line in the skin's text colour. Without a skin or font, or with an
// empty text or box, it draws nothing and reports nothing.
void drawLine(graphics::Canvas& canvas, const os::String& text, const ui::Rect& box, std::int32_t fontId,
              std::uint32_t flags) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(fontId) : nullptr;
    if (font == nullptr || text.length() == 0 || box.isEmpty()) return;
    graphics::TextPen pen = graphics::TextPen::fromCanvas(canvas);
    graphics::drawTextPlain(*font, pen, text.c_str(), static_cast<std::int32_t>(text.length()), box,
                            flags | graphics::kTextMiddle | graphics::kTextSingleLine, gaugeTextColour());
}

}  // namespace

// --- Ranking, plates and icons -------------------------------------------------------------------

std::int32_t signpostRank(std::uint16_t code) {
    for (const RankedCode& entry : kRanks)
        if (entry.code == code) return entry.rank;
    return kUnranked;
}

// A strict ordering, as std::stable_sort needs: two signs of equal rank and distance are not
// before each other either way. Code 0x5905 at 900 still beats 0x4400 at 100, because rank 2 is
// compared with 7 before any distance.
bool signpostBefore(const SignpostRecord& a, const SignpostRecord& b) {
    const std::int32_t rankA = signpostRank(a.code);
    const std::int32_t rankB = signpostRank(b.code);
    if (rankA != rankB) return rankA < rankB;
    return distanceKey(a) < distanceKey(b);
}

void sortSignposts(os::Vector<SignpostRecord>& records) {
    if (records.size() < 2) return;
    // Stable, so that equal signs keep the route's order and the same one stays on the plate from
    // one refresh to the next.
    std::stable_sort(records.begin(), records.end(), signpostBefore);
}

const ImageSpec& signpostPlate(std::int32_t colour) {
    // Colours outside the table, such as -1 or 7, fall back to blue instead of reading past its
    // ends.
    if (colour < 0 || colour >= static_cast<std::int32_t>(std::size(kPlates))) return img::kSignpostBgBlue;
    return *kPlates[colour];
}

const ImageSpec& signpostIcon(std::uint16_t code, std::int32_t colour) {
    for (const CodeIcon& entry : kIcons)
        if (entry.code == code) return colour == kWhitePlate ? *entry.onWhite : *entry.icon;
    return ImageSpec::noImage();
}

// --- SignpostBar ---------------------------------------------------------------------------------

SignpostBar::SignpostBar(ui::Widget* parent)
    : ui::ImageWidget(parent, img::kNpTopInfoBarEdged, 1, 1), icon_(ImageSpec::noImage()) {
    setHidden(true);
}

// Appends to composedText_ instead of replacing it, so a second call without reset would show both
// signs' texts. The widget takes the natural size of the plate chosen by colour.
void SignpostBar::setRecord(const SignpostRecord& record) {
    record_ = record;
    setImage(signpostPlate(record.colour));
    const ui::Size natural = gaugeImageSize(signpostPlate(record.colour));
    width_ = natural.width;
    height_ = natural.height;
    icon_ = signpostIcon(record.code, record.colour);
    // The leading space parts the sign's text from the names that paint puts in front: names A and
    // B with the text Inn are drawn as "A, B Inn", and without names as "Inn".
    composedText_.append(os::String::format(joinedNames_.length() == 0 ? u"%ls" : u" %ls", record.text));
    if (record.distance != 0) {
        os::String value;
        os::String unit;
        os::Units::distancePartsAlt(value, unit, static_cast<float>(record.distance),
                                    os::SettingsUnitPreferences());
        composedText_.append(os::String::format(u" %ls %ls", value, unit));
    }
}

// Empty names are dropped, so joinedNames_ is empty exactly when names_ is, which hasContent
// relies on. The mark before each name keeps the lists {"AB"} and {"A", "B"} different when
// changed compares the joined text.
void SignpostBar::setNames(const os::Vector<os::String>& names) {
    names_.resize(0);
    joinedNames_ = os::String();
    for (const os::String& name : names) {
        if (name.length() == 0) continue;
        names_.pushBack(name);
        joinedNames_.appendChar(kNameMark);
        joinedNames_.append(name);
    }
}

void SignpostBar::reset() {
    record_ = SignpostRecord();
    names_.resize(0);
    composedText_ = os::String();
    joinedNames_ = os::String();
}

bool SignpostBar::hasContent() const { return record_.text.length() != 0 || joinedNames_.length() != 0; }

// A request to show an empty bar leaves it hidden, so the content has to be set before this is
// called.
bool SignpostBar::setHidden(bool hidden) { return ui::ImageWidget::setHidden(hidden || !hasContent()); }

// Compares with the copies that paint took last. The joined names stand for the whole list, so
// names_ needs no copy of its own.
bool SignpostBar::changed() {
    return ui::ImageWidget::isAnimated() || record_.code != drawnRecord_.code ||
           !record_.text.equals(drawnRecord_.text) || record_.distance != drawnRecord_.distance ||
           !joinedNames_.equals(drawnNames_);
}

// Zero while hidden or empty, so that the bar's minimum width leaves no room for a sign that is
// not shown.
ui::Size SignpostBar::contentSize() const {
    if (isHidden() || !hasContent()) return {};
    return ui::Size{width_, height_};
}

void SignpostBar::paint(graphics::Canvas& canvas) {
    drawnRecord_ = record_;
    drawnNames_ = joinedNames_;
    ui::ImageWidget::paint(canvas);
    const ui::Rect inner = ui::Frame::innerRect(picture_, bounds(), 0);
    ui::Rect text = inner;
    // Centres the icon vertically in the frame: between y 10 and 50, a 24 high icon starts at (10
    // + 50 - 24) / 2 = 18.
    const std::int32_t iconWidth =
        drawGaugeImage(canvas, icon_,
                       ui::Point{inner.x0, (inner.y0 + inner.y1 - gaugeImageSize(icon_).height) / 2});
    // A 30 wide icon moves the text 34 to the right; with no icon width the text keeps the frame's
    // left edge.
    if (iconWidth > 0) text.x0 += iconWidth + 4;
    // The names one after the other, then the sign's own text.
    os::String shown;
    for (std::uint32_t i = 0; i < names_.size(); ++i) {
        if (i != 0) shown.appendChars(u", ");
        shown.append(names_[i]);
    }
    shown.append(composedText_);
    drawLine(canvas, shown, text, kSignpostFont, 0);
}

// --- HighwayExitSign -----------------------------------------------------------------------------

HighwayExitSign::HighwayExitSign(ui::Widget* parent)
    : ui::BackgroundBox(parent, img::kHighwayExitRight, 0), plate_(img::kHighwayExitRight) {
    readInset();
    const ui::Size natural = gaugeNaturalSize(plate_);
    width_ = natural.width;
    height_ = natural.height;
    setHidden(true);
}

void HighwayExitSign::readInset() { inset_ = gaugePicture(plate_).left; }

// Returns whether the text changed. Only a change touches the hidden state: an empty text hides
// the sign, any other shows it.
bool HighwayExitSign::setText(const os::String& text) {
    if (text.equals(text_)) return false;
    text_ = text;
    setHidden(text_.length() == 0);
    return true;
}

// The inset is cached from the plate's picture, so it has to be read again after the plate is
// swapped. Width and height stay as the constructor measured them on the right-hand plate.
void HighwayExitSign::setSide(bool left) {
    left_ = left ? 1 : 0;
    plate_ = left ? img::kHighwayExitLeft : img::kHighwayExitRight;
    readInset();
}

std::int32_t HighwayExitSign::textInset() const { return isHidden() ? 0 : inset_; }

void HighwayExitSign::paint(graphics::Canvas& canvas) {
    drawGaugeBox(canvas, bounds(), plate_);
    const graphics::Picture picture = gaugePicture(plate_, width_, height_);
    drawLine(canvas, text_, ui::Frame::innerRect(picture, bounds(), 0), kFont, graphics::kTextCenter);
}

// --- TopInfoBar ----------------------------------------------------------------------------------

TopInfoBar::TopInfoBar(ui::Widget* parent) : InfoBarGauge(parent, img::kNpTopInfoBarEdged) {
    exit_ = new HighwayExitSign(this);
    signposts_ = new SignpostBar(this);
    if (app::Application* application = app::Application::instance()) {
        routes_ = application->routeManager();
        // routes_ may stay null from here on; refresh then behaves as it does without a route.
        if (routes_ != nullptr) routes_->addListener(this);
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->subscribe(this, 0.0f, -1, false);
    }
}

// Both registrations hold a pointer to this bar, so they have to end before it does. The
// dispatcher is looked up again because only the route manager is kept in a field.
TopInfoBar::~TopInfoBar() {
    if (routes_ != nullptr) routes_->removeListener(this);
    if (app::Application* application = app::Application::instance())
        if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->unsubscribe(this);
}

// Without a route the sign stays default-built, so the same steps also clear the names, the
// signposts and the exit text of the last route.
void TopInfoBar::refresh() {
    const bool route = routes_ != nullptr && routes_->hasRoute();
    app::RouteSign sign;
    if (route) routes_->getCurrentSign(sign);
    signposts_->reset();
    signposts_->setNames(sign.names);
    os::Vector<SignpostRecord> records;
    for (const app::RouteSignpost& s : sign.signposts)
        records.pushBack(SignpostRecord{s.colour, s.code, s.distance, s.text});
    sortSignposts(records);
    // The plate shows one sign: the best ranked.
    if (!records.isEmpty() && signposts_->record().text.length() == 0) signposts_->setRecord(records[0]);
    exit_->setSide(sign.exitOnLeft);
    exit_->setText(sign.exitText);
    if (!route) {
        // Forgets the item, so that the first item of the next route counts as moved even if it
        // has the same index.
        lastItem_ = -1;
        signposts_->setHidden(true);
        return;
    }
    // What expired stays hidden until the route moves on to the next item.
    if (routeItemMoved(routes_->currentItemIndex())) signposts_->setHidden(false);
    expireSignposts(true, routes_->travelledDistance(), routes_->currentItemStart());
}

void TopInfoBar::texts(os::String& value, os::String& unit) {
    value = text_;
    unit = os::String();
}

std::int32_t TopInfoBar::textOffset() const {
    std::int32_t offset = 0;
    // Half the frame's left border, less the room the exit sign takes. With a border of 12 and an
    // inset of 30 the offset is 6 - 30 = -24; with the exit sign hidden it is 6.
    if (hasText() || !exit_->isHidden()) offset = gaugePicture(frame()).left / 2;
    return offset - exit_->textInset();
}

// A request to show is granted at once if the bar has text. Otherwise it needs a visible child,
// and a signpost that has expired does not count even though its content is still set.
bool TopInfoBar::setHidden(bool hidden) {
    if (!hidden && !hasText()) {
        if (signposts_->hasContent())
            hidden = signposts_->isHidden() && exit_->isHidden();
        else
            hidden = exit_->isHidden();
    }
    return ui::Widget::setHidden(hidden);
}

void TopInfoBar::paint(graphics::Canvas& canvas) {
    const bool content = hasText() || (signposts_->hasContent() && !signposts_->isHidden());
    if (!content || textRect().isEmpty()) {
        // Nothing is painted here, but the text and frame are still noted as drawn.
        drawnValue_ = text_;
        drawnFrame_ = frame();
        return;
    }
    drawBackground(canvas);
    drawTexts(canvas);
}

void TopInfoBar::layout() {
    InfoBarGauge::layout();
    // The exit sign sits flush with its own side: in a bar at x 100, 400 wide, a 60 wide sign goes
    // to 100 on the left or 440 on the right. The signpost is centred in the bar.
    const std::int32_t exitX = exit_->onLeft() ? x_ : x_ + width_ - exit_->width();
    exit_->setPosition(ui::Point{exitX, y_ + (height_ - exit_->height()) / 2});
    signposts_->setPosition(
        ui::Point{x_ + (width_ - signposts_->width()) / 2, y_ + (height_ - signposts_->height()) / 2});
}

// The wider of the two, not their sum. The exit sign's width counts even while it is hidden.
std::int32_t TopInfoBar::minimumWidth() const {
    return std::max(exit_->width(), signposts_->contentSize().width);
}

ui::Size TopInfoBar::exitPlateSize() const { return ui::Size{exit_->width(), exit_->height()}; }

void TopInfoBar::expireSignposts(bool hasRoute, std::uint32_t travelled, std::uint32_t itemStart) {
    if (!hasRoute) return;
    // A distance of exactly kSignpostReach past the item's start still shows the signpost; one
    // more hides it.
    if (travelled - itemStart > kSignpostReach) signposts_->setHidden(true);
    // Goes straight to the base class, since a visible signpost is reason enough to show the bar,
    // whatever its own text.
    if (!signposts_->isHidden()) ui::Widget::setHidden(false);
}

// Stores the index as it compares, so a second call with the same index returns false. That is
// what keeps an expired signpost hidden while refresh runs again for the same item.
bool TopInfoBar::routeItemMoved(std::int32_t index) {
    const bool moved = index != lastItem_;
    lastItem_ = index;
    return moved;
}

}  // namespace screens
