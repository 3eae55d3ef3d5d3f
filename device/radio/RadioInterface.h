// The program's client of the phone radio: the serving cell, the signal
// quality, the registration (roaming) and the call state.  The radio layer
// answers asynchronously; the interface turns that into queries that wait a
// bounded time, and keeps the last answer of each kind, which the layer's
// notifications keep up to date, so that most questions are answered from
// memory.  Linux offers no radio layer here: the process-wide interface is
// unavailable and answers -1, 0 or false.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/text/String.h"
#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "device/radio/RadioLayer.h"

namespace device {

class RadioListener {
public:
    // Kinds of change.
    static constexpr std::int32_t kRegistration = 0;
    static constexpr std::int32_t kSignalQuality = 1;
    static constexpr std::int32_t kLocation = 2;
    static constexpr std::int32_t kLineStatus = 3;

    virtual ~RadioListener() = default;
    // Called on the radio layer's thread or on a querying thread: hand the
    // work to the application thread.
    virtual void onRadioChanged(std::int32_t kind) = 0;
};

class RadioInterface final : private RadioLayerClient {
public:
    static constexpr std::uint32_t kCellTowerSize = 140;
    static constexpr std::uint32_t kSignalSize = 32;
    static constexpr std::uint32_t kAnswerWaitMs = 1000;
    // A ring that no later notification followed is forgotten after this.
    static constexpr std::uint32_t kRingLifeMs = 3999;
    // Line states.
    static constexpr std::int32_t kLineReady = 1;
    static constexpr std::int32_t kLineRinging = 3;
    static constexpr std::int32_t kLineCallInProgress = 4;
    static constexpr std::int32_t kRegistrationRoaming = 5;

    // Opens the radio through layer, which must outlive the interface.
    // answerWaitMs bounds each query's wait for its answer.
    explicit RadioInterface(RadioLayer& layer, std::uint32_t answerWaitMs = kAnswerWaitMs);
    ~RadioInterface() override;
    RadioInterface(const RadioInterface&) = delete;
    RadioInterface& operator=(const RadioInterface&) = delete;

    // The process-wide interface (over no radio layer on Linux), made on
    // first use; destroy closes it and forgets it.
    static RadioInterface& instance();
    static void destroy();

    bool isAvailable() const { return opened_; }

    std::int32_t getMobileCountryCode();
    std::int32_t getMobileNetworkCode();
    std::int32_t getLocationAreaCode();
    std::int32_t getCellId();
    std::int32_t getSignalStrength();
    std::int32_t getTimingAdvance();
    bool isRoaming();
    bool isCallActive();

    // A listener present already moves to the end.  Not owned.
    void addListener(RadioListener* listener);
    void removeListener(RadioListener* listener);

    // 0 full phone features, 1 a reduced phone button, 2 none: always 2 here.
    static std::int32_t getPhoneSupportLevel() { return 2; }

private:
    static constexpr int kQueries = 4;

    bool query(RadioQuery kind, bool cached);
    bool hasAnswer(RadioQuery kind) const;
    std::int32_t locationValue(bool cellId);
    void tell(std::int32_t kind);
    std::uint32_t cellWord(std::uint32_t offset) const;
    std::uint32_t signalWord(std::uint32_t offset) const;

    void onRadioResult(std::uint32_t code, std::int32_t commandId, const void* data,
                       std::uint32_t size) override;
    void onRadioNotification(std::uint32_t code, const void* data, std::uint32_t size) override;

    RadioLayer& layer_;
    const std::uint32_t answerWaitMs_;
    bool opened_ = false;
    // Guards the ids and the stored answers.  Held from sending a request
    // until its id is stored, so that an answer that comes back at once
    // still finds its query; never held while a query waits, so the layer's
    // thread can always store the answer.  Taken after lock_.
    std::recursive_mutex stateLock_;
    std::int32_t commandIds_[kQueries] = {-1, -1, -1, -1};
    os::Event answered_{false, false};
    os::Mutex lock_;
    std::array<std::uint8_t, kCellTowerSize> cellTower_{};
    std::array<std::uint8_t, kSignalSize> signal_{};
    std::uint32_t locationParams_ = 0;
    std::uint32_t locationAreaCode_ = 0;
    std::uint32_t cellId_ = 0;
    std::int32_t registration_ = -1;
    std::int32_t lineStatus_ = -1;
    std::uint32_t ringTime_ = 0;
    bool enabled_[kQueries] = {true, true, true, true};
    std::vector<RadioListener*> listeners_;
};

// Keeps a "+" only as the first character, and the digits.
os::String normalizePhoneNumber(const os::String& number);

}  // namespace device
