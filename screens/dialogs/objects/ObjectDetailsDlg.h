// The "Properties" screen: the details of one object card at a time out of
// a list of up to ten, with the actions on the object shown: back to the
// map, the route commands ("Go!", "Set start", "Route through", "Set
// finish"), copying its coordinates, calling its phone, opening its web or
// booking page, and an up-to-date description of the online point of
// interest when a loader brings one.
//
// What the dialog asks of the rest of the program goes through
// ObjectDetailsServices, so that it runs over a fake in tests and over the
// map window in the program.
//
// Built, run modally and destroyed on the application thread (run does all
// three); a loader reports back on the application thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/dialogs/objects/DetailsRichTextView.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "ui/dialogs/StdDlg.h"

namespace app {
struct RoutePlanPoint;
}  // namespace app

namespace platform {
class UrlOpener;
}  // namespace platform

namespace ui {
class ChildSizedWidget;
class ImageButton;
class PaddingBox;
class ScrollView;
class Widget;
}  // namespace ui

namespace screens {

// One online description asked for: where the object is, its type and name.
struct DetailsRequest {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t typeCode = ObjectCard::kNoType;
    os::String name;
};

// A background load of online descriptions.  It reports once, on the
// application thread, to the dialog that started it, unless the dialog let
// it go first.
class DetailsLoader {
public:
    // The loader's status when it ends: 0 the texts came, 2 stopped (then
    // it does not report), anything else failed.
    static constexpr std::int32_t kDone = 0;
    static constexpr std::int32_t kStopped = 2;

    virtual ~DetailsLoader() = default;
    // Stops reporting to the dialog and wakes the loader so that it ends.
    virtual void detach() = 0;
};

class PoiDetailsDlg;

// What the details dialog asks of the program.
class ObjectDetailsServices {
public:
    virtual ~ObjectDetailsServices() = default;

    // --- The map window and the route -------------------------------------------------
    // The route command (15 set start, 16 route through, 17 set finish,
    // 18 go) for the point; the card is given unless it is a line or has no
    // map object.  True when the command was carried out.
    virtual bool routeRequest(std::int32_t command, const app::RoutePlanPoint& point,
                              const ObjectCard* card) = 0;
    // The centre of the map view, and moving it.
    virtual os::Point mapCenter() = 0;
    virtual void setMapCenter(const os::Point& point) = 0;
    // The route manager's pending point, set when the dialog opens.
    virtual void setPendingPoint(const app::RoutePlanPoint& point) = 0;
    // A route is there and no new calculation replaces it.
    virtual bool hasRoute() = 0;
    // The route calculation module is planning.
    virtual bool isPlanning() = 0;
    // The route manager is calculating a route.
    virtual bool isCalculating() = 0;
    // The vehicle's last known position; false when none is known.
    virtual bool currentPosition(os::Point& out) = 0;
    // The names of the categories the map lists for the object, in the map
    // language; empty names are left out.
    virtual std::vector<os::String> categoryNames(const ObjectCard& card);
    // The map code at a point of a card that does not know its own.
    virtual std::uint32_t mapCodeAt(const os::Point& point);

    // --- The device ------------------------------------------------------------------------
    // 0 calls, 1 a phone button without calls, 2 no phone.
    virtual std::int32_t phoneSupportLevel();
    // Nothing dials on this system.
    virtual void dial(const os::String& number);
    // One of several numbers: its index, or -1 when the choice was cancelled.
    virtual std::int32_t choosePhoneNumber(const std::vector<os::String>& numbers);
    // Where web, mail and phone links go; null: the desktop's.
    virtual platform::UrlOpener* urlOpener() { return nullptr; }
    virtual bool copyToClipboard(const os::String& text);

    // --- Online points of interest ------------------------------------------------------
    // Whether a chat can take a location (the chat service is there).
    virtual bool chatAvailable() { return false; }
    // The online point of that id as a card; false when the service has none.
    virtual bool onlineDetails(std::uint32_t objectId, ObjectCard& out);
    // Starts loading descriptions for the requests; the loader reports to
    // dialog.onLoaderDone.  Null when there is no online service.
    virtual std::unique_ptr<DetailsLoader> startLoader(const std::vector<DetailsRequest>& requests,
                                                       PoiDetailsDlg& dialog);
};

class PoiDetailsDlg : public ui::StdDlg {
public:
    // What run answers.
    static constexpr std::int32_t kNothing = 0;
    static constexpr std::int32_t kShowOnMap = 1;
    static constexpr std::int32_t kRouteCommand = 2;
    // The close code of a dialog that hands something to the map.
    static constexpr std::int32_t kToMapCode = -2;
    // At most this many cards can be paged to.
    static constexpr std::uint32_t kMaxPages = 10;
    // The route command ids.
    static constexpr std::int32_t kSetStart = 15;
    static constexpr std::int32_t kRouteThrough = 16;
    static constexpr std::int32_t kSetFinish = 17;
    static constexpr std::int32_t kGo = 18;

    // Opens the dialog over the cards at startIndex for the map point,
    // runs it modally and destroys it.  shown, when given, gets the card
    // index of the page shown last.  1 when the user asked for the map, 2
    // when a route command was carried out, else 0.
    static std::int32_t run(const std::vector<ObjectCard>& cards, const os::Point& openedAt,
                            std::int32_t startIndex, std::int32_t* shown, ObjectDetailsServices& services);

    PoiDetailsDlg(const std::vector<ObjectCard>& cards, const os::Point& openedAt, std::int32_t startIndex,
                  ObjectDetailsServices& services);
    ~PoiDetailsDlg() override;

