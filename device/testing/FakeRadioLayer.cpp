/*
 * Plays scripted answers back to a client from a second thread. request() moves the next scripted
 * answer for its query into pending_, and deliver(), running on thread_, takes answers from there
 * in order and calls the client. lock_ guards the queues, the counts and the client pointer, while
 * changed_ wakes the thread and drain(). The free functions at the end build byte records for such
 * answers.
 */
#include "device/testing/FakeRadioLayer.h"

#include <cstring>

namespace device::testing {

FakeRadioLayer::FakeRadioLayer() : thread_([this] { deliver(); }) {}

FakeRadioLayer::~FakeRadioLayer() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock so that the thread cannot miss it between its check and its wait.
        // Answers still pending are dropped, as deliver() looks at quit_ first.
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool FakeRadioLayer::initialize(RadioLayerClient& client, std::uint32_t notificationClasses) {
    classesAsked = notificationClasses;
    if (!initializes) return false;
    std::lock_guard<std::mutex> hold(lock_);
    client_ = &client;
    return true;
}

std::int32_t FakeRadioLayer::request(RadioQuery query) {
    std::lock_guard<std::mutex> hold(lock_);
    ++requests_[query];
    // A refused request is counted but uses up neither an id nor a scripted answer.
    if (refuseRequests) return -1;
    const std::int32_t id = nextId_++;
    auto& script = scripts_[query];
    if (!script.empty()) {
        // The client may be called back with this id before the caller of request() has it in
        // hand.
        pending_.emplace_back(id, script.front());
        script.pop_front();
        changed_.notify_all();
    }
    return id;
}

void FakeRadioLayer::script(RadioQuery query, RadioAnswer answer) {
    std::lock_guard<std::mutex> hold(lock_);
    scripts_[query].push_back(std::move(answer));
}

void FakeRadioLayer::drain() {
    std::unique_lock<std::mutex> hold(lock_);
    // An empty queue is not enough, since the last answer leaves pending_ before its callback
    // runs. Called from inside that callback, this would wait for itself.
    changed_.wait(hold, [this] { return pending_.empty() && !delivering_; });
}

void FakeRadioLayer::notify(std::uint32_t code, const std::vector<std::uint8_t>& data) {
    RadioLayerClient* client;
    {
        std::lock_guard<std::mutex> hold(lock_);
        client = client_;
    }
    if (client) client->onRadioNotification(code, data.data(), static_cast<std::uint32_t>(data.size()));
}

int FakeRadioLayer::requests(RadioQuery query) {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_[query];
}

void FakeRadioLayer::deliver() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return quit_ || !pending_.empty(); });
        if (quit_) return;
        auto [id, answer] = std::move(pending_.front());
        pending_.pop_front();
        delivering_ = true;
        RadioLayerClient* client = client_;
        // The client is called without the lock, so it can send its next request() from the
        // callback.
        hold.unlock();
        if (client)
            client->onRadioResult(answer.code, id, answer.nullData ? nullptr : answer.data.data(),
                                  static_cast<std::uint32_t>(answer.data.size()));
        hold.lock();
        delivering_ = false;
        changed_.notify_all();
    }
}

std::vector<std::uint8_t> words(std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::size_t at = 0;
    for (std::uint32_t v : values) {
        std::memcpy(bytes.data() + at, &v, 4);
        at += 4;
    }
    return bytes;
}

std::vector<std::uint8_t> cellTowerRecord(std::uint32_t params, std::uint32_t country, std::uint32_t network,
                                          std::uint32_t area, std::uint32_t cell, std::uint32_t timingAdvance,
                                          std::uint32_t size) {
    std::vector<std::uint8_t> record(size, 0);
    auto put = [&](std::uint32_t offset, std::uint32_t value) {
        // A field that does not fit is left out: with a size of 60 the timing advance is dropped,
        // with 64 it is written.
        if (offset + 4 <= record.size()) std::memcpy(record.data() + offset, &value, 4);
    };
    put(0, size);
    put(4, params);
    put(8, country);
    put(12, network);
    put(16, area);
    put(20, cell);
    put(60, timingAdvance);
    return record;
}

std::vector<std::uint8_t> signalRecord(std::uint32_t params, std::uint32_t strength) {
    std::vector<std::uint8_t> record(32, 0);
    const std::uint32_t size = 32;
    std::memcpy(record.data(), &size, 4);
    std::memcpy(record.data() + 4, &params, 4);
    std::memcpy(record.data() + 8, &strength, 4);
    return record;
}

}  // namespace device::testing
