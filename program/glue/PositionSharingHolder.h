// The program's one position sharing stream, over its talk connection and
// its fix processor, as the traffic jams client and the friends service
// switch it on and off.
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/Services.h"
#include "services/traffic/TrafficJamsService.h"

namespace services {
class PositionSharingStream;
class TalkConnection;
}  // namespace services

namespace program {

class Navigator;

class PositionSharingHolder final : public app::Service, public services::traffic::PositionSharingUsers {
public:
    // Samples the navigator's published fix; the connection outlives it.
    PositionSharingHolder(Navigator& navigator, services::TalkConnection& talk);
    ~PositionSharingHolder() override;
    PositionSharingHolder(const PositionSharingHolder&) = delete;
    PositionSharingHolder& operator=(const PositionSharingHolder&) = delete;

    services::PositionSharingStream& stream() { return *stream_; }

    // The jams client's use (1, 0) and the friends service's (0, 1).
    void addUser(std::int32_t jams, std::int32_t friends) override;
    void releaseUser(std::int32_t jams, std::int32_t friends) override;

private:
    std::unique_ptr<services::PositionSharingStream> stream_;
};

// The navigator's stream holder, taken under its service lock; null while
// there is none.
PositionSharingHolder* positionSharingOf(Navigator& navigator);

}  // namespace program