    // --- Paging --------------------------------------------------------------------------
    void showPage(std::int32_t page, bool relayout);
    // With wrap-around.
    void nextPage();
    void previousPage();
    std::int32_t currentPage() const { return currentPage_; }
    // The card index of each page.
    const std::vector<std::int32_t>& pageIndex() const { return pageIndex_; }
    // The card of the current page.
    const ObjectCard& currentCard() const;
    // The card index of the current page.
    std::int32_t currentCardIndex() const;

    // --- Input -----------------------------------------------------------------------------
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    bool keyUp(std::uint16_t key) override;
    // A swipe to the left shows the next page, to the right the previous one.
    bool fling(std::int32_t x, std::int32_t y, float vx, float vy) override;
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    // Coming back from a child dialog rebuilds the page.
    void resume() override;
    // What a press of a route button does: the point it uses, the card it
    // hands on, the command; true when the command was carried out (and then
    // the dialog is closed).
    bool pressRouteButton(std::int32_t command);
    // The point a press of that route button uses on the current page.
    os::Point routePosition(std::int32_t command) const;

    // --- The online description -------------------------------------------------------
    // The loader ended with status and its texts, one per request in
    // request order.
    void onLoaderDone(std::int32_t status, const std::vector<os::String>& texts);
    void updateInfoText();
    const std::vector<DetailsRequest>& requests() const { return requests_; }
    const std::vector<std::int32_t>& requestedPages() const { return requestedPages_; }
    bool loaderRunning() const { return loader_ != nullptr; }

    // --- What the current page shows (null when not shown) ------------------------------
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    ui::ImageButton* prevButton() const { return prevButton_; }
    ui::ImageButton* nextButton() const { return nextButton_; }
    ui::ChildSizedWidget* pageIndicator() const { return pageIndicator_; }
    ui::ImageButton* copyButton() const { return copyButton_; }
    ui::ImageButton* sendButton() const { return sendButton_; }
    ui::ImageButton* callButton() const { return callButton_; }
    ui::ImageButton* webButton() const { return webButton_; }
    ui::ImageButton* bookingButton() const { return bookingButton_; }
    RichTextView* infoView() const { return infoView_; }
    RichTextView* scoreView() const { return scoreView_; }
    ui::PaddingBox* routeButtons() const { return routeButtons_; }
    ui::ImageButton* goButton() const { return goButton_; }
    ui::ImageButton* setStartButton() const { return setStartButton_; }
    ui::ImageButton* routeThroughButton() const { return routeThroughButton_; }
    ui::ImageButton* setFinishButton() const { return setFinishButton_; }
    // The icon of the page's header: a picture for crossroads and buildings,
    // the map's icon of the type for the rest.
    ui::Widget* headerIcon() const { return headerIcon_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    // The texts of the current page's sections, top to bottom, for a look
    // at what it shows: the name, the categories, the address, the
    // distance, the contact rows, the description, the coordinates.
    const std::vector<os::String>& pageTexts() const { return pageTexts_; }

private:
    void buildPageIndex(std::int32_t startIndex);
    void buildPage(bool relayout);
    void buildHeader(ui::Widget* column, const ObjectCard& card, std::int32_t margin);
    void buildRating(ui::Widget* column, const ObjectCard& card, std::int32_t margin);
    void buildRouteButtons(ui::Widget* parent);
    void arrangeRouteButtons();
    void buildAddress(ui::Widget* column, const ObjectCard& card, std::int32_t margin);
    void buildBooking(ui::Widget* column, const ObjectCard& card, std::int32_t margin);
    void buildContacts(ui::Widget* column, const ObjectCard& card, std::int32_t margin);
    void buildDescription(ui::Widget* column, const ObjectCard& card);
    void buildCoordinates(ui::Widget* column, const ObjectCard& card, std::int32_t margin);
    void buildOnlineDescription(ui::Widget* column, const ObjectCard& card);
    void addSeparator(ui::Widget* column);
    void refreshFromOnline();
    void callPhone();
    void copyCoordinates();
    void openProperty(const os::String& key);
    void closeWith(std::int32_t answerValue, std::int32_t code);

    ObjectDetailsServices& services_;
    std::vector<ObjectCard> cards_;
    std::vector<std::int32_t> pageIndex_;
    std::int32_t currentPage_ = -1;
    os::Point openedAt_;
    std::int32_t screenWidth_ = 0;
    std::int32_t screenHeight_ = 0;

    ui::ScrollView* scrollView_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageButton* prevButton_ = nullptr;
    ui::ImageButton* nextButton_ = nullptr;
    ui::ChildSizedWidget* pageIndicator_ = nullptr;
    ui::ImageButton* copyButton_ = nullptr;
    ui::ImageButton* sendButton_ = nullptr;
    ui::ImageButton* callButton_ = nullptr;
    ui::ImageButton* webButton_ = nullptr;
    ui::ImageButton* bookingButton_ = nullptr;
    RichTextView* infoView_ = nullptr;
    RichTextView* scoreView_ = nullptr;
    ui::PaddingBox* routeButtons_ = nullptr;
    ui::ImageButton* goButton_ = nullptr;
    ui::ImageButton* setStartButton_ = nullptr;
    ui::ImageButton* routeThroughButton_ = nullptr;
    ui::ImageButton* setFinishButton_ = nullptr;
    ui::Widget* headerIcon_ = nullptr;
    std::int32_t focusPosition_ = 0;

    std::vector<DetailsRequest> requests_;
    std::vector<std::int32_t> requestedPages_;
    std::vector<os::String> fetchedTexts_;
    std::vector<TextMetrics> onlineMarkup_;
    TextMetrics scoreMarkup_;
    bool loaded_ = false;
    std::unique_ptr<DetailsLoader> loader_;
    std::vector<os::String> pageTexts_;
};

}  // namespace screens
