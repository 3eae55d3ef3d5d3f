// The answer of a route calculation that was asked for alternatives: the
// main route first, then each alternative found, in the order found.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "guidance/route/RouteChoices.h"

namespace routing {

class RouteList final : public guidance::RouteChoices {
public:
    explicit RouteList(std::unique_ptr<guidance::Route> main);
    ~RouteList() override;
    RouteList(const RouteList&) = delete;
    RouteList& operator=(const RouteList&) = delete;

    guidance::Route& main() const { return *routes_.front(); }
    void append(std::unique_ptr<guidance::Route> alternative);
    std::size_t size() const override { return routes_.size(); }
    // 0 is the main route.
    guidance::Route& at(std::size_t i) const { return *routes_[i]; }
    std::unique_ptr<guidance::Route> take(std::size_t i) override;

private:
    std::vector<std::unique_ptr<guidance::Route>> routes_;
};

}  // namespace routing
