/*
 * Shows the satellites in view on a sky chart and as signal bars, together with the position,
 * altitude and precision of the current fix. Arriving fixes, status texts and satellite lists are
 * only stored under lock_ and an update is requested; the widgets are filled later, when paint()
 * finds dirty_ set and calls refresh(). create() builds the widgets and the satellite buffer
 * before it subscribes to the fix dispatcher, and killTimers() unsubscribes before it frees the
 * buffer. The sky view and the bar view keep parallel lists of widgets and data and reuse their
 * widgets from one refresh to the next. A rebuilt layout replaces the widgets, so the pointers to
 * them are valid only until the next buildLayout().
 */
#include "screens/mapscreen/pages/SatellitesPage.h"

#include <algorithm>

#include "app/core/Application.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/FixFacts.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace {

namespace img = graphics::img;

constexpr os::TrText kCaption{u"Satellites", nullptr};
// "Font", the skin's default font.
constexpr std::int32_t kTextFont = 4;

// Without an image cache the size is 0 by 0, so a caller that divides by it has to guard against
// zero.
graphics::Point naturalSizeOf(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    return cache != nullptr ? cache->naturalSize(image) : graphics::Point{0, 0};
}

// The text colour of a skin frame's first record.
graphics::Color textColourOf(const ui::ImageWidget& frame) { return frame.picture().colours[0]; }

// The label has no parent yet; the caller must add it to a layout. It is laid out at once so that
// its height is known to code that measures it, as layoutColumns() does.
ui::TextLabel* smallLabel(const os::String& text, graphics::Color colour) {
    ui::TextLabel* label = new ui::TextLabel(nullptr, text, 0, 0, kTextFont, colour, true);
    label->autoWidth = 1;
    label->autoHeight = 1;
    label->layout();
    return label;
}

void requestUpdate() {
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

// A satellite whose use the source does not report counts as used.
bool isCountedAsUsed(const SatelliteInfo& satellite) {
    return satellite.usage != SatelliteInfo::kUsageInView;
}

// Follows the same rule as isCountedAsUsed(): a satellite whose use is not reported gets the
// "used" icon, so the icons agree with the number shown.
const graphics::ImageSpec& iconOf(const SatelliteInfo& satellite) {
    if (satellite.isGlonass == 1)
        return satellite.usage == SatelliteInfo::kUsageInView ? img::kMbSatteliteRu : img::kMbSatteliteUsedRu;
    return satellite.usage == SatelliteInfo::kUsageInView ? img::kMbSattelite : img::kMbSatteliteUsed;
}

os::String dash() { return os::String(u"-"); }

}  // namespace

// --- SatelliteSkyView -----------------------------------------------------------------

SatelliteSkyView::SatelliteSkyView(ui::Widget* parent) : ui::ImageBox(parent, img::kNpSatelitiesEarth) {}

// Projects the sky onto a circle with the zenith in the middle, the horizon on the rim, north up
// and east to the right. In a 200 by 200 view, azimuth 90 and elevation 45 give radius 100 and a
// distance of 45 * 100 / 90 = 50, so the point lies at about (150, 100).
os::Point SatelliteSkyView::skyPosition(std::int32_t width, std::int32_t height, std::int32_t azimuth,
                                        std::int32_t elevation) {
    // The smaller half is used, so the circle fits a view that is not square.
    const std::int32_t radius = std::min(width / 2, height / 2);
    // Still 90 times too large; the division by 90 follows below, after the sine or cosine is
    // applied.
    const float r = static_cast<float>((90 - elevation) * radius);
    const float angle = os::degToRad(static_cast<float>(azimuth));
    const std::int32_t x = width / 2 + os::floatToInt(r * os::fastSin(angle) / 90.0f + 0.5f);
    // Subtracted because screen y grows downwards while north has to point up.
    const std::int32_t y = height / 2 - os::floatToInt(r * os::fastCos(angle) / 90.0f + 0.5f);
    return {x, y};
}

