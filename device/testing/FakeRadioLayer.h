// A radio layer that answers requests as the test scripted them, from a
// thread of its own, as the real layer does from its thread.  A request
// with nothing scripted gets no answer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "device/radio/RadioLayer.h"

namespace device::testing {

struct RadioAnswer {
    std::uint32_t code = kRadioResultOk;
    std::vector<std::uint8_t> data;
    // The layer calls back without data.
    bool nullData = false;
};

class FakeRadioLayer final : public RadioLayer {
public:
    FakeRadioLayer();
    ~FakeRadioLayer() override;

    bool load() override { return present; }
    bool offers(RadioQuery query) override { return missing.count(query) == 0; }
    bool initialize(RadioLayerClient& client, std::uint32_t notificationClasses) override;
    void deinitialize() override { ++deinitializations; }
    std::int32_t request(RadioQuery query) override;

    // The next answers to query, in order.
    void script(RadioQuery query, RadioAnswer answer);
    // Waits until every answer handed out has been delivered.
    void drain();
    // Sends a notification as the layer's thread would, on the caller's.
    void notify(std::uint32_t code, const std::vector<std::uint8_t>& data);
    int requests(RadioQuery query);

    bool present = true;
    bool initializes = true;
    // Requests are not sent: a negative command id.
    bool refuseRequests = false;
    std::set<RadioQuery> missing;
    std::uint32_t classesAsked = 0;
    int deinitializations = 0;

private:
    void deliver();

    std::mutex lock_;
    std::condition_variable changed_;
    RadioLayerClient* client_ = nullptr;
    std::map<RadioQuery, std::deque<RadioAnswer>> scripts_;
    std::deque<std::pair<std::int32_t, RadioAnswer>> pending_;
    std::map<RadioQuery, int> requests_;
    std::int32_t nextId_ = 100;
    bool delivering_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// Record builders.
std::vector<std::uint8_t> cellTowerRecord(std::uint32_t params, std::uint32_t country, std::uint32_t network,
                                          std::uint32_t area, std::uint32_t cell, std::uint32_t timingAdvance,
                                          std::uint32_t size = 140);
std::vector<std::uint8_t> signalRecord(std::uint32_t params, std::uint32_t strength);
std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values);

}  // namespace device::testing
