/*
 * Fills the scrolling page of the details dialog for the current card, and holds the helpers that
 * read and format the card's values. buildPage clears what the last page left, then calls one
 * builder after another from the header down to the online description; the order of the calls is
 * the order on the screen. A builder reads its values through the helpers and adds nothing if they
 * are missing. The builders share the button pointers, the running focus position and pageTexts_,
 * which gathers the shown texts, so they rely on buildPage having reset these first.
 */
#include "screens/dialogs/objects/ObjectDetailsPages.h"

#include <algorithm>
#include <cmath>

#include "base/system/ApplicationSeam.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "map/formats/objects/ComposedText.h"
#include "screens/dialogs/objects/KeyValueTable.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/cards/ObjectDescription.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace {

// The property keys of the details.
constexpr const char16_t* kPhoneKey = u"PHONE_ID";
constexpr const char16_t* kDescriptionKey = u"DESCRIPTION_ID";
constexpr const char16_t* kFaxKey = u"FAX_ID";
constexpr const char16_t* kWebKey = u"WEBPAGE_ID";
constexpr const char16_t* kEmailKey = u"EMAIL_ID";
constexpr const char16_t* kObjectIdKey = u"OBJECT_ID";
constexpr const char16_t* kStarsKey = u"STARS_RATING_ID";
constexpr const char16_t* kReviewRatingKey = u"REVIEW_RATING_ID";
constexpr const char16_t* kReviewVoicesKey = u"REVIEW_VOICES_ID";
constexpr const char16_t* kBookingKey = u"BOOKING_URL_ID";
constexpr const char16_t* kOnlineDescriptionKey = u"ONLINE_DESCRIPTION_ID";

// Label flags and skin fonts, as (flags, font) pairs.
constexpr std::int32_t kNameFlags = 33;
constexpr std::int32_t kNameFont = 70;
constexpr std::int32_t kCategoryFlags = 33;
constexpr std::int32_t kCategoryFont = 58;
constexpr std::int32_t kTextFlags = 37;
constexpr std::int32_t kTextFont = 68;
constexpr std::int32_t kDistanceFlags = 34;
constexpr std::int32_t kDistanceFont = 59;
constexpr std::int32_t kTextColour = 2;  // "TextColor"
constexpr std::int32_t kRichTextStyle = 68;
constexpr std::int32_t kBookingButtonKind = 68;
constexpr std::int32_t kFillWidthGrid = 32;
constexpr std::int32_t kRatingRowKind = 36;
// Metres per map unit at the equator: half the earth's circumference over
// half a turn of map units.
constexpr double kMetresPerMapUnit = 20037508.0 / 1073741824.0;

os::String keyOf(const char16_t* key) { return os::String(key); }

// Writes the result only on success, so a caller's default survives empty or unreadable text.
bool parseDetailsInt(const os::String& text, std::int32_t& out) {
    if (text.isEmpty()) return false;
    bool failed = false;
    const std::int32_t value = text.toInt(&failed);
    if (failed) return false;
    out = value;
    return true;
}

// Without an image cache the width is 0, and margins derived from it vanish while the page is
// still built.
std::int32_t pictureWidth(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    return cache ? cache->naturalSize(image).x : 0;
}

graphics::Color detailsTextColour() { return ui::skinColour(kTextColour); }

// The parent may be null: the builders do this for labels that they then place with addWidget, and
// pass a real parent when the label sits directly in a frame.
ui::TextLabel* detailsLabel(ui::Widget* parent, const os::String& text, std::int32_t flags,
                            std::int32_t font) {
    auto* label = new ui::TextLabel(parent, text, 0, flags, font, detailsTextColour(), false);
    label->setFlags(flags);
    label->autoHeight = 1;
    return label;
}

// An empty widget that keeps width free.
ui::Widget* detailsGap(ui::Widget* parent, std::int32_t width) {
    auto* gap = new ui::Widget(parent);
    gap->setSize({width, 1});
    return gap;
}

