// The route status block of the Route menu and the route point list: with a
// route, its name, the time left, the distance left, the arrival time, a stop
// button and a progress bar of the route coloured by traffic with its via
// points, its finish and the vehicle; without one, a single "Create route"
// button.  The progress bar also stands alone in the on-map route progress
// gauge.  The panel follows the route manager and every GPS fix.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/fixdispatch/FixListener.h"
#include "app/route/RouteManagerSeam.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "screens/mapscreen/controls/OnMapButton.h"
#include "ui/layouts/BoxLayout.h"

namespace graphics {
class Canvas;
}  // namespace graphics

namespace guidance {
class RouteManager;
}  // namespace guidance
namespace ui {
class ClickableImage;
class ImageWidget;
class OverlayButton;
class StackedLayout;
class TextLabel;
class UIEvent;
}  // namespace ui

namespace screens {

class ActiveRoute;

// The texts of the installed gauge registry's field of the key, as the
// panels' gauges show them: empty while there is no registry or no such
// field.  The caption is the field's own when it gives one.
os::String gaugeCaption(const os::String& key);
void gaugeValueAndUnit(const os::String& key, os::String& value, os::String& unit);

// A framed gauge of one dashboard field.
class FieldGauge final : public GaugeButton {
public:
    // The fonts of the route panel's gauges: value, unit and title.
    static constexpr std::int32_t kValueFont = 45;
    static constexpr std::int32_t kUnitFont = 26;
    static constexpr std::int32_t kTitleFont = 46;

    FieldGauge(ui::Widget* parent, const graphics::ImageSpec& frame, const char16_t* key);

    os::String titleText() const override;
    void valueTexts(os::String& value, os::String& unit) const override;
    const os::String& key() const { return key_; }

private:
    os::String key_;
};

// The route's progress: the part driven in grey up to the vehicle's arrow,
// the rest coloured by traffic, the via points and the finish.
class RouteProgressBar final : public ui::Widget {
public:
    // Line style types of the bar's segments: no traffic information, and
    // the first of the five traffic levels; the route line's styles where
    // the skin lacks these.
    static constexpr std::int16_t kNoTrafficStyle = 321;
    static constexpr std::int16_t kTrafficStyle = 325;
    static constexpr std::int16_t kFallbackNoTrafficStyle = 273;
    static constexpr std::int16_t kFallbackTrafficStyle = 278;
    // Via marks count ten-thousandths of the route from its finish.
    static constexpr std::int32_t kWholeRoute = 10000;

    struct Segment {
        std::int16_t style = 0;
        std::uint32_t length = 0;
    };

    // One piece of the coloured line, in pixels from the bar's left edge.
    struct Piece {
        std::int16_t style = 0;
        // The skin's transition between two styles: style is the first,
        // nextStyle the second.
        bool joint = false;
        std::int16_t nextStyle = 0;
        std::int32_t from = 0;
        std::int32_t to = 0;
    };

    // What the bar's drawing asks of the skin.
    class Styles {
    public:
        virtual ~Styles() = default;
        virtual bool hasStyle(std::int16_t type) const = 0;
        // The skin's scale byte, the unit of the bar's margins.
        virtual std::int32_t scaleByte() const = 0;
        // Draws a rectangle of the style: the route background under it
        // when border > 0, then the style's pen along its top and bottom
        // (and the left, right edge for the first, last piece), or its
        // fill when it has no pen.  A joint is drawn in the transition
        // style between its two styles.
        virtual void drawPiece(graphics::Canvas& canvas, const Piece& piece, const ui::Rect& rect,
                               std::int32_t border, bool first, bool last) = 0;
    };

    // compact: the bar is as high as the finish picture, else one and a half
    // times as high.
    RouteProgressBar(ui::Widget* parent, ActiveRoute& route, bool compact);
    ~RouteProgressBar() override;

    void refreshViaMarks();
    void rebuildSegments();

    // The bar's own height; the width as given unless the layout flags ask
    // for the given size.
    void setSize(const ui::Size& size) override;
    void paint(graphics::Canvas& canvas) override;
    std::int32_t barHeight() const;

