// A road events service for the road event screens' tests: it answers
// queries from a list of events (bounds inclusive), records each rectangle
// asked for and every action handed to it.
#pragma once

#include <utility>
#include <vector>

#include "app/modules/StatusText.h"
#include "app/modules/TrafficSource.h"
#include "base/geometry/Geometry.h"
#include "services/traffic/roadevents/RoadEventsService.h"

namespace screens::testing {

class FakeRoadEventsService final : public services::traffic::RoadEventsControl {
public:
    void submitAction(const services::traffic::RoadEventAction& action) override {
        actions.push_back(action);
    }
    void requestUpdate() override { ++updates; }
    void start() override {}
    void stop() override {}
    bool canSubmit() override { return takesReports; }
    void queryEvents(const os::Rect& rectangle, app::TrafficEventSink& sink) override {
        queries.push_back(rectangle);
        for (const auto& [position, description] : events)
            if (rectangle.containsPoint(position)) sink.add(position, description);
    }

    void add(const os::Point& position, std::int32_t type, const char16_t* text = u"") {
        app::StatusText description;
        description.kind = type;
        description.text = os::String(text);
        events.emplace_back(position, description);
    }

    std::vector<std::pair<os::Point, app::StatusText>> events;
    std::vector<os::Rect> queries;
    std::vector<services::traffic::RoadEventAction> actions;
    int updates = 0;
    bool takesReports = true;
};

}  // namespace screens::testing