ui::ImageButton* detailsImageButton(const graphics::ImageSpec& image, const graphics::ImageSpec* pressed,
                                    const graphics::ImageSpec* disabled = nullptr) {
    return disabled ? new ui::ImageButton(nullptr, os::String(), image, pressed, disabled, 0)
                    : new ui::ImageButton(nullptr, os::String(), image, pressed, 0);
}

}  // namespace

// --- Values of the card ----------------------------------------------------------------------

os::String detailsProperty(const ObjectCard& card, const os::String& key) {
    // A missing key and an empty value look the same to callers, and both mean that there is
    // nothing to show.
    os::String value;
    if (!card.properties.get(key, value)) return os::String();
    return value;
}

bool detailsObjectId(const ObjectCard& card, std::uint32_t& out) {
    std::int32_t value = 0;
    if (!parseDetailsInt(detailsProperty(card, keyOf(kObjectIdKey)), value)) return false;
    // The text is read as a signed number and its bits are kept, so "-1" becomes 4294967295.
    out = static_cast<std::uint32_t>(value);
    return true;
}

// The range 0 to 5 is a promise to buildRating, which uses the value as an index into its six star
// pictures without checking again.
bool detailsStars(const ObjectCard& card, std::int32_t& out) {
    std::int32_t value = 0;
    if (!parseDetailsInt(detailsProperty(card, keyOf(kStarsKey)), value) || value < 0 || value > 5)
        return false;
    out = value;
    return true;
}

// A review needs both its score and its number of voices. Both are parsed before either output is
// written, so a failure leaves the caller's values untouched.
bool detailsReview(const ObjectCard& card, float& score, std::int32_t& count) {
    const os::String rating = detailsProperty(card, keyOf(kReviewRatingKey));
    const os::String voices = detailsProperty(card, keyOf(kReviewVoicesKey));
    if (rating.isEmpty() || voices.isEmpty()) return false;
    bool failed = false;
    const float value = rating.toFloat(&failed);
    // A parsed infinity or not-a-number is turned down here, before it can reach the score text.
    if (failed || !std::isfinite(value)) return false;
    std::int32_t number = 0;
    if (!parseDetailsInt(voices, number)) return false;
    score = value;
    count = number;
    return true;
}

// Joins two optional parts as markup. A score of 8.6 with 125 reviews gives "<b>8.6</b>/10 based
// on <b>125</b> reviews" in English. A score of 0 or above 10 drops the first part and a count of
// -1 drops the second; with both dropped the text is empty and the caller adds no view.
os::String detailsScoreText(float score, std::int32_t count) {
    os::String text;
    if (score > 0.0f && score <= 10.0f) {
        text = os::String::format(u"<b>%0.1f</b>", static_cast<double>(score));
        text.append(os::String(u"/10 "));
    }
    if (count != -1) {
        // The plural form is chosen first and then used as the format. The singular text has no
        // placeholder, so the count passed below is not shown there.
        const os::String form = os::trPlural(u"based on <b>one</b> review", u"based on <b>%u</b> reviews",
                                             count, u"Online POI review score");
        text.append(os::String::format(form.c_str(), static_cast<std::uint32_t>(count)));
    }
    return text;
}

// Falls back on the composed address line when the plain address is empty. An address equal to the
// card's name counts as none, so the page does not repeat its heading.
os::String detailsAddressText(const ObjectCard& card) {
    os::String address = card.address;
    if (address.isEmpty()) address = card.addressLine.text();
    if (address.equals(card.name)) return os::String();
    return address;
}

std::int64_t squaredMapDistanceMetres(std::int64_t squared) {
    // Besides giving 0 for no distance, this keeps a negative value from turning into a huge
    // unsigned one in the cast below.
    if (squared <= 0) return 0;
    // The integer root drops any fraction of a map unit, which is under two centimetres. For
    // example, 529000000 has the root 23000, which scales to 429.2 and rounds to 429 metres.
    const double root = static_cast<double>(os::isqrt64(static_cast<std::uint64_t>(squared)));
    return static_cast<std::int64_t>(std::llround(root * kMetresPerMapUnit));
}

