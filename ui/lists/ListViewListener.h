// The two interfaces between a list view and what it shows.  The adapter
// tells the view that its rows changed through ListModelListener; the view
// tells an optional row decorator about presses, clicks, keys and focus
// through ListViewListener, which also draws the leading and trailing parts
// of each row for the adapter.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {
class Canvas;
}  // namespace graphics

namespace ui {

class UIEvent;

// Implemented by the list view that shows an adapter.
class ListModelListener {
public:
    virtual ~ListModelListener() = default;
    // The rows changed: id is the adapter's message id, parameter what was posted with it.
    // Application thread.
    virtual void onModelChanged(std::int32_t id, std::intptr_t parameter) = 0;
};

// Every operation has a default; the event operations answer true when they
// consumed the event.
class ListViewListener {
public:
    // A trailing part of the current row at the right of rect, which shrinks by what it
    // takes.  With measureOnly (canvas null) only rect is changed.
    virtual void drawTrailing(graphics::Canvas*, graphics::Rect&, bool /*measureOnly*/) {}
    // The same for a leading part at the left.
    virtual void drawLeading(graphics::Canvas*, graphics::Rect&, bool /*measureOnly*/) {}
    virtual bool onPress(std::int32_t /*row*/, UIEvent&) { return false; }
    virtual bool onRelease(std::int32_t /*row*/, UIEvent&) { return false; }
    virtual bool onClick(std::int32_t /*row*/, UIEvent&) { return false; }
    virtual void onTopRowChanged(std::int32_t /*row*/) {}
    // A paint pass is about to draw rows from row down.
    virtual void onPaintStart(std::int32_t /*row*/) {}
    virtual bool onActivate(std::int32_t /*row*/, UIEvent&) { return false; }
    virtual bool onKey(std::int32_t /*row*/, UIEvent&) { return false; }
    virtual void onFocus(bool /*focused*/) {}
    virtual void onActivation() {}
    // True keeps the adapter from drawing its focus look.
    virtual bool vetoFocusLook() { return false; }
    virtual ~ListViewListener() = default;
};

}  // namespace ui
