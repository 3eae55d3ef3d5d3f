/*
 * Checks how the window stack paints, sizes, pops and clears, using recording windows that write
 * the calls they receive into a log shared by the whole test. One comparison of that log therefore
 * settles both which windows were reached and in what order. The windows are locals pushed by
 * address, bottom one first, and are opaque unless overlay() was called on them. Painting goes to
 * an 8 by 8 painter whose pixels are not examined.
 */
#include "app/base/WindowStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Painter.h"

namespace app {
namespace {

using testing::RecordingWindow;
using Log = std::vector<std::string>;

// Same extent as the painters used below, so the damaged rectangle is the full drawing area in
// each query.
const os::Rect kWhole(0, 0, 8, 8);

TEST(WindowStack, OverlaysLeaveTheWindowsBelowVisibleDownToTheFirstOpaqueOne) {
    Log log;
    RecordingWindow map("map", log), menu("menu", log), popup("popup", log);
    menu.overlay();
    popup.overlay();
    WindowStack stack;
    stack.push(&map);
    stack.push(&menu);
    stack.push(&popup);

    EXPECT_EQ(stack.windowAt(false), &popup);
    EXPECT_EQ(stack.windowAt(true), &map);
    EXPECT_TRUE(stack.hasWindow(&map));

    graphics::Painter painter(graphics::Argb32, 8, 8);
    stack.drawVisible(painter);
    stack.broadcastToWindows(800, 480);
    // Painting runs bottom up so that overlays land on top of the map, while the size broadcast
    // runs top down. The single log pins both orders.
    EXPECT_EQ(log, (Log{"map.paint", "menu.paint", "popup.paint", "popup.setScreenSize 800x480",
                        "menu.setScreenSize 800x480", "map.setScreenSize 800x480"}));
}

TEST(WindowStack, AnOpaqueDialogHidesEverythingBelowIt) {
    Log log;
    RecordingWindow map("map", log), first("first", log), second("second", log);
    // The window that wants a repaint is the hidden one: a walk going past the opaque top would
    // make anyVisibleIntersects true below.
    first.needsRepaint(true);
    WindowStack stack;
    stack.push(&map);
    stack.push(&first);
    stack.push(&second);

    EXPECT_FALSE(stack.hasWindow(&first));
    EXPECT_TRUE(stack.hasWindow(&second));
    // Only the top dialog is asked whether it needs a repaint.
    EXPECT_FALSE(stack.anyVisibleIntersects(kWhole));
    graphics::Painter painter(graphics::Argb32, 8, 8);
    stack.drawVisible(painter);
    stack.broadcastToWindows(320, 240);
    EXPECT_EQ(log, (Log{"second.paint", "second.setScreenSize 320x240"}));
}

TEST(WindowStack, AllOverlaysDrawFromTheBottomAndHaveNoOpaqueWindow) {
    Log log;
    RecordingWindow lower("lower", log), upper("upper", log);
    lower.overlay();
    upper.overlay();
    WindowStack stack;
    stack.push(&lower);
    stack.push(&upper);
    // Null here does not mean nothing is visible: with overlays all the way down, drawing starts
    // at the bottom window.
    EXPECT_EQ(stack.windowAt(true), nullptr);
    graphics::Painter painter(graphics::Argb32, 8, 8);
    stack.drawVisible(painter);
    EXPECT_EQ(log, (Log{"lower.paint", "upper.paint"}));
}

TEST(WindowStack, PaintsWhenForcedAfterActivationOrWhenAVisibleWindowChanged) {
    Log log;
    RecordingWindow map("map", log), menu("menu", log);
    menu.overlay();
    WindowStack stack;
    graphics::Painter painter(graphics::Argb32, 8, 8);
    EXPECT_FALSE(stack.paint(painter, kWhole, false));
    EXPECT_FALSE(stack.anyVisibleIntersects(kWhole));

    stack.push(&map);
    stack.push(&menu);
    // Pushing alone does not set the full-repaint mark; activateTop does.
    EXPECT_FALSE(stack.paint(painter, kWhole, false));
    stack.activateTop();
    EXPECT_TRUE(stack.needsFullRepaint());
    EXPECT_TRUE(stack.paint(painter, kWhole, false));
    EXPECT_FALSE(stack.needsFullRepaint());
    // The paint before this one cleared the mark, so the same call now has nothing to do.
    EXPECT_FALSE(stack.paint(painter, kWhole, false));
    map.needsRepaint(true);  // below the overlay, still visible
    EXPECT_TRUE(stack.paint(painter, kWhole, false));
    map.needsRepaint(false);
    EXPECT_TRUE(stack.paint(painter, kWhole, true));
    // Three rounds of map then menu, one for each paint that returned true; the calls that
    // returned false left no entry.
    EXPECT_EQ(log, (Log{"menu.resume", "map.paint", "menu.paint", "map.paint", "menu.paint", "map.paint",
                        "menu.paint"}));
}

// One pop of a two-window stack. The top's result and the lower window's consent go in; the lower
// window's closed flag, its result and the exact calls come out.
struct PopCase {
    const char* name;
    std::int32_t result;
    bool belowClosesWithChild;
    bool belowClosed;
    std::int32_t belowResult;
    Log calls;
};

TEST(WindowStack, PopClosesTheWindowBelowOnlyForTheClosingResultsWhenItAgrees) {
    // Both conditions are needed: the refused rows have a closing result without consent, and the
    // ordinary row has consent without a closing result.
    const PopCase cases[] = {
        {"close with parent", Window::kCloseWithParent, true, true, 0, {"top.suspend", "top.killTimers"}},
        {"close all", Window::kCloseAll, true, true, Window::kCloseAll, {"top.suspend", "top.killTimers"}},
        {"close all refused",
         Window::kCloseAll,
         false,
         false,
         7,
         {"top.suspend", "top.killTimers", "below.setScreenSize 640x480", "below.resume"}},
        {"close with parent refused",
         Window::kCloseWithParent,
         false,
         false,
         7,
         {"top.suspend", "top.killTimers", "below.setScreenSize 640x480", "below.resume"}},
        {"ordinary result",
         3,
         true,
         false,
         7,
         {"top.suspend", "top.killTimers", "below.setScreenSize 640x480", "below.resume"}},
    };
    for (const PopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        RecordingWindow below("below", log), top("top", log);
        below.closesWithChild(c.belowClosesWithChild);
        // Differs from the 0 that closing with the parent stores, so an untouched result can be
        // told from an overwritten one.
        below.result = 7;
        top.closeWith(c.result);
        WindowStack stack;
        stack.push(&below);
        stack.push(&top);
        // True even when the lower window was marked closed, because it stays on the stack until
        // its own modal run pops it.
        EXPECT_TRUE(stack.pop(640, 480));
        EXPECT_EQ(stack.top(), &below);
        EXPECT_EQ(below.closed, c.belowClosed);
        EXPECT_EQ(below.result, c.belowResult);
        EXPECT_EQ(log, c.calls);
    }
}

TEST(WindowStack, PopReportsAStackThatWasOrBecameEmpty) {
    Log log;
    RecordingWindow only("only", log);
    WindowStack stack;
    EXPECT_FALSE(stack.pop(1, 1));
    EXPECT_TRUE(log.empty());
    stack.push(&only);
    // The window is taken off, yet the answer is false because nothing is left to resume or
    // resize.
    EXPECT_FALSE(stack.pop(1, 1));
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_EQ(stack.top(), nullptr);
    EXPECT_EQ(log, (Log{"only.suspend", "only.killTimers"}));
}

TEST(WindowStack, ClearTakesEveryWindowOffTopFirst) {
    Log log;
    RecordingWindow map("map", log), dialog("dialog", log);
    WindowStack stack;
    stack.push(&map);
    stack.push(&dialog);
    stack.clear();
    EXPECT_TRUE(stack.isEmpty());
    // Each window is suspended and loses its timers before the next one down is handled. Unlike
    // with pop, the map is not resumed in between.
    EXPECT_EQ(log, (Log{"dialog.suspend", "dialog.killTimers", "map.suspend", "map.killTimers"}));
}

}  // namespace
}  // namespace app
