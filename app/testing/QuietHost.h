// An embedding host that hears every report and does nothing with it; tests
// override the reports they look at.
#pragma once

#include <cstdint>
#include <vector>

#include "app/events/HostIntegration.h"

namespace app::testing {

class QuietHost : public HostIntegration {
public:
    void reportState(std::int32_t) override {}
    void routeNotice(const double*) override {}
    void routeClearedSet(std::int32_t, std::intptr_t) override {}
    void routeClearedUnset(std::int32_t, std::intptr_t) override {}
    void routeNotice2(std::int32_t, const double*) override {}
    void reportPosition(const GpsFix&) override {}
    void fixGained(const GpsFix&) override {}
    void fixLost(const GpsFix&) override {}
    void languageChanged(std::uint16_t) override {}
    void mapWindowNotice(std::int32_t) override {}
    void keyClick() override {}
    void reportMute(bool, std::int32_t) override {}
    void reportMaps(const os::String&, const std::vector<MapListEntry>&) override {}
};

}  // namespace app::testing
