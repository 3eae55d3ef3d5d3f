// The position as the map view draws it, from the application's fix
// pipeline: the fix history's matched position, else the last position
// store's last known one, and the fix processor's state and fix.  The
// members are looked up in the live application at each question, so the
// source may stay installed while they come and go.
#pragma once

#include "render/view/PositionSource.h"

namespace app {
class Application;
}

namespace gps {

class FixHistory;
class GpsFixProcessor;
class LastPositionStore;

class PipelinePositionSource final : public render::PositionSource {
public:
    // application null: the live application at each question.
    explicit PipelinePositionSource(app::Application* application = nullptr) : application_(application) {}

    render::MatchedFix latestMatchedFix() const override;
    os::Point lastKnownPosition() const override;
    // The fix processor's position state; 1 (lost) without a processor.
    std::int32_t fixProcessorMode() const override;
    std::uint32_t currentFixFlags() const override;

private:
    app::Application* application() const;
    FixHistory* history() const;
    LastPositionStore* store() const;
    GpsFixProcessor* processor() const;

    app::Application* application_;
};

}  // namespace gps