// Prefers a fresh measurement from the given position. A null pointer or the point (0, 0) counts
// as no position, and then the squared distance stored in the card is converted instead.
std::int64_t detailsDistanceMetres(const ObjectCard& card, const os::Point* position) {
    if (position && (position->x != 0 || position->y != 0))
        return static_cast<std::int64_t>(std::lround(os::geo::distance(*position, card.position)));
    return squaredMapDistanceMetres(card.squaredDistance);
}

os::Point detailsPosition(const ObjectCard& card) {
    // A card made for a route point shows that point's own position, even where the card's
    // position differs.
    return card.routePoint ? card.routePoint->position() : card.position;
}

// Decides by the lowest bit of the map code: clear shows the coordinates, set hides them. The
// services are asked only if the card is not flagged as knowing its code already.
bool detailsShowCoordinates(const ObjectCard& card, ObjectDetailsServices& services) {
    const std::uint32_t code =
        (card.flags & ObjectCard::kMapCodeKnown) ? card.mapCode : services.mapCodeAt(card.position);
    return (code & 1u) == 0;
}

// Cuts at commas, trims each piece and drops empty ones. "030 1234567, 030 7654321" has its comma
// at 11: the first pass takes 0 to 11, the second 12 to 24, and the start of 25 then ends the
// loop. An empty property gives an empty list.
std::vector<os::String> splitPhoneNumbers(const os::String& property) {
    std::vector<os::String> numbers;
    std::uint32_t start = 0;
    const std::uint32_t length = property.length();
    while (start <= length) {
        const int comma = property.find(u',', start);
        const std::uint32_t end = comma < 0 ? length : static_cast<std::uint32_t>(comma);
        const os::String number = property.substr(start, end - start).trim();
        if (!number.isEmpty()) numbers.push_back(number);
        start = end + 1;
    }
    return numbers;
}

// Keeps digits only, plus a leading "+" if it is the very first character after trimming. "+49
// (30) 123" becomes "+4930123", and a text without digits or such a plus becomes empty.
os::String normalizePhoneNumber(const os::String& number) {
    os::String out;
    const os::String trimmed = number.trim();
    for (std::uint32_t i = 0; i < trimmed.length(); ++i) {
        const char16_t c = *trimmed.charAt(i);
        if ((c >= u'0' && c <= u'9') || (c == u'+' && out.isEmpty() && i == 0)) out.appendChar(c);
    }
    return out;
}

bool detailsLinkAllowed(const os::String& address) {
    const std::uint32_t length = address.length();
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (length == 0 || !letter(*address.charAt(0))) return true;
    // Steps over the characters that a URI scheme may contain. The text before the stop can be a
    // scheme only if the scan stopped at a colon; a slash or the end of the text means there is
    // none.
    std::uint32_t i = 0;
    while (i < length) {
        const char16_t c = *address.charAt(i);
        if (!letter(c) && !digit(c) && c != u'+' && c != u'-' && c != u'.') break;
        ++i;
    }
    if (i >= length || *address.charAt(i) != u':') return true;
    // A host followed by a port number names no scheme.
    if (i + 1 < length && digit(*address.charAt(i + 1))) return true;
    // Lowered first because schemes ignore case: "HTTPS" has to match the same entry as "https".
    const os::String scheme = address.substr(0, i).lowerCopy();
    for (const char16_t* allowed : {u"http", u"https", u"mailto", u"tel"})
        if (scheme.equals(os::String(allowed))) return true;
    return false;
}

// --- The page ------------------------------------------------------------------------------------

