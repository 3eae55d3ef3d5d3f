/*
 * Runs the properties dialog: the constructor builds a fixed frame with its navigation row, and
 * buildPage fills the scrolling part anew for each card shown. Three numberings work together:
 * pageIndex_ leads from a page to its card, requestedPages_ from a request to its page, and
 * fetched texts follow the order of the requests. Clicks, keys and flings can turn the page, act
 * on the current card or close the dialog through closeWith, whose answer run hands back. The
 * loader starts last in the constructor and reports through onLoaderDone, which refreshes the page
 * on show.
 */
#include "screens/dialogs/objects/ObjectDetailsDlg.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/route/RouteRecords.h"
#include "base/system/ApplicationSeam.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "device/radio/RadioInterface.h"
#include "device/web/ShellUrl.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/objects/ObjectDetailsPages.h"
#include "screens/dialogs/objects/RouteActionButtons.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ChildSizedWidget.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/lists/ScrollView.h"
#include "ui/richtext/Clipboard.h"

namespace screens {

namespace {

// The title buttons: "Back" on the left, "Map" on the right.
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
// The page dots sit at the bottom of the navigation row.
constexpr std::int32_t kPageIndicatorFlags = ui::Widget::kAlignBottom;
constexpr std::int32_t kFillBothGrid = 48;
// A fling counts as a swipe between pages when it goes sideways more than
// twice as fast as it goes up or down.
constexpr float kSwipeDominance = 2.0f;

// The key is built at the first call, so it doesn't depend on the order in which static objects of
// different files are set up. The two functions below work the same way.
const os::String& webPageKey() {
    static const os::String key(u"WEBPAGE_ID");
    return key;
}

const os::String& bookingKey() {
    static const os::String key(u"BOOKING_URL_ID");
    return key;
}

const os::String& phoneKey() {
    static const os::String key(u"PHONE_ID");
    return key;
}

}  // namespace

// --- The services' defaults ----------------------------------------------------------------------

std::vector<os::String> ObjectDetailsServices::categoryNames(const ObjectCard&) { return {}; }

std::uint32_t ObjectDetailsServices::mapCodeAt(const os::Point& point) {
    return CardMapQueries::current().mapCodeAt(point);
}

std::int32_t ObjectDetailsServices::phoneSupportLevel() {
    return device::RadioInterface::getPhoneSupportLevel();
}

void ObjectDetailsServices::dial(const os::String&) {}

// Answers as if the choice was cancelled, so without an override callPhone goes on only when the
// card has a single number.
std::int32_t ObjectDetailsServices::choosePhoneNumber(const std::vector<os::String>&) { return -1; }

bool ObjectDetailsServices::copyToClipboard(const os::String& text) {
    return ui::Clipboard::instance().setText(text);
}

bool ObjectDetailsServices::onlineDetails(std::uint32_t, ObjectCard&) { return false; }

std::unique_ptr<DetailsLoader> ObjectDetailsServices::startLoader(const std::vector<DetailsRequest>&,
                                                                  PoiDetailsDlg&) {
    return nullptr;
}

// --- The dialog ------------------------------------------------------------------------------------------

std::int32_t PoiDetailsDlg::run(const std::vector<ObjectCard>& cards, const os::Point& openedAt,
                                std::int32_t startIndex, std::int32_t* shown,
                                ObjectDetailsServices& services) {
    // Set before the dialog exists, so the pending point is the centre the map had on opening,
    // even if a route command moves the view later.
    services.setPendingPoint(app::RoutePlanPoint(services.mapCenter()));
    PoiDetailsDlg dialog(cards, openedAt, startIndex, services);
    // Returns once the dialog is closed. Without an application nothing is run, and the card of
    // the start page is still reported through shown.
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    if (shown) *shown = dialog.currentCardIndex();
    // Just these two answers pass through; any other value comes back as kNothing.
    if (dialog.answer == kShowOnMap) return kShowOnMap;
    if (dialog.answer == kRouteCommand) return kRouteCommand;
    return kNothing;
}

// The cards are copied, so online data can be merged into them without changing the caller's list.
// The services are kept by reference and must outlive the dialog.
PoiDetailsDlg::PoiDetailsDlg(const std::vector<ObjectCard>& cards, const os::Point& openedAt,
                             std::int32_t startIndex, ObjectDetailsServices& services)
    : StdDlg(os::TrText{u"Properties", nullptr}, true, true, false, false),
      services_(services),
      cards_(cards),
      openedAt_(openedAt) {
    // A dialog over no card still has one page to show.
    if (cards_.empty()) cards_.emplace_back();
    // Must come before the page dots, the requests and showPage below, which all use pageIndex_ or
    // currentPage_.
    buildPageIndex(startIndex);
    // Kept so that setScreenSize can tell whether the screen was turned. Without a root the size
    // is 0 by 0, which counts as upright there.
    const ui::Size screen = root() ? root()->size() : ui::Size{0, 0};
    screenWidth_ = screen.width;
    screenHeight_ = screen.height;

    contentWidget()->setFlags(ui::Widget::kFillBoth);
    // The page over the navigation row, which keeps its own height.
    auto* body = new ui::VBox(contentWidget(), 0, ui::Widget::kFillBoth);
    auto* frame = new ui::GridLayout(nullptr, 0, 0, kFillBothGrid);
    body->addWidget(frame, 0);
    frame->setFlags(kFillBothGrid);
    auto* holder = new ui::Widget(nullptr);
    holder->setFlags(kFillBothGrid);
    frame->addWidget(holder, 0, 0);
    scrollView_ = new ui::ScrollView(holder, false, false);
    scrollView_->setFlags(ui::Widget::kFillBoth);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackButtonKind, os::String());
    rightButton_ = addRightButton(kMapButtonKind, os::String());

