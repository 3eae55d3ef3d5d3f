// What the road signs ahead say, on the top information bar: the signpost
// plate in its colour with the destinations, an icon for the kind of place
// announced and the distance; the highway exit plate at the bar's edge; the
// order in which competing signposts are ranked; and the top bar that holds
// the two.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "app/fixdispatch/FixListener.h"
#include "app/route/RouteManagerSeam.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/mapscreen/controls/TextGauges.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens {

// One sign of a signpost: its plate colour (0 green, 1 blue, 2 red, 3 brown,
// 4 yellow, 5 white, 6 grey), the kind of place it announces, its distance
// (0 for none) and its text.
struct SignpostRecord {
    std::int32_t colour = 1;
    std::uint16_t code = 0;
    std::uint16_t distance = 0;
    os::String text;

    friend bool operator==(const SignpostRecord& a, const SignpostRecord& b) {
        return a.colour == b.colour && a.code == b.code && a.distance == b.distance && a.text.equals(b.text);
    }
};

// The destination names of a sign and its records.
struct SignpostGroup {
    os::Vector<os::String> names;
    os::Vector<SignpostRecord> records;
};

// The rank of a kind of place: the lower, the more a sign of it matters; 18
// for a kind that is not ranked.
std::int32_t signpostRank(std::uint16_t code);
// Ranks first, then the nearer sign; a sign without a distance goes after
// those with one of its rank, so that this is a strict weak order.
bool signpostBefore(const SignpostRecord& a, const SignpostRecord& b);
// Sorts the records into that order (stable: records that rank alike keep
// their order).
void sortSignposts(os::Vector<SignpostRecord>& records);
// The plate of a colour; blue for a colour outside the table.
const graphics::ImageSpec& signpostPlate(std::int32_t colour);
// The icon of a kind of place, in black on a white plate where there is a
// black one; the empty skin image for a kind without an icon.
const graphics::ImageSpec& signpostIcon(std::uint16_t code, std::int32_t colour);

class SignpostBar final : public ui::ImageWidget {
public:
    explicit SignpostBar(ui::Widget* parent);

    // Takes the record, its plate and icon, and extends the composed text.
    void setRecord(const SignpostRecord& record);
    // Keeps the names that are not empty.
    void setNames(const os::Vector<os::String>& names);
    void reset();
    bool hasContent() const;
    // Hidden when asked or while it has no content.
    bool setHidden(bool hidden) override;
    // The plate, the code, the text, the distance or the names differ from
    // what was painted.
    bool changed();
    bool isAnimated() override { return changed(); }
    // (0, 0) while hidden or empty, else the size the paint takes.
    ui::Size contentSize() const;
    void paint(graphics::Canvas& canvas) override;

    const SignpostRecord& record() const { return record_; }
    const graphics::ImageSpec& icon() const { return icon_; }
    const graphics::ImageSpec& plate() const { return frame_; }
    const os::String& composedText() const { return composedText_; }
    const os::String& joinedNames() const { return joinedNames_; }

private:
    SignpostRecord record_;
    os::Vector<os::String> names_;
    SignpostRecord drawnRecord_;
    graphics::ImageSpec icon_;
    os::String composedText_;
    os::String joinedNames_;
    os::String drawnNames_;
};

// The plate of a highway exit at the left or the right end of the top bar.
class HighwayExitSign final : public ui::BackgroundBox {
public:
    static constexpr std::int32_t kFont = 33;

    explicit HighwayExitSign(ui::Widget* parent);

    // Hides the plate for an empty text; false when the text is unchanged.
    bool setText(const os::String& text);
    void setSide(bool left);
    void paint(graphics::Canvas& canvas) override;
    // 0 while hidden, else how far in the plate's text starts.
    std::int32_t textInset() const;

    const os::String& text() const { return text_; }
    const graphics::ImageSpec& plateImage() const { return plate_; }
    bool onLeft() const { return left_ != 0; }

private:
    void readInset();

    graphics::ImageSpec plate_;
    os::String text_;
    std::int32_t inset_ = 0;
    std::uint8_t left_ = 0;
};

// The top information bar: a text of its own (the street), the highway exit
// plate and the signpost plate, which it fills from the route manager's
// signs of the current route item on every route change and fix.
class TopInfoBar final : public InfoBarGauge, public app::RouteManagerListener, public app::FixListener {
public:
    // The signposts expire this far past the start of their route item.
    static constexpr std::uint32_t kSignpostReach = 300;

    explicit TopInfoBar(ui::Widget* parent);
    ~TopInfoBar() override;

    // Resets the signpost plate and fills it again with the best ranked
    // sign and the destinations; the exit plate takes the exit's text and
    // side; then the signposts expire.  A new route item shows them again.
    void refresh();
    void onRouteAdvanced(std::int32_t, std::int32_t) override { refresh(); }
    void onRouteChanged() override { refresh(); }
    void onRouteCleared(bool) override { refresh(); }
    void onFix(const app::GpsFix&) override { refresh(); }

    void texts(os::String& value, os::String& unit) override;
    void setText(const os::String& text) { text_ = text; }
    bool hasText() const { return text_.length() != 0; }
    // Half the frame's text origin where there is something to show, less
    // the exit plate's inset.
    std::int32_t textOffset() const;
    // Showing still hides the bar while it has nothing to show.
    bool setHidden(bool hidden) override;
    void paint(graphics::Canvas& canvas) override;
    // The exit plate at the end of its side, the signpost plate in the
    // middle, both in the middle of the bar's height.
    void layout() override;
    std::int32_t minimumWidth() const;
    ui::Size exitPlateSize() const;
    // With a route: the signposts show only within kSignpostReach of the
    // start of the current route item (travelled minus itemStart, compared
    // unsigned); the bar shows when they do.
    void expireSignposts(bool hasRoute, std::uint32_t travelled, std::uint32_t itemStart);
    // The current route item moved since the last call.
    bool routeItemMoved(std::int32_t index);

    SignpostBar& signposts() const { return *signposts_; }
    HighwayExitSign& exitPlate() const { return *exit_; }

private:
    os::String text_;
    HighwayExitSign* exit_;
    SignpostBar* signposts_;
    std::int32_t lastItem_ = -1;
    app::RouteManagerSeam* routes_ = nullptr;
};

}  // namespace screens