void PoiDetailsDlg::buildPage(bool relayout) {
    // Each builder sets its pointer only when it makes the widget. Without this reset, a page
    // lacking a phone or a web address would keep the button pointer of the page before. It comes
    // ahead of the early return so that it also holds without a scroll view.
    copyButton_ = nullptr;
    sendButton_ = nullptr;
    callButton_ = nullptr;
    webButton_ = nullptr;
    bookingButton_ = nullptr;
    infoView_ = nullptr;
    scoreView_ = nullptr;
    headerIcon_ = nullptr;
    pageTexts_.clear();
    // The page's buttons take focus positions from 4 upwards, and the number moves on only when a
    // button is made. A cafe with phone, web page and coordinates gets 4 for call, 5 for web and 6
    // for copy.
    focusPosition_ = 4;
    if (!scrollView_) return;
    // Comes before the card is read, so that the builders see whatever this call changes in it.
    refreshFromOnline();
    const ObjectCard& card = currentCard();
    auto* column = new ui::ScrollContent(scrollView_, false);
    // The width of the text frame's picture serves as the side margin throughout the page, so a
    // skin with another picture shifts all the parts together.
    const std::int32_t margin = pictureWidth(graphics::img::kNpText);

    buildHeader(column, card, margin);
    buildRating(column, card, margin);
    buildRouteButtons(column);
    // A route point gets neither address, booking nor contacts; its description and coordinates
    // below come from the route point itself.
    if (!card.routePoint) {
        buildAddress(column, card, margin);
        buildBooking(column, card, margin);
        addSeparator(column);
        buildContacts(column, card, margin);
    }
    buildDescription(column, card);
    buildCoordinates(column, card, margin);
    buildOnlineDescription(column, card);
    // All parts are in place by now, so one layout run covers the whole page. Callers passing
    // false get no layout from here.
    if (relayout && root()) root()->layout();
}

void PoiDetailsDlg::buildHeader(ui::Widget* column, const ObjectCard& card, std::int32_t margin) {
    // Column 0 holds the margin, column 1 the icon and column 2 the texts, with the name in row 1
    // and the categories under it in row 2.
    auto* grid = new ui::GridLayout(column, 0, 0, kFillWidthGrid);
    grid->addWidget(detailsGap(nullptr, margin), 0, 0);
    ui::Widget* icon = nullptr;
    if (card.source == kCardWaypoint) {
        // Only the low 14 bits select a waypoint's icon, so 0x4F01 draws the same one as 0x0F01.
        // Other cards in this chain pass their type code whole.
        icon = new ui::MapIconBox(nullptr, static_cast<std::uint16_t>(card.typeCode & 0x3FFF));
    } else if (card.source == kCardSearchItem8) {
        icon = new ui::ImageBox(nullptr, graphics::img::kFbaCrossroad);
    } else if (ObjectCard::isBuilding(card)) {
        icon = new ui::ImageBox(nullptr, graphics::img::kFbaBuilding);
    } else {
        icon = new ui::MapIconBox(nullptr, card.typeCode);
    }
    grid->addWidget(icon, 1, 1);
    headerIcon_ = icon;
    map::ComposedText title;
    ObjectDescription::build(card, title, false);
    os::String name = title.text();
    // The heading is never left blank: a card without any title text shows this placeholder.
    if (name.isEmpty()) name = os::tr(u"N/A");
    ui::TextLabel* nameLabel = detailsLabel(nullptr, name, kNameFlags, kNameFont);
    grid->addWidget(nameLabel, 2, 1);
    pageTexts_.push_back(name);
    std::vector<os::String> categories = services_.categoryNames(card);
    os::String joined;
    // Empty names are skipped before the comma is added, so "Cafe", "" and "Bakery" join to "Cafe,
    // Bakery". If nothing remains, row 2 gets no label.
    for (const os::String& category : categories) {
        if (category.isEmpty()) continue;
        if (!joined.isEmpty()) joined.append(os::String(u", "));
        joined.append(category);
    }
    if (!joined.isEmpty()) {
        grid->addWidget(detailsLabel(nullptr, joined, kCategoryFlags, kCategoryFont), 2, 2);
        pageTexts_.push_back(joined);
    }
}