    auto* navigation = new ui::ImageWidget(nullptr, graphics::img::kNpBottomBg, 0, 0);
    navigation->setFlags(ui::Widget::kFillWidth);
    body->addWidget(navigation, 0);
    auto* row = new ui::HBox(navigation, 0, ui::Widget::kFillWidth);
    prevButton_ = new ui::ImageButton(nullptr, os::String(), graphics::img::kBmPrev, &graphics::img::kBmPrevP,
                                      &graphics::img::kBmPrevD, 0);
    nextButton_ = new ui::ImageButton(nullptr, os::String(), graphics::img::kBmNext, &graphics::img::kBmNextP,
                                      &graphics::img::kBmNextD, 0);
    pageIndicator_ = new ui::ChildSizedWidget(nullptr);
    pageIndicator_->setFlags(kPageIndicatorFlags);
    pageIndicator_->setPageCount(static_cast<std::uint32_t>(pageIndex_.size()));
    row->addWidget(prevButton_, 0);
    row->addWidget(nullptr, 0);
    row->addWidget(pageIndicator_, 0);
    row->addWidget(nullptr, 0);
    row->addWidget(nextButton_, 0);

    settings::Settings& s = settings::Settings::instance();
    // The question is skipped when downloads are already on, and the flag is dropped whatever the
    // answer, so it isn't asked at the next opening. Asking here, ahead of the loader's start,
    // lets a yes count for this dialog already.
    if (s.FirstPropertiesOpening.get()) {
        if (!s.ShowOnlinePOI.get() &&
            ui::askYesNo(u"%ls",
                         os::tr(u"Enable downloading up to date object information via the Internet?")))
            s.ShowOnlinePOI.set(true);
        s.FirstPropertiesOpening.set(false);
    }

    // Both lists grow together, so entry n of requestedPages_ is the page of request n. With three
    // pages of which page 1 is a route point, two requests are made and requestedPages_ is {0, 2};
    // updateInfoText relies on this pairing.
    for (std::size_t page = 0; page < pageIndex_.size(); ++page) {
        const ObjectCard& card = cards_[static_cast<std::size_t>(pageIndex_[page])];
        if (card.kind != 0 || card.routePoint || card.source == kCardBarePoint) continue;
        requests_.push_back({card.position.x, card.position.y, card.typeCode, card.name});
        requestedPages_.push_back(static_cast<std::int32_t>(page));
    }

    showPage(currentPage_, false);