void SatelliteSkyView::layout() {
    ui::ImageBox::layout();
    // The icon positions derive from the view's own place and size, so they are worked out again
    // whenever those may have changed.
    for (std::uint32_t i = 0; i < icons_.count(); ++i) placeIcon(i);
}

void SatelliteSkyView::placeIcon(std::uint32_t index) {
    ui::ImageBox* icon = icons_[index];
    // Gives the icon its size, which the centring below needs.
    icon->layout();
    const os::Point middle = skyPosition(width_, height_, azimuths_[index], elevations_[index]);
    // Positions share the coordinate system of the view itself, so its origin is added. With the
    // middle at 150 and an icon 16 wide, the left edge is x_ + 142.
    icon->setPosition({x_ + middle.x - icon->width() / 2, y_ + middle.y - icon->height() / 2});
}

void SatelliteSkyView::addIcon(const graphics::ImageSpec& image, std::int32_t azimuth,
                               std::int32_t elevation) {
    ui::ImageBox* icon = new ui::ImageBox(this, image);
    icons_.append(icon);
    azimuths_.pushBack(azimuth);
    elevations_.pushBack(elevation);
    // Comes last because placeIcon() reads the azimuth and the elevation back from the lists by
    // index.
    placeIcon(icons_.count() - 1);
}

// Reuses the existing widget; the index must be below the number of icons. The icon is placed
// again even if only the image changed, since the new image may have another size.
void SatelliteSkyView::updateIcon(std::uint32_t index, const graphics::ImageSpec& image, std::int32_t azimuth,
                                  std::int32_t elevation) {
    icons_[index]->setImage(image);
    azimuths_[index] = azimuth;
    elevations_[index] = elevation;
    placeIcon(index);
}

void SatelliteSkyView::removeLastIcon() {
    // There must be at least one icon, because the unsigned count would wrap below zero.
    // refreshIcons() calls this only while there are more icons than satellites.
    const std::uint32_t last = icons_.count() - 1;
    delete icons_[last];
    icons_.removeAt(last);
    azimuths_.resize(last);
    elevations_.resize(last);
    // Nothing else repaints the spot where the deleted icon was drawn.
    markDirty();
}

// --- SnrBarView -------------------------------------------------------------------------

SnrBarView::SnrBarView(ui::Widget* parent) : ui::ImageWidget(parent, img::kNpGroupBoxBody, 0, 1) {
    setFlags(kFillBoth);
}

// A new size only stretches the existing bars. How many columns fit is decided in rebuild(), so a
// change of width takes effect on their number with the next refresh.
void SnrBarView::setSize(const ui::Size& size) {
    ui::ImageWidget::setSize(size);
    layoutColumns();
}

void SnrBarView::layout() {
    ui::ImageWidget::layout();
    layoutColumns();
}

// The argument is the number of columns to keep. The four lists share one index and must shrink
// together; removing from the end leaves the indices of the remaining columns unchanged.
void SnrBarView::dropColumnsFrom(std::uint32_t count) {
    while (columns_.count() > count) {
        const std::uint32_t last = columns_.count() - 1;
        // The column takes its labels and its bar along.
        delete columns_[last];
        columns_.removeAt(last);
        snrLabels_.removeAt(last);
        bars_.removeAt(last);
        numberLabels_.removeAt(last);
    }
}