    // The coloured line's pieces for a bar of width W with the arrow's and
    // the finish picture's widths, for line thickness t.  The first piece
    // starts at the arrow's offset.
    static void layPieces(const os::Vector<Segment>& segments, std::uint32_t routeLength,
                          std::uint32_t remaining, std::int32_t width, std::int32_t arrowWidth,
                          std::int32_t finishWidth, std::int32_t thickness, os::Vector<Piece>& out);
    // The arrow's offset from the bar's left edge.
    static std::int32_t arrowOffset(std::uint32_t routeLength, std::uint32_t remaining, std::int32_t width,
                                    std::int32_t arrowWidth);
    // A via mark's offset of the via picture from the bar's left edge.
    static std::int32_t viaOffset(std::int32_t mark, std::int32_t width, std::int32_t finishWidth);

    os::Vector<std::int32_t> viaMarks();
    os::Vector<Segment> segments();
    std::uint32_t passedOffset() const { return passedOffset_; }

    // The installed styles, else those of the current skin.
    static void installStyles(Styles* styles);

private:
    Styles& styles() const;

    ActiveRoute& route_;
    bool compact_;
    os::Mutex lock_;
    os::Vector<std::int32_t> viaMarks_;
    os::Vector<Segment> segments_;
    std::uint32_t passedOffset_ = 0;
    // Kept from paint to paint for its capacity.
    os::Vector<Piece> pieces_;
};

class RouteStatusPanel final : public ui::VBox, public app::FixListener, public app::RouteManagerListener {
public:
    // Sent up the widget tree by the create button: the main menu's "Edit
    // route" command.
    static constexpr std::int32_t kEditRouteCommand = 4113;
    // The application command that ends the route demo.
    static constexpr std::int32_t kEndRouteDemoCommand = 22;
    // The event command that closes the menu.
    static constexpr std::int32_t kCloseMenuCommand = 24;
    // The font of the title.
    static constexpr std::int32_t kTitleFont = 51;

    // Where the application commands of the stop button go; the program's
    // own posts them as application messages.
    class Commands {
    public:
        virtual ~Commands() = default;
        virtual void dispatchApplicationCommand(std::int32_t command) = 0;
    };

    // route must outlive the panel, and commands (null: the application's
    // messages) too.
    RouteStatusPanel(ui::Widget* parent, ActiveRoute& route, Commands* commands = nullptr);
    ~RouteStatusPanel() override;

    // Chooses the page and the title.
    void update(bool force);
    void layout() override;

    // The taps as the Route menu's grid hands them on: the create button
    // sends the edit-route command up the widget tree; the stop button ends
    // the route demo or clears the route, then closes the menu.
    void onCreateRoute(ui::UIEvent& event);
    void onStop(ui::UIEvent& event);

    // --- Listeners -------------------------------------------------------------------------
    void onFix(const app::GpsFix& fix) override;
    void onRouteChanged() override;
    void onJamsUpdated() override;
    void onRouteCleared(bool dropped) override;

    bool showsRoute() const { return hasRoute_; }
    const os::String& title() const;
    RouteProgressBar* progressBar() const { return progress_; }
    ui::ClickableImage* stopButton() const { return stop_; }
    ui::OverlayButton* createButton() const { return create_; }
    ui::StackedLayout* pages() const { return pages_; }
    std::int32_t routePageIndex() const { return routePage_; }
    std::int32_t noRoutePageIndex() const { return noRoutePage_; }

    // The panel of the program's active route: what the route point list
    // and the Route menu make, over the route manager the map window hands
    // them (null: no route), which must outlive the panel.
    static ui::Widget* make(guidance::RouteManager* routes);

private:
    void requestRedraw();

    // The route of a panel that make() built; null for one given its route.
    std::unique_ptr<ActiveRoute> ownRoute_;
    ActiveRoute& route_;
    Commands* commands_;
    ui::ImageWidget* header_ = nullptr;
    ui::TextLabel* titleLabel_ = nullptr;
    ui::StackedLayout* pages_ = nullptr;
    ui::ImageWidget* body_ = nullptr;
    RouteProgressBar* progress_ = nullptr;
    ui::ClickableImage* stop_ = nullptr;
    ui::OverlayButton* create_ = nullptr;
    bool hasRoute_ = false;
    std::int32_t routePage_ = -1;
    std::int32_t noRoutePage_ = -1;
    bool subscribed_ = false;
};

}  // namespace screens
