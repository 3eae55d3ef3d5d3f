// The phone's radio layer as the radio interface sees it: it answers every
// request later, on its own thread, through the client's result entry, and
// tells the client of changes through its notification entry.  Linux has no
// such layer here: the product uses NoRadioLayer, and tests a fake.
#pragma once

#include <cstdint>

namespace device {

// The four questions the radio interface asks.
enum class RadioQuery : std::int32_t {
    CellTower = 0,
    SignalQuality = 1,
    Registration = 2,
    LineStatus = 3,
};

// Result codes of the layer's answers.
constexpr std::uint32_t kRadioResultOk = 1;
constexpr std::uint32_t kRadioResultError = 3;

// Notification codes the interface reacts to.
constexpr std::uint32_t kRadioRegistrationChanged = 0x00040001;
constexpr std::uint32_t kRadioSignalQuality = 0x00400005;
constexpr std::uint32_t kRadioLocationUpdate = 0x00040008;
constexpr std::uint32_t kRadioRing = 0x00010001;
constexpr std::uint32_t kRadioConnect = 0x00010002;
constexpr std::uint32_t kRadioDisconnect = 0x00010003;
constexpr std::uint32_t kRadioCallStateChanged = 0x00010005;
constexpr std::uint32_t kRadioCallListChanged = 0x0001000B;

// The notification classes the interface asks for: call control, network,
// miscellaneous and radio state.
constexpr std::uint32_t kRadioNotificationClasses = 0x00C50000;

// What the layer calls back; both entries run on the layer's thread.
class RadioLayerClient {
public:
    virtual ~RadioLayerClient() = default;
    virtual void onRadioResult(std::uint32_t code, std::int32_t commandId, const void* data,
                               std::uint32_t size) = 0;
    virtual void onRadioNotification(std::uint32_t code, const void* data, std::uint32_t size) = 0;
};

class RadioLayer {
public:
    virtual ~RadioLayer() = default;
    // Whether the layer's library is there at all.
    virtual bool load() = 0;
    // Whether the library offers the entry point of query.
    virtual bool offers(RadioQuery query) = 0;
    // Opens the radio on port 1 for client with the notification classes;
    // false when the layer is missing its initialisation or refused.
    virtual bool initialize(RadioLayerClient& client, std::uint32_t notificationClasses) = 0;
    virtual void deinitialize() = 0;
    // Sends the request and returns its command id; negative when it was not
    // sent.  The answer comes later through onRadioResult.
    virtual std::int32_t request(RadioQuery query) = 0;
};

// No radio layer: nothing loads.
class NoRadioLayer final : public RadioLayer {
public:
    bool load() override { return false; }
    bool offers(RadioQuery) override { return false; }
    bool initialize(RadioLayerClient&, std::uint32_t) override { return false; }
    void deinitialize() override {}
    std::int32_t request(RadioQuery) override { return -1; }
};

}  // namespace device