void SnrBarView::rebuild() {
    // The strongest signals come first, so a narrow view drops the weakest. The sort is stable, so
    // satellites of equal strength keep the order of the list and do not swap places without
    // reason.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.snr > b.snr; });

    const graphics::Point natural = naturalSizeOf(img::kNpGpsGreen);
    // A skin without the bar image has no natural width: every entry still
    // gets its (empty) column rather than a division by zero.
    const std::int32_t perBar = std::max<std::int32_t>(natural.x, 1);
    // In a view 320 wide with a bar image 20 wide, 16 columns fit: of 20 entries the 16 strongest
    // are shown, while 9 entries all get a column.
    shown_ = std::min<std::int32_t>(static_cast<std::int32_t>(entries_.size()), width_ / perBar);
    // A negative width would otherwise turn into a huge count in the unsigned cast below.
    if (shown_ < 0) shown_ = 0;
    dropColumnsFrom(static_cast<std::uint32_t>(shown_));

    const graphics::Color colour = textColourOf(*this);
    // Taken afresh from the entries shown, as the scale for the bar heights.
    largestSnr_ = 0;
    for (std::int32_t i = 0; i < shown_; ++i) {
        const Entry& entry = entries_[static_cast<std::uint32_t>(i)];
        const graphics::ImageSpec& image = entry.notUsed ? img::kNpGpsYellow : img::kNpGpsGreen;
        const os::String number = os::String::format(u"%d", entry.number);
        const std::uint32_t index = static_cast<std::uint32_t>(i);
        if (index < columns_.count()) {
            bars_[index]->setImage(image);
            // The label is null where the bar image has no frame margins, so the list can hold
            // null entries.
            if (ui::TextLabel* label = numberLabels_[index]) label->setText(number);
        } else {
            ui::VBox* column = new ui::VBox(nullptr, 0, kFillHeight);
            // The "0" is there to give the label a height; layoutColumns() writes the real value.
            ui::TextLabel* snrLabel = smallLabel(u"0", colour);
            column->addWidget(snrLabel, 0);
            column->addWidget(nullptr, 0);
            ui::ImageWidget* bar = new ui::ImageWidget(nullptr, image, 0, 1);
            const graphics::Picture& frame = bar->picture();
            ui::TextLabel* numberLabel = nullptr;
            if (frame.left + frame.right + frame.top + frame.bottom > 0) {
                // It fills the bar, so that the bar can grow with its SNR.
                numberLabel =
                    new ui::TextLabel(nullptr, number, 0, kFillBoth, kTextFont, textColourOf(*bar), true);
                bar->addChild(numberLabel);
            }
            column->addWidget(bar, 0);
            if (!columns_.append(column) || !snrLabels_.append(snrLabel) || !bars_.append(bar) ||
                !numberLabels_.append(numberLabel)) {
                delete column;
                dropColumnsFrom(
                    std::min({columns_.count(), snrLabels_.count(), bars_.count(), numberLabels_.count()}));
                throw os::Exception(os::tr(u"Not enough memory"));
            }
        }
        largestSnr_ = std::max(largestSnr_, entry.snr);
    }

    ui::HBox* row = new ui::HBox(nullptr, 0, kFillBoth);
    // The columns move into the new row before the old one is deleted, because a deleted row takes
    // its children with it.
    for (std::uint32_t i = 0; i < columns_.count(); ++i) row->addWidget(columns_[i], 0);
    // The empty widget takes up the width to the right of the last column, so the columns stay
    // together on the left.
    row->addWidget(new ui::Widget(nullptr, kFillBoth), 0);
    delete row_;
    row_ = row;
    addChild(row_);
    layout();
}

void SnrBarView::layoutColumns() {
    // Sizes can arrive before the first rebuild(), when there is no row yet.
    if (row_ == nullptr) return;
    const graphics::Point natural = naturalSizeOf(img::kNpGpsGreen);
    const std::int32_t labelHeight = snrLabels_.count() != 0 ? snrLabels_[0]->height() : 0;
    // What remains after the frame, the label and the bar at its natural height is shared out as
    // growth. With height 150, bar 30, label 12 and frame edges of 4 and 4, that is 100; a view
    // too low for this gives 0 and keeps the bars at their natural height.
    freeHeight_ = std::max(0, height_ - natural.y - labelHeight - picture_.top - picture_.bottom);
    for (std::uint32_t i = 0; i < columns_.count(); ++i) {
        // Entry i matches column i only after rebuild() has sorted and counted them, so entries
        // must not be refilled without a rebuild() before the next layout.
        const Entry& entry = entries_[i];
        ui::ImageWidget* bar = bars_[i];
        // The strongest satellite gets the whole free height and the others their proportion: with
        // 100 free and a largest SNR of 50, an SNR of 25 adds 50. The check avoids a division by
        // zero when there are no columns.
        const std::int32_t extra = largestSnr_ > 0 ? freeHeight_ * entry.snr / largestSnr_ : 0;
        bar->setSize({bar->width(), natural.y + extra});
        snrLabels_[i]->setText(os::String::format(u"%d", entry.snr));
        // The label sizes itself to its text, so it has to be laid out after the text changes and
        // before its column is.
        snrLabels_[i]->layout();
        columns_[i]->layout();
    }
    row_->layout();
}