    setFocusOrder(rightButton_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(prevButton_, 2);
    setFocusOrder(nextButton_, 3);
    // Comes after showPage, which may have focused a paging button on the first or last page; the
    // dialog opens with the map button focused instead.
    setFocus(rightButton_);

    // Started when the first page is already built, since the loader gets this dialog to report
    // to. It must not report from inside startLoader, because loader_ is assigned only when that
    // call returns.
    if (!requests_.empty() && s.ShowOnlinePOI.get()) loader_ = services_.startLoader(requests_, *this);
    // Without an online service nothing will come: the pages say nothing
    // rather than wait for it.
    if (!loader_) loaded_ = true;
    // The page was built while loaded_ was still false, so its description is set again; with no
    // fetched texts it becomes empty, unless the card has an object id.
    if (!loader_ && infoView_) updateInfoText();
}

PoiDetailsDlg::~PoiDetailsDlg() {
    // Detaching comes first, so that a load still under way doesn't report to a dialog that is
    // being destroyed.
    if (loader_) loader_->detach();
    loader_.reset();
}

void PoiDetailsDlg::buildPageIndex(std::int32_t startIndex) {
    buildDetailsPageIndex(cards_, startIndex, kMaxPages, pageIndex_, currentPage_);
}

const ObjectCard& PoiDetailsDlg::currentCard() const {
    return cards_[static_cast<std::size_t>(currentCardIndex())];
}

// Clamping covers the -1 that currentPage_ starts with: with three pages, -1 reads as page 0 and 7
// as page 2. pageIndex_ must not be empty, or the upper bound would fall below the lower one.
std::int32_t PoiDetailsDlg::currentCardIndex() const {
    const std::int32_t page = std::clamp(currentPage_, 0, static_cast<std::int32_t>(pageIndex_.size()) - 1);
    return pageIndex_[static_cast<std::size_t>(page)];
}

// A page out of range goes to the nearest end; wrapping round is left to nextPage and
// previousPage. With a single page both paging buttons are disabled and the focus stays where it
// is.
void PoiDetailsDlg::showPage(std::int32_t page, bool relayout) {
    const std::int32_t last = static_cast<std::int32_t>(pageIndex_.size()) - 1;
    page = std::clamp(page, 0, last);
    if (pageIndicator_) pageIndicator_->setCurrentPage(static_cast<std::uint32_t>(page));
    // Must be set before buildPage, since currentCard() picks its card by this number.
    currentPage_ = page;
    buildPage(relayout);
    if (!prevButton_ || !nextButton_) return;
    const bool paging = pageIndex_.size() > 1;
    prevButton_->setDisabled(!paging);
    nextButton_->setDisabled(!paging);
    if (!paging) return;
    // Focus moves to the button that leads back into the list; on pages in between it isn't
    // touched.
    if (page == 0) {
        setFocus(nextButton_);
    } else if (page == last) {
        setFocus(prevButton_);
    }
}

// With three pages, going on from page 2 gives 3 >= 3 and so page 0. With one page the same page
// is built again.
void PoiDetailsDlg::nextPage() {
    const std::int32_t count = static_cast<std::int32_t>(pageIndex_.size());
    showPage(currentPage_ + 1 >= count ? 0 : currentPage_ + 1, true);
}

// With three pages, going back from page 0 gives 3 - 1, the last page.
void PoiDetailsDlg::previousPage() {
    const std::int32_t count = static_cast<std::int32_t>(pageIndex_.size());
    showPage(currentPage_ <= 0 ? count - 1 : currentPage_ - 1, true);
}

// Only records the outcome: run reads answer once runModal has returned, while result holds the
// close code of the dialog itself.
void PoiDetailsDlg::closeWith(std::int32_t answerValue, std::int32_t code) {
    answer = answerValue;
    result = code;
    closed = true;
}

// The base class sees each command first, then only clicks are handled here. Buttons that the
// current page doesn't show are null, and they can't match because a null widget is turned away
// before the comparisons.
void PoiDetailsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    StdDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || !widget) return;
    if (widget == rightButton_) {
        closeWith(kShowOnMap, kToMapCode);
    } else if (widget == leftButton_) {
        closeWith(kNothing, 0);
    } else if (widget == prevButton_) {
        previousPage();
    } else if (widget == nextButton_) {
        nextPage();
    } else if (widget == copyButton_) {
        copyCoordinates();
    } else if (widget == callButton_) {
        callPhone();
    } else if (widget == webButton_) {
        openProperty(webPageKey());
    } else if (widget == bookingButton_) {
        openProperty(bookingKey());
    } else if (widget == goButton_) {
        pressRouteButton(kGo);
    } else if (widget == setStartButton_) {
        pressRouteButton(kSetStart);
    } else if (widget == routeThroughButton_) {
        pressRouteButton(kRouteThrough);
    } else if (widget == setFinishButton_) {
        pressRouteButton(kSetFinish);
    }
}

bool PoiDetailsDlg::keyUp(std::uint16_t key) {
    // The key code is the upper byte, so 0x1200 gives 0x12. A release that doesn't match
    // pressedKey() is refused, which keeps a stray release of the back key from closing the
    // dialog.
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    if (code != pressedKey()) return false;
    if (code == kBackKey) {
        closeWith(kNothing, 0);
        return true;
    }
    return StdDlg::keyUp(key);
}

// With vx = 10 a vy of 4 makes a swipe, since 10 > 8, but a vy of 5 doesn't, since 10 > 10 fails;
// such a fling goes to the base class. A negative vx is a move to the left.
bool PoiDetailsDlg::fling(std::int32_t x, std::int32_t y, float vx, float vy) {
    if (std::fabs(vx) > kSwipeDominance * std::fabs(vy) && vx != 0.0f) {
        if (vx < 0) {
            nextPage();
        } else {
            previousPage();
        }
        return true;
    }
    return StdDlg::fling(x, y, vx, vy);
}

void PoiDetailsDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    // Only a change between upright and wide counts, and a square is upright: 480 by 800 to 800 by
    // 480 is a turn, 480 by 800 to 600 by 800 is not. The route buttons are rearranged before the
    // base class applies the new size.
    const bool turned = (height >= width) != (screenHeight_ >= screenWidth_);
    screenWidth_ = width;
    screenHeight_ = height;
    if (turned) arrangeRouteButtons();
    StdDlg::setScreenSize(width, height);
}

void PoiDetailsDlg::resume() {
    StdDlg::resume();
    buildPage(true);
}

void PoiDetailsDlg::copyCoordinates() {
    os::String text;
    // The format is read at each press, so a changed setting applies to the next copy.
    os::Units::formatPoint(text, currentCard().position,
                           settings::Settings::instance().OptionPositionFormat.get());
    services_.copyToClipboard(text);
}

void PoiDetailsDlg::callPhone() {
    if (services_.phoneSupportLevel() != 0) return;
    const os::String property = detailsProperty(currentCard(), phoneKey());
    const std::vector<os::String> numbers = splitPhoneNumbers(property);
    if (numbers.empty()) return;
    std::size_t chosen = 0;
    // A single number is taken without asking. The index chosen from several is checked because -1
    // means cancelled, and one past the end would read outside the list.
    if (numbers.size() > 1) {
        const std::int32_t index = services_.choosePhoneNumber(numbers);
        if (index < 0 || static_cast<std::size_t>(index) >= numbers.size()) return;
        chosen = static_cast<std::size_t>(index);
    }
    // Normalised only now, so the choice above offers the numbers as they were split from the
    // card.
    services_.dial(normalizePhoneNumber(numbers[chosen]));
}

void PoiDetailsDlg::openProperty(const os::String& key) {
    const os::String address = detailsProperty(currentCard(), key);
    if (address.isEmpty() || !detailsLinkAllowed(address)) return;
    // Only web, mail and phone addresses go; ShellUrl refuses the rest.
    if (platform::UrlOpener* opener = services_.urlOpener()) {
        device::ShellUrl::open(address, *opener);
    } else {
        device::ShellUrl::open(address);
    }
}

// Merges into the dialog's own copy of the card, so the values remain when the user pages away and
// back. The card is reached by its index because currentCard() gives only const access. Without an
// object id or an online answer it stays as it is.
void PoiDetailsDlg::refreshFromOnline() {
    ObjectCard& card = cards_[static_cast<std::size_t>(currentCardIndex())];
    std::uint32_t id = 0;
    if (!detailsObjectId(card, id)) return;
    ObjectCard online;
    if (!services_.onlineDetails(id, online)) return;
    ObjectCard::mergeOnline(online, card);
}

// --- The online description --------------------------------------------------------------------------

void PoiDetailsDlg::onLoaderDone(std::int32_t status, const std::vector<os::String>& texts) {
    if (status == DetailsLoader::kStopped) return;
    // Destroys the loader, perhaps while its report is still running, so a loader must not use its
    // own members after calling onLoaderDone.
    loader_.reset();
    loaded_ = true;
    // A failed load adds no texts, yet loaded_ is set, so the loading message gives way to an
    // empty description.
    if (status == DetailsLoader::kDone) fetchedTexts_.insert(fetchedTexts_.end(), texts.begin(), texts.end());
    if (infoView_) updateInfoText();
    // The new description may need a different height than the loading message, so the whole
    // window is laid out again before it is redrawn.
    if (root()) {
        root()->layout();
        root()->markDirty();
    }
}

void PoiDetailsDlg::updateInfoText() {
    if (!infoView_) return;
    std::uint32_t id = 0;
    // A card with an object id gets its online data through refreshFromOnline, so its view is left
    // alone here.
    if (detailsObjectId(currentCard(), id)) return;
    if (!loaded_) {
        infoView_->showPlain(os::tr(u"Info is loading..."));
        return;
    }
    if (fetchedTexts_.empty()) {
        infoView_->showPlain(os::String());
        return;
    }
    // Turns the page back into a request position: with requestedPages_ {0, 2}, page 2 is found at
    // position 1 and takes the second fetched text. A page that made no request keeps what its
    // view shows.
    const auto found = std::find(requestedPages_.begin(), requestedPages_.end(), currentPage_);
    if (found == requestedPages_.end()) return;
    const std::size_t position = static_cast<std::size_t>(found - requestedPages_.begin());
    // A loader that brought fewer texts than it was asked for leaves the
    // later pages without one.
    if (position >= fetchedTexts_.size()) {
        infoView_->showPlain(os::String());
        return;
    }
    // Grows only as far as this page needs: position 2 on an empty list makes three entries, the
    // first two staying empty until their own pages are shown.
    if (onlineMarkup_.size() <= position) onlineMarkup_.resize(position + 1);
    TextMetrics::setText(onlineMarkup_[position], fetchedTexts_[position]);
    infoView_->setMarkup(onlineMarkup_[position]);
}

}  // namespace screens
