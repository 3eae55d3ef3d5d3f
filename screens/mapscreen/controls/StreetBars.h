// The street bars over the map while a route is followed: the bar at the
// bottom with the street being driven, and the bar at the top with the street
// to come, the highway exit sign and the signpost of the next junction (its
// exit number, direction arrows and destination).
//
// The bars measure and draw through StreetBarSkin, so that their geometry
// does not depend on which skin is loaded; they learn the route and the
// map's signposts through StreetBarRoute.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/fixdispatch/FixListener.h"
#include "app/route/RouteManagerSeam.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Widget.h"
#include "ui/layouts/BoxLayout.h"

namespace graphics {
class Canvas;
}

namespace screens {

// The sign kind that carries the road or exit number; every other kind is a
// destination.
inline constexpr std::uint16_t kExitNumberKind = 0x2000;
// The arrow glyph of the exit font.
inline constexpr char16_t kExitArrowGlyph = 0xE000;

// One entry of a signpost as the map stores it.
struct SignEntry {
    std::int32_t value = 0;
    std::uint16_t kind = 0;
    std::uint16_t attribute = 0;
    os::String text;

    // The same sign: kind, attribute and text (the value may differ from
    // record to record).
    bool sameSign(const SignEntry& other) const {
        return kind == other.kind && attribute == other.attribute && text.equals(other.text);
    }
};

// A signpost of a junction: its entries and its direction arrows.
struct JunctionSignpost {
    os::Vector<SignEntry> entries;
    os::Vector<std::int32_t> arrows;
};

// Numbers first, then by the rank of the kind, then by value; a strict weak
// order, so a stable sort keeps entries that rank alike in the map's order.
bool signEntryBefore(const SignEntry& a, const SignEntry& b);

struct FrameMargins {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// What the bars need of the skin.  installed() answers from the loaded skin
// and the toolkit's image cache.
class StreetBarSkin {
public:
    // Skin font numbers.
    static constexpr std::int32_t kStreetFont = 24;
    static constexpr std::int32_t kValueFont = 25;
    static constexpr std::int32_t kUnitsFont = 26;
    static constexpr std::int32_t kExitFont = 33;

    virtual ~StreetBarSkin() = default;
    // The image's natural size; 0 x 0 for the empty image.
    virtual ui::Size imageSize(const graphics::ImageSpec& image) const = 0;
    // How far the image's content rectangle lies inside its frame.
    virtual FrameMargins margins(const graphics::ImageSpec& image) const = 0;
    virtual std::int32_t lineHeight(std::int32_t font) const = 0;
    // The text in a plain layout of at most maxLines lines.
    virtual ui::Size textSize(std::int32_t font, const os::String& text, std::int32_t maxLines) const = 0;
    virtual void drawBox(graphics::Canvas& canvas, const ui::Rect& rect,
                         const graphics::ImageSpec& image) const = 0;
    virtual void drawText(graphics::Canvas& canvas, std::int32_t font, const os::String& text,
                          const ui::Rect& rect, std::uint32_t flags, std::int32_t maxLines) const = 0;

    // The rectangle less the image's margins.
    ui::Rect contentRect(const graphics::ImageSpec& image, const ui::Rect& rect) const;

    static const StreetBarSkin& installed();
};

// The highway exit sign: the exit number on "highway_exit_right.png" (or its
// left twin).
class ExitSign final : public ui::Widget {
public:
    ExitSign(ui::Widget* parent, const StreetBarSkin& skin);

    // Hidden for an empty number; true when the number changed.
    bool setNumber(const os::String& number);
    void setSide(bool left);
    // 0 for no limit.
    void setMaxWidth(std::int32_t width) { maxWidth_ = width; }
    // 0 x 0 while hidden; else the image grown around the number, as wide as
    // the maximum width allows.
    ui::Size preferredSize() const;
    // Takes the preferred size.
    void layout() override;
    // How far in the number starts: 0 while hidden.
    std::int32_t offset() const;
    void paint(graphics::Canvas& canvas) override;

    const os::String& number() const { return number_; }
    const graphics::ImageSpec& image() const { return image_; }
    bool onLeft() const { return left_; }

private:
    const StreetBarSkin& skin_;
    graphics::ImageSpec image_;
    os::String number_;
    std::int32_t maxWidth_ = 0;
    bool left_ = false;
};

// The signpost of the next junction on its plate.
class Signpost final : public ui::Widget {
public:
    // Progress past the start of the route item after which the signpost is
    // no longer shown.
    static constexpr std::int64_t kReach = 300;

    Signpost(ui::Widget* parent, const StreetBarSkin& skin);

    // The first number entry gives the number; the first other entry the
    // destination.
    void addEntry(const SignEntry& entry);
    void setArrows(const os::Vector<std::int32_t>& arrows) { arrows_ = arrows; }
    void setSignImage(const graphics::ImageSpec& image) { signImage_ = image; }
    void clear();
    // A number or a destination.
    bool hasContent() const { return number_.length() != 0 || destination_.text.length() != 0; }
    bool hasDestination() const { return destination_.text.length() != 0; }
    // Hidden once the progress passed the item's start by more than kReach;
    // true when that changed.
    bool applyProgress(std::int64_t progress, std::int64_t itemStart);

    // The width all of it needs, from the last layout.
    std::int32_t contentWidth() const { return contentWidth_; }
    // The plate's height.
    std::int32_t plateHeight() const;
    // Runs after every change of size.
    void layout() override;
    void paint(graphics::Canvas& canvas) override;
    // Something differs from what was painted.
    bool changed() const;
    bool isAnimated() override { return changed(); }