// --- SatellitesPage ---------------------------------------------------------------------

SatellitesPage::SatellitesPage(std::int32_t pageCommand) : PageDlg(kSatellitesPage, kCaption, kPageFlags) {
    selectPageCommand(pageCommand, lastPageCommand_);
}

// killTimers() clears subscribed_, so this has nothing left to do after an ordinary closing.
SatellitesPage::~SatellitesPage() {
    // A page destroyed without closing must not stay subscribed.
    if (subscribed_ != 0) {
        if (app::Application* application = app::Application::instance()) {
            if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->unsubscribe(this);
        }
    }
}

// New data has no rectangle of its own. Since refresh() runs from paint(), a set dirty_ has to
// force a paint whatever area is asked about.
bool SatellitesPage::needsRepaint(const os::Rect& rect) { return dirty_ != 0 || PageDlg::needsRepaint(rect); }

void SatellitesPage::create() {
    // The buttons are made once and survive a further create(), while the layout below is built
    // anew.
    if (leftButton_ == nullptr) {
        setButtonBar(true, false);
        leftButton_ = addLeftButton(1, os::String());
        rightButton_ = addRightButton(1, os::String());
    }
    buildLayout();
    setFocus(leftButton_);
    {
        // The buffer must exist before the subscription starts, as setSatellites() drops lists
        // while it is null. With the flags at 0, the values show dashes until a fix arrives.
        os::MutexLock guard(lock_);
        satelliteCount_ = 0;
        fix_.flags = 0;
        satellites_ = std::make_unique<SatelliteInfo[]>(kMaxSatellites);
    }
    if (app::Application* application = app::Application::instance()) {
        if (app::FixDispatcher* fixes = application->fixDispatcher()) {
            fixes->subscribe(this, 0.0f, app::FixDispatcher::kCompleteStream, true);
            // Set only after a real subscription, so that closing the page undoes exactly what was
            // done here.
            subscribed_ = 1;
        }
    }
    root()->layout();
}

void SatellitesPage::killTimers() {
    PageDlg::killTimers();
    // The subscription ends before the buffer goes. A list that still arrives afterwards finds the
    // buffer null under the lock and is dropped.
    if (subscribed_ != 0) {
        if (app::Application* application = app::Application::instance()) {
            if (app::FixDispatcher* fixes = application->fixDispatcher()) fixes->unsubscribe(this);
        }
        subscribed_ = 0;
    }
    os::MutexLock guard(lock_);
    satellites_.reset();
    satelliteCount_ = 0;
}

void SatellitesPage::show() {
    // Forces a refresh at the first paint, so the page does not open with values from before it
    // was hidden.
    dirty_ = 1;
    PageDlg::show();
}

void SatellitesPage::resume() {
    // Builds the widgets again with the skin's present colours, fonts and margins. A page without
    // a grid has not been created yet and is left alone.
    if (grid_ != nullptr) buildLayout();
    PageDlg::resume();
}

void SatellitesPage::paint(graphics::Painter& painter) {
    // The refresh comes first, so that the base class paints the new values and not the previous
    // ones.
    if (dirty_ != 0) refresh();
    PageDlg::paint(painter);
}

void SatellitesPage::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    PageDlg::onWidgetCommand(widget, command);
    // The null check matters because the button pointers are null before create() and would match
    // a null widget.
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == rightButton_) {
        showMapOnTop();
    } else if (widget == leftButton_) {
        closeBack();
    }
}

