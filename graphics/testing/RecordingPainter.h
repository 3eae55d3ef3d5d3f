// A painter observer that keeps a copy of every call, for the tests that pin
// bands, caps, joins and arrows as exact 24.8 polygons.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PainterObserver.h"

namespace graphics::testing {

struct RecordedCall {
    PainterCall::Kind kind = PainterCall::Other;
    std::vector<Point> points;
    Color colour = 0;
    Color colour2 = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t corners[4] = {0, 0, 0, 0};
};

class RecordingPainter final : public PainterObserver {
public:
    // Observes the painter until destroyed.
    explicit RecordingPainter(Painter& painter) : painter_(painter) { painter_.observer = this; }
    ~RecordingPainter() override { painter_.observer = nullptr; }
    RecordingPainter(const RecordingPainter&) = delete;
    RecordingPainter& operator=(const RecordingPainter&) = delete;

    void painterCall(const PainterCall& call) override {
        RecordedCall copy;
        copy.kind = call.kind;
        if (call.points != nullptr) copy.points.assign(call.points, call.points + call.count);
        copy.colour = call.colour;
        copy.colour2 = call.colour2;
        copy.a = call.a;
        copy.b = call.b;
        copy.c = call.c;
        for (int i = 0; i < 4; ++i) copy.corners[i] = call.corners[i];
        calls.push_back(std::move(copy));
    }

    // The calls of one kind, in order.
    std::vector<RecordedCall> of(PainterCall::Kind kind) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& call : calls)
            if (call.kind == kind) out.push_back(call);
        return out;
    }

    std::vector<RecordedCall> calls;

private:
    Painter& painter_;
};

}  // namespace graphics::testing