void PoiDetailsDlg::buildRating(ui::Widget* column, const ObjectCard& card, std::int32_t margin) {
    std::int32_t stars = -1;
    const bool hasStars = detailsStars(card, stars);
    float score = 0;
    std::int32_t count = -1;
    const bool hasReview = detailsReview(card, score, count);
    // Either value alone is enough for the row: stars without a review show only the picture, a
    // review without stars only the text.
    if (!hasStars && !hasReview) return;
    auto* padding = new ui::PaddingBox(column, margin, 2 * margin);
    auto* row = new ui::HBox(padding, 0, kRatingRowKind);
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    // The row is indented by the building picture's width plus a margin, whichever icon the header
    // has chosen.
    const std::int32_t iconWidth = cache ? cache->naturalSize(graphics::img::kFbaBuilding).x : 0;
    row->addWidget(detailsGap(nullptr, iconWidth + margin), 0);
    if (hasStars) {
        static const graphics::ImageSpec* const kStars[6] = {&graphics::img::kDsRatingStars0,
                                                             &graphics::img::kDsRatingStars1,
                                                             &graphics::img::kDsRatingStars2,
                                                             &graphics::img::kDsRatingStars3,
                                                             &graphics::img::kDsRatingStars4,
                                                             &graphics::img::kDsRatingStars5};
        row->addWidget(new ui::ImageBox(nullptr, *kStars[stars]), 0);
    }
    const os::String text = hasReview ? detailsScoreText(score, count) : os::String();
    // A review can parse and still yield no text, namely with a score outside the shown range and
    // a count of -1.
    if (!text.isEmpty()) {
        TextMetrics::setText(scoreMarkup_, text);
        scoreView_ = new RichTextView(nullptr, kRichTextStyle, detailsTextColour(), 0x10);
        scoreView_->setFlags(ui::Widget::kFillWidth);
        scoreView_->setMarkup(scoreMarkup_);
        scoreView_->setUrlOpener(services_.urlOpener());
        row->addWidget(scoreView_, 0);
        // Records the text found in the parsed markup rather than the source string with its bold
        // tags.
        pageTexts_.push_back(scoreMarkup_.links.text);
    }
}

void PoiDetailsDlg::buildAddress(ui::Widget* column, const ObjectCard& card, std::int32_t margin) {
    const os::String address = detailsAddressText(card);
    // The distance shares the address frame, so a card without an address shows no distance
    // either.
    if (address.isEmpty()) return;
    auto* frame = new ui::ImageWidget(column, graphics::img::kNpText, 0, 0);
    frame->setFlags(ui::Widget::kFillWidth);
    auto* box = new ui::VBox(frame, 0, ui::Widget::kFillWidth);
    box->addWidget(detailsLabel(nullptr, address, kTextFlags, kTextFont), 0);
    pageTexts_.push_back(address);
    os::Point position;
    const bool known = services_.currentPosition(position);
    // Null tells the helper to use the card's stored distance; the local point may hold nothing
    // useful when the services know no position.
    const std::int64_t metres = detailsDistanceMetres(card, known ? &position : nullptr);
    os::String value;
    os::String unit;
    os::Units::distanceParts(value, unit, static_cast<float>(metres), os::ApplicationSeam::units());
    const os::String distance = os::String::format(u"%ls %ls", value, unit);
    box->addWidget(detailsLabel(nullptr, distance, kDistanceFlags, kDistanceFont), 0);
    pageTexts_.push_back(distance);
    (void)margin;
}

void PoiDetailsDlg::buildBooking(ui::Widget* column, const ObjectCard& card, std::int32_t margin) {
    std::uint32_t id = 0;
    // The button needs a readable object id as well as a booking address. Both are only tested
    // here; neither is handed to the button.
    if (!detailsObjectId(card, id) || detailsProperty(card, keyOf(kBookingKey)).isEmpty()) return;
    auto* padding = new ui::PaddingBox(column, margin);
    bookingButton_ =
        new ui::ImageButton(padding, os::tr(u"Book a room through the hotel booking service"),
                            graphics::img::kNpBooking, &graphics::img::kNpBookingP, kBookingButtonKind);
    bookingButton_->setFlags(ui::Widget::kFillWidth);
}

void PoiDetailsDlg::addSeparator(ui::Widget* column) {
    // The line sits inside a text frame of its own, so it gets the same side borders as the parts
    // above and below it.
    auto* frame = new ui::ImageWidget(column, graphics::img::kNpText, 0, 0);
    frame->setFlags(ui::Widget::kFillWidth);
    auto* line = new ui::ImageWidget(frame, graphics::img::kNpHorzSeparator, 0, 0);
    line->setFlags(ui::Widget::kFillWidth);
}