// --- What arrives -------------------------------------------------------------------------

void SatellitesPage::onFix(const app::GpsFix& fix) {
    // The lock keeps a fix from changing while refresh() reads it. No widget is touched here; the
    // fix is copied and shown at the next paint.
    os::MutexLock guard(lock_);
    fix_ = fix;
    dirty_ = 1;
    requestUpdate();
}

void SatellitesPage::onStatusText(const os::String& text) {
    os::MutexLock guard(lock_);
    statusText_ = os::tr(text.c_str());
    requestUpdate();
}

void SatellitesPage::onSatellites(const app::SatelliteList& satellites) {
    setSatellites(satellites.data(), satellites.size());
}

void SatellitesPage::setSatellites(const SatelliteInfo* satellites, std::uint32_t count) {
    os::MutexLock guard(lock_);
    // The buffer exists only between create() and killTimers(); a list outside that time is
    // ignored.
    if (!satellites_) return;
    // The buffer holds kMaxSatellites entries, so the rest of a longer list is cut off. A count of
    // 0 is valid and empties the page.
    const std::uint32_t kept = std::min(count, kMaxSatellites);
    std::copy(satellites, satellites + kept, satellites_.get());
    satelliteCount_ = kept;
    dirty_ = 1;
    requestUpdate();
}

// --- Layout --------------------------------------------------------------------------------

void SatellitesPage::buildLayout() {
    // The widgets of the previous layout go with its grid, the sky icons
    // among them; the next refresh fills the new ones.
    delete grid_;
    // The grid owns what is added below, so skyView_, barView_ and the value labels are replaced
    // in this function together with it.
    grid_ = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    grid_->frozen = 1;
    ui::ImageWidget* info = buildInfoPanel();
    // The compass letters take the info panel's text style.
    grid_->addWidget(buildSky(textColourOf(*info)), 0, 0);
    grid_->addWidget(info, 1, 0);
    // The numbers are column, row, and the columns and rows spanned: sky and info panel share the
    // top row, while the header and the bars below run across both columns.
    grid_->addWidget(buildStatusHeader(), 0, 1, 2, 1);
    barView_ = new SnrBarView(nullptr);
    grid_->addWidget(barView_, 0, 2, 2, 1);
    grid_->frozen = 0;
    // The bar view counts its bars by the width it has: it must have it
    // before the refresh.
    root()->layout();
    dirty_ = 1;
}

ui::Widget* SatellitesPage::buildSky(graphics::Color colour) {
    ui::GridLayout* sky = new ui::GridLayout(nullptr, 0, 0, 0);
    skyView_ = new SatelliteSkyView(nullptr);
    // The view covers the middle 3 by 3 cells of a 5 by 5 grid, which leaves the outer cells for
    // the compass letters, each at the middle of its side.
    sky->addWidget(skyView_, 1, 1, 3, 3);
    sky->addWidget(smallLabel(os::tr(u"N"), colour), 2, 0);
    sky->addWidget(smallLabel(os::tr(u"S"), colour), 2, 4);
    sky->addWidget(smallLabel(os::tr(u"W"), colour), 0, 2);
    sky->addWidget(smallLabel(os::tr(u"E"), colour), 4, 2);
    const std::int32_t margin = ui::skinHorizontalMargin();
    return new ui::PaddingBox(nullptr, margin, margin, sky);
}

