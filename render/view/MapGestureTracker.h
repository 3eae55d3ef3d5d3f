// Two fingers on the map: a pinch zooms, a twist rotates and the pair drags
// the map along.  The tracker keeps the view as it was when the fingers came
// down and works every target out from that view, so rounding never piles up
// over a long gesture; its holder applies the targets to the live view.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "render/view/MapViewport.h"

namespace render {

class MapGestureTracker {
public:
    // The screen the holder shows the view on.
    struct Screen {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t dpi = 0;
    };

    // Finger positions (x1, y1, x2, y2) in screen pixels.
    struct Fingers {
        std::int32_t v[4] = {0, 0, 0, 0};
    };

    struct Sample {
        Fingers fingers;
        bool used = false;
    };

    static constexpr std::int32_t kSampleCount = 18;
    // A resting finger jitters by a few pixels; reports within this of the
    // last applied positions are not worth a redraw.
    static constexpr std::int32_t kJitterPixels = 10;
    // Finger angle changes up to this many degrees are noise.
    static constexpr std::int32_t kRotationDeadBand = 2;

    MapGestureTracker();

    // Readies the tracker for the holder's screen: the map point under the
    // anchor becomes the target center, and the thresholds follow the
    // screen's density: the zoom starts after 6 mm (held within 60..150
    // pixels), the fingers turn the map once one leaves a band of 5 mm
    // around their starting line.
    void prepare(const MapViewport& view, const os::Point& screenAnchor, const Screen& screen);
    // The second finger came down.
    void beginPinch(const MapViewport& view, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                    std::int32_t y2);
    // The fingers moved; true when new targets were worked out (the holder
    // then applies targetRotation, targetScale and targetCenter).
    bool updatePinch(const MapViewport& view, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                     std::int32_t y2);
    // Ends the gesture; scaleGrew stays, so the holder still knows which way
    // the last step went.
    void reset();

    // The finger spreads (endDistance > startDistance) zoom in by 90% of the
    // stretch, so the map does not run ahead of the fingers; a pinch follows
    // them exactly.
    static float zoomFactor(std::int32_t endDistance, std::int32_t startDistance);

    // The steps of an update, open to the holder's tests.
    void toViewCoords(const MapViewport& view, std::int32_t& x, std::int32_t& y) const;
    bool passedThreshold(const Fingers& fingers);
    // Records the positions; true when they only repeat the last applied ones.
    bool addSample(const Fingers& fingers);
    bool fingersLeftLine(std::int32_t a1, std::int32_t b1, std::int32_t a2, std::int32_t b2) const;
    void applyToView(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

    bool active = false;
    bool thresholdPassed = false;
    bool scaleGrew = false;
    bool rotating = false;
    bool zooming = false;
    bool moved = false;
    std::int32_t screenSize[2] = {0, 0};
    std::int32_t dpi = 0;
    MapViewport startView;
    std::int32_t zoomThreshold = 0;
    std::int32_t rotationThreshold = 10;
    std::int32_t lineSlack = 0;
    os::Point startFingerMap;
    os::Point pinchCenterMap;
    os::Point anchorMap;
    std::int32_t rotationBase = 0;
    std::int32_t startDistance = 0;
    std::int32_t startViewDistance = 0;
    std::int32_t startFingerView[2] = {0, 0};
    std::int32_t pinchCenterView[2] = {0, 0};
    float startVector[2] = {0.0f, 0.0f};
    std::int32_t startSin = 0;
    std::int32_t startCos = 0x8000;
    Fingers lastFingers;
    std::int32_t anchorScreen[2] = {0, 0};
    Sample lastApplied;
    Sample samples[kSampleCount];
    // An index rather than a pointer into samples, so that a copied tracker
    // writes its own ring.
    std::int32_t sampleCursor = 0;
    float targetScale = 1.0f;
    std::int32_t targetRotation = 0;
    os::Point targetCenter;

private:
    void clearSamples();
};

}  // namespace render