namespace {

// A key/value text of the rows in a label whose own text is the rows
// joined, so that it measures (and reads in tests) as what it shows.
ui::TextLabel* keyValueLabel(const std::vector<KeyValueRow>& rows, std::vector<os::String>& pageTexts) {
    // The same layout object supplies the texts joined below and draws the label, so the measured
    // text and the shown rows come from one source.
    auto* layout = new KeyValueTableLayout(rows, kTextFont, kTextFont, os::String(u": "), os::String(u"; "));
    os::String shown;
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        shown.append(layout->labelText(i));
        shown.append(layout->valueText(i));
        // The break goes only between rows; one after the last row would add an empty line to the
        // measured height.
        if (i + 1 < rows.size()) shown.appendChar(u'\n');
    }
    pageTexts.push_back(shown);
    auto* label =
        new ui::TextLabel(nullptr, shown, 0, kTextFlags, kTextFont, detailsTextColour(), false, layout);
    label->setFlags(kTextFlags | ui::Widget::kFillWidth);
    label->autoHeight = 1;
    return label;
}

}  // namespace

// Builds up to two blocks, phone with fax and email with web. Each appears if at least one of its
// values is there and brings its own separator, so a skipped block leaves no stray line.
void PoiDetailsDlg::buildContacts(ui::Widget* column, const ObjectCard& card, std::int32_t margin) {
    const os::String phone = detailsProperty(card, keyOf(kPhoneKey));
    const os::String fax = detailsProperty(card, keyOf(kFaxKey));
    if (!phone.isEmpty() || !fax.isEmpty()) {
        std::vector<KeyValueRow> rows;
        if (!phone.isEmpty()) rows.emplace_back(os::tr(u"Phone"), phone);
        if (!fax.isEmpty()) rows.emplace_back(os::tr(u"Fax"), fax);
        auto* frame = new ui::ImageWidget(column, graphics::img::kNpText, 0, 0);
        frame->setFlags(ui::Widget::kFillWidth);
        auto* grid = new ui::GridLayout(frame, 0, 0, kFillWidthGrid);
        grid->addWidget(keyValueLabel(rows, pageTexts_), 0, 0);
        const std::int32_t level = services_.phoneSupportLevel();
        // A fax number alone gets no call button. Level 2 leaves the button out, level 0 gives the
        // active pictures, and other levels show the kDsPhoneD picture with no pressed one.
        if (!phone.isEmpty() && level != 2) {
            callButton_ = level == 0 ? detailsImageButton(graphics::img::kDsPhone, &graphics::img::kDsPhoneP)
                                     : detailsImageButton(graphics::img::kDsPhoneD, nullptr);
            grid->addWidget(callButton_, 1, 0);
            setFocusOrder(callButton_, focusPosition_++);
        }
        grid->addWidget(detailsGap(nullptr, margin), 2, 0);
        addSeparator(column);
    }
    const os::String email = detailsProperty(card, keyOf(kEmailKey));
    const os::String web = detailsProperty(card, keyOf(kWebKey));
    if (!email.isEmpty() || !web.isEmpty()) {
        std::vector<KeyValueRow> rows;
        if (!email.isEmpty()) rows.emplace_back(os::tr(u"Email"), email);
        if (!web.isEmpty()) rows.emplace_back(os::tr(u"Web"), web);
        auto* frame = new ui::ImageWidget(column, graphics::img::kNpText, 0, 0);
        frame->setFlags(ui::Widget::kFillWidth);
        auto* grid = new ui::GridLayout(frame, 0, 0, kFillWidthGrid);
        grid->addWidget(keyValueLabel(rows, pageTexts_), 0, 0);
        // Only the web address has a button; an email address without one is plain text in the
        // table.
        if (!web.isEmpty()) {
            webButton_ = detailsImageButton(graphics::img::kDsUrl, &graphics::img::kDsUrlP);
            grid->addWidget(webButton_, 1, 0);
            setFocusOrder(webButton_, focusPosition_++);
        }
        grid->addWidget(detailsGap(nullptr, margin), 2, 0);
        addSeparator(column);
    }
}