ui::ImageWidget* SatellitesPage::buildInfoPanel() {
    ui::ImageWidget* panel = new ui::ImageWidget(nullptr, img::kNpGpsStatus, 0, 1);
    // The panel takes the width the sky leaves.
    panel->setFlags(ui::Widget::kFillBoth);
    const graphics::Color colour = textColourOf(*panel);
    std::int32_t spacing = 0;
    if (const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current()) {
        // The gap between caption and value is the height of a lowercase x, so it grows with the
        // font. Without a skin or font it stays 0.
        if (graphics::Font* font = skin->font(kTextFont)) spacing = font->metrics()->xHeight;
    }
    ui::GridLayout* rows = new ui::GridLayout(nullptr, 0, 0, ui::Widget::kFillBoth);
    struct Row {
        const char16_t* caption;
        ui::TextLabel** value;
    };
    // Pairs each caption with the member that receives its value label, so refreshValues() can
    // write to the labels later without searching for them.
    const Row layout[] = {{u"Used satellites:", &usedLabel_},
                          {u"Latitude:", &latitudeLabel_},
                          {u"Longitude:", &longitudeLabel_},
                          {u"Altitude:", &altitudeLabel_},
                          {u"Fix:", &fixLabel_}};
    std::uint32_t rowIndex = 0;
    for (const Row& row : layout) {
        ui::HBox* box = new ui::HBox(nullptr, spacing, ui::Widget::kAlignLeft);
        box->addWidget(smallLabel(os::tr(row.caption), colour), 0);
        *row.value = smallLabel(os::String(), colour);
        box->addWidget(*row.value, 0);
        rows->addWidget(box, 0, rowIndex);
        // Rows 0, 2, 4, 6 and 8 hold the values, with empty rows 1, 3, 5 and 7 between them. The
        // last value adds none, because row 9 is filled separately below.
        if (rowIndex < 8) rows->addWidget(nullptr, 0, rowIndex + 1);
        rowIndex += 2;
    }
    // The stretch under the rows.
    rows->addWidget(nullptr, 0, 9);
    panel->addChild(rows);
    return panel;
}

ui::Widget* SatellitesPage::buildStatusHeader() {
    ui::ImageWidget* header = new ui::ImageWidget(nullptr, img::kNpGroupBoxHeader, 0, 1);
    header->setFlags(ui::Widget::kFillWidth);
    ui::HBox* box = new ui::HBox(nullptr, 0, ui::Widget::kFillWidth);
    // Empty cells before and after the label share the spare width, which centres the text.
    box->addWidget(nullptr, 0);
    statusLabel_ = smallLabel(os::String(), textColourOf(*header));
    box->addWidget(statusLabel_, 0);
    box->addWidget(nullptr, 0);
    header->addChild(box);
    return header;
}

// --- Refresh ---------------------------------------------------------------------------------

void SatellitesPage::refresh() {
    // Held for the whole refresh, so the icons, the numbers and the bars come from the same
    // satellite list and the same fix.
    os::MutexLock guard(lock_);
    // Cleared under the lock: data that arrives after this refresh sets it again and is not lost.
    dirty_ = 0;
    if (grid_ == nullptr) return;
    std::int32_t gpsUsed = 0;
    std::int32_t glonassUsed = 0;
    // Runs ahead of refreshValues(), which needs the two counts gathered here.
    refreshIcons(gpsUsed, glonassUsed);
    refreshValues(gpsUsed, glonassUsed);
    statusLabel_->setText(statusText_);
    refreshBars();
    // New texts and bars can change the sizes of the widgets, so the page is laid out once at the
    // end.
    root()->layout();
}

void SatellitesPage::refreshIcons(std::int32_t& gpsUsed, std::int32_t& glonassUsed) {
    while (skyView_->iconCount() > satelliteCount_) skyView_->removeLastIcon();
    // Existing icons are reused by index and missing ones added. Going from 12 satellites to 9,
    // the loop above removes three icons and this one updates the other nine.
    for (std::uint32_t i = 0; i < satelliteCount_; ++i) {
        const SatelliteInfo& satellite = satellites_[i];
        if (i < skyView_->iconCount()) {
            skyView_->updateIcon(i, iconOf(satellite), satellite.azimuth, satellite.elevation);
        } else {
            skyView_->addIcon(iconOf(satellite), satellite.azimuth, satellite.elevation);
        }
        // The satellite already has its icon at this point; only the count leaves it out.
        if (!isCountedAsUsed(satellite)) continue;
        if (satellite.isGlonass == 1) {
            ++glonassUsed;
        } else {
            ++gpsUsed;
        }
    }
}