    const os::String& number() const { return number_; }
    const SignEntry& destination() const { return destination_; }
    const os::Vector<std::int32_t>& arrows() const { return arrows_; }
    std::int32_t gap() const;
    const ui::Rect& numberRect() const { return numberRect_; }
    const ui::Rect& signImageRect() const { return signImageRect_; }
    const ui::Rect& destinationRect() const { return destinationRect_; }
    const graphics::ImageSpec& plate() const { return plate_; }

private:
    const StreetBarSkin& skin_;
    graphics::ImageSpec plate_;
    os::String number_;
    SignEntry destination_;
    graphics::ImageSpec signImage_;
    os::Vector<std::int32_t> arrows_;
    std::int32_t contentWidth_ = 0;
    ui::Rect numberRect_;
    ui::Rect signImageRect_;
    ui::Rect destinationRect_;
    os::String drawnNumber_;
    os::String drawnDestination_;
    os::Vector<std::int32_t> drawnArrows_;
    graphics::ImageSpec drawnSignImage_;
};

// A bar of the street font in a frame, as wide as its text needs, centred on
// an anchor.
class StreetBar : public ui::Widget {
public:
    StreetBar(ui::Widget* parent, const graphics::ImageSpec& frame, const StreetBarSkin& skin);

    void setText(const os::String& text) { text_ = text; }
    const os::String& text() const { return text_; }
    // The screen x the bar is centred on; below 1 the middle of the bounds.
    void setAnchor(std::int32_t x) { anchor_ = x; }
    std::int32_t anchor() const { return anchor_; }
    virtual std::int32_t minimumWidth() const { return 0; }
    // Where the bar goes within the bounds (the full height).
    ui::Rect barRect() const;
    // The frame, then the text in its content rectangle.
    void paint(graphics::Canvas& canvas) override;
    const ui::Rect& drawnRect() const { return drawnRect_; }
    const graphics::ImageSpec& frame() const { return frame_; }

protected:
    // The rectangle the frame and the text are drawn in.
    virtual ui::Rect frameRect() const { return barRect(); }

    const StreetBarSkin& skin_;
    graphics::ImageSpec frame_;
    os::String text_;
    std::int32_t anchor_ = -1;
    ui::Rect drawnRect_;
};

// The current route item as the top bar needs it.
struct StreetRouteItem {
    bool hasStreet = false;
    os::String street;
    // The pair of route element ids of the item.
    std::int32_t elements[2] = {0, 0};
    std::uint32_t flags = 0;
    // Where the item starts on the scale of the route's progress value.
    std::int64_t start = 0;

    // Bit of flags: the exit is on the left.
    static constexpr std::uint32_t kExitOnLeft = 1u << 22;
};

// The route manager, the GPS source hub and the atlas, as the top bar asks
// them.
class StreetBarRoute {
public:
    virtual ~StreetBarRoute() = default;
    // False when there is no current route item.
    virtual bool currentItem(StreetRouteItem& out) = 0;
    virtual bool hasNextManeuver() = 0;
    // The element pair of the next junction; false when there is none.
    virtual bool nextJunction(std::int32_t& a, std::int32_t& b) = 0;
    // The signposts of the passage from a to b; may throw the map's I/O
    // exception.
    virtual void junctionSignposts(std::int32_t a, std::int32_t b, os::Vector<JunctionSignpost>& out) = 0;
    virtual std::int64_t progress() = 0;
    virtual void addListeners(app::RouteManagerListener* route, app::FixListener* position) = 0;
    virtual void removeListeners(app::RouteManagerListener* route, app::FixListener* position) = 0;
};

class TopStreetBar final : public StreetBar, public app::RouteManagerListener, public app::FixListener {
public:
    TopStreetBar(ui::Widget* parent, StreetBarRoute& route, const StreetBarSkin& skin);
    ~TopStreetBar() override;

    void refresh();
    // The signpost is looked up again.
    void onRouteChanged() override;
    void onRouteAdvanced(std::int32_t, std::int32_t) override { refresh(); }
    void onRouteCleared(bool) override { onRouteChanged(); }
    // A map that cannot be read leaves the bar as it was.
    void onFix(const app::GpsFix& fix) override;

    std::int32_t minimumWidth() const override;
    void setPosition(const ui::Point& position) override;
    // Width as given; height from the frame and the signpost.
    void setSize(const ui::Size& size) override;
    void layout() override;

    ExitSign& exitSign() const { return *exitSign_; }
    Signpost& signpost() const { return *signpost_; }
    const os::String& streetName() const { return streetName_; }
    const ui::Rect& signpostRect() const { return signpostRect_; }
    std::int32_t lastElement(std::int32_t i) const { return lastElements_[i]; }

protected:
    // Below the signpost, while there is a street or an exit to show.
    ui::Rect frameRect() const override { return showsFrame() ? signpostRect_ : ui::Rect(); }

private:
    // Fills the signpost and the exit number from the junction's signposts;
    // true when they show anything or the number changed.
    bool applySignposts(const os::Vector<JunctionSignpost>& records, const os::String& street);
    bool showsFrame() const;
    bool showsSignpost() const;
    std::int32_t overlap() const;
    std::int32_t heightFor() const;

    StreetBarRoute& route_;
    std::int32_t lastElements_[2] = {0, 0};
    ExitSign* exitSign_;
    Signpost* signpost_;
    os::String streetName_;
    ui::Rect signpostRect_;
};

// The top bar with margins of a tenth of its frame's width all round.
class TopStreetBarBox final : public ui::PaddingBox {
public:
    TopStreetBarBox(ui::Widget* parent, StreetBarRoute& route, const StreetBarSkin& skin);
    static std::int32_t marginFor(const StreetBarSkin& skin);
    TopStreetBar& bar() const { return *bar_; }

private:
    TopStreetBar* bar_;
};

}  // namespace screens