void PoiDetailsDlg::buildDescription(ui::Widget* column, const ObjectCard& card) {
    // A route point's own description replaces the card's property entirely: if it is empty, the
    // property is not tried.
    const os::String text =
        card.routePoint ? card.routePoint->description() : detailsProperty(card, keyOf(kDescriptionKey));
    if (text.isEmpty()) return;
    auto* frame = new ui::ImageWidget(column, graphics::img::kNpText, 0, 0);
    frame->setFlags(ui::Widget::kFillWidth);
    ui::TextLabel* label = detailsLabel(frame, text, kTextFlags, kTextFont);
    label->setFlags(kTextFlags | ui::Widget::kFillWidth);
    pageTexts_.push_back(text);
    addSeparator(column);
}

void PoiDetailsDlg::buildCoordinates(ui::Widget* column, const ObjectCard& card, std::int32_t margin) {
    if (!detailsShowCoordinates(card, services_)) return;
    const os::Point position = detailsPosition(card);
    os::String latitude;
    os::String longitude;
    os::Units::formatPointLatitude(latitude, position);
    os::Units::formatPointLongitude(longitude, position);
    std::vector<KeyValueRow> rows;
    // Both values form a single row with a line break inside, so the table shows one label for the
    // two lines.
    rows.emplace_back(os::tr(u"Coordinates"), os::String::format(u"%ls\n%ls", latitude, longitude));
    auto* frame = new ui::ImageWidget(column, graphics::img::kNpText, 0, 0);
    frame->setFlags(ui::Widget::kFillWidth);
    auto* grid = new ui::GridLayout(frame, 0, 0, kFillWidthGrid);
    // The text covers two grid rows, which leaves room beside it for the copy button in row 0 and
    // the send button in row 1.
    grid->addWidget(keyValueLabel(rows, pageTexts_), 0, 0, 1, 2);
    copyButton_ =
        detailsImageButton(graphics::img::kDsPoiClipboardCopy, &graphics::img::kDsPoiClipboardCopyP);
    grid->addWidget(copyButton_, 1, 0);
    setFocusOrder(copyButton_, focusPosition_++);
    grid->addWidget(detailsGap(nullptr, margin), 2, 0);
    if (services_.chatAvailable()) {
        sendButton_ = detailsImageButton(graphics::img::kDsSmsSend, &graphics::img::kDsSmsSendP);
        grid->addWidget(sendButton_, 1, 1);
    }
    addSeparator(column);
}

// Text already in the card wins and needs no setting. Otherwise a view is made only if online
// details are switched on and the current page is among the requested ones; in the remaining cases
// the page simply ends with the coordinates.
void PoiDetailsDlg::buildOnlineDescription(ui::Widget* column, const ObjectCard& card) {
    std::uint32_t id = 0;
    const os::String online = detailsProperty(card, keyOf(kOnlineDescriptionKey));
    if (detailsObjectId(card, id) && !online.isEmpty()) {
        infoView_ = new RichTextView(column, kRichTextStyle, detailsTextColour(), 0x10);
        infoView_->setFlags(ui::Widget::kFillWidth);
        infoView_->setUrlOpener(services_.urlOpener());
        TextMetrics metrics;
        TextMetrics::setText(metrics, online);
        infoView_->setMarkup(metrics);
        pageTexts_.push_back(metrics.links.text);
        return;
    }
    if (!settings::Settings::instance().ShowOnlinePOI.get()) return;
    // A page that was never requested gets no view at all, rather than an empty one.
    if (std::find(requestedPages_.begin(), requestedPages_.end(), currentPage_) == requestedPages_.end())
        return;
    infoView_ = new RichTextView(column, kRichTextStyle, detailsTextColour(), 0x10);
    infoView_->setFlags(ui::Widget::kFillWidth);
    infoView_->setUrlOpener(services_.urlOpener());
    // Called last, once infoView_ exists, because the view has been given no text up to here.
    updateInfoText();
}

}  // namespace screens