void SatellitesPage::refreshValues(std::int32_t gpsUsed, std::int32_t glonassUsed) {
    const app::GpsFix& fix = fix_;
    // The units are taken from the settings at each refresh, so a change of units appears without
    // rebuilding the page.
    const os::SettingsUnitPreferences units;

    os::String used = dash();
    // A simulated fix is shown with its own count or a dash, and the satellite list is not
    // consulted for it.
    if (fix.flags & app::GpsFix::FIX_SIMULATED) {
        if (fix.has(app::GpsFix::FIX_SATELLITES_USED)) used = os::String::format(u"%d", fix.satellitesUsed);
    } else if (settings::Settings::instance().NavigationSystem.value() <= 2 && gpsUsed + glonassUsed > 0) {
        used = os::String::format(u"%d", gpsUsed + glonassUsed);
    } else if (fix.has(app::GpsFix::FIX_SATELLITES_USED) && fix.satellitesUsed > 0) {
        // A receiver that lists no satellite it uses (only GGA, no GSA) still
        // says in its fix how many it uses.
        used = os::String::format(u"%d", fix.satellitesUsed);
    }
    usedLabel_->setText(used);

    const bool hasPosition = fix.has(app::GpsFix::FIX_POSITION);
    os::String latitude = dash();
    os::String longitude = dash();
    if (hasPosition) {
        os::Units::formatLatitude(latitude, fix.latitude);
        os::Units::formatLongitude(longitude, fix.longitude);
    }
    latitudeLabel_->setText(latitude);
    longitudeLabel_->setText(longitude);

    os::String altitude = dash();
    if (fix.has(app::GpsFix::FIX_ALTITUDE)) {
        float metres = fix.altitude;
        // If the fix brings no geoid separation, the modelled one for its position is subtracted:
        // 148 m with a separation of 48 m shows as 100 m. The model needs a position, so without
        // one the altitude is shown as received.
        if (!fix.has(app::GpsFix::FIX_GEOID_SEPARATION) && hasPosition)
            metres -= app::geoidSeparation(fix.latitude, fix.longitude);
        os::Units::formatAltitudeText(altitude, metres, 1, units, true);
    }
    altitudeLabel_->setText(altitude);

    os::String precision = dash();
    const os::String mode = app::fixModeName(fix);
    // An error in metres is preferred to HDOP. With neither, the line stays a dash and the mode
    // name is not shown.
    if (fix.has(app::GpsFix::FIX_HORIZONTAL_ERROR)) {
        os::String error;
        // Adding a half before the cast rounds to whole metres: 4.6 becomes 5 and 4.4 becomes 4.
        const float wholeMetres = static_cast<float>(static_cast<std::int32_t>(fix.horizontalError + 0.5f));
        os::Units::formatDistance(error, wholeMetres, units);
        precision = os::String::format(u"%ls, \u00B1%ls", mode, error);
    } else if (fix.has(app::GpsFix::FIX_HDOP)) {
        precision = os::String::format(u"%ls, HDOP %.1f", mode, fix.hdop);
    }
    fixLabel_->setText(precision);
}

void SatellitesPage::refreshBars() {
    // rebuild() throws when a column cannot be stored. Caught here, the failure becomes an error
    // box and does not escape through paint().
    try {
        barView_->clearEntries();
        for (std::uint32_t i = 0; i < satelliteCount_; ++i) {
            const SatelliteInfo& satellite = satellites_[i];
            // A satellite without a signal gets no bar, though it keeps its icon in the sky view.
            if (satellite.snr <= 0) continue;
            // The last field marks a satellite that is in view but not used, which selects the
            // yellow bar over the green one.
            barView_->addEntry({satellite.prn, satellite.snr,
                                static_cast<std::uint8_t>(satellite.usage == SatelliteInfo::kUsageInView)});
        }
        barView_->rebuild();
    } catch (const os::Exception& error) {
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->showErrorBox(os::tr(u"Error"), os::String(error.message()));
    }
}

}  // namespace screens
