// What the receivers' fuzz targets share, header-only (the fuzz targets link
// the GPS library alone): an application that delivers the hub's message
// when asked, a serial port that accepts every setting, the serial receiver
// source started on a hub, and the loop that feeds one input to a receiver
// in pieces on a moving clock.
//
// The input's first byte chooses detect-only reading (bit 0) and seeds the
// cuts (the other bits; 0 feeds the rest in one piece); the first byte of
// each piece moves the clock by up to 10 s, so that silence, stale epochs
// and expiry all happen, and now and then a read brings nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/fixdispatch/FixListener.h"
#include "base/streams/ComPort.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "gps/receiver/GpsReceiver.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"

namespace gps::testing {

inline void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

class FuzzApplication final : public os::ApplicationBaseSeam {
public:
    void postMessage(std::int32_t id, std::intptr_t) override { pending_ = id; }
    bool isApplicationThread() override { return true; }
    void run() {
        const std::int32_t id = pending_;
        pending_ = 0;
        if (id != 0) runRegisteredMessage(id, 0);
    }

private:
    std::int32_t pending_ = 0;
};

class FuzzSerialPort final : public os::ComPort {
public:
    bool setCommState(std::uint32_t, std::uint8_t, std::uint32_t, std::uint8_t) override { return true; }
    bool setupQueues(std::uint32_t, std::uint32_t) override { return true; }
    bool purge() override { return true; }
};

class FuzzReceiverSource final : public FixSource {
public:
    os::String name() const override { return sourceKindName(kSourceComPorts); }
};

// Lives for the whole run: one application object per process.
class ReceiverFuzzRig {
public:
    explicit ReceiverFuzzRig(app::GpsSourceListener& listener) : hub_(application_) {
        os::setTickSource(&ticks_);
        hub_.attachSources();
        hub_.addListener(&listener, os::String(), 0, false);
        hub_.connect(&source_);
    }

    // Feeds the input to the receiver as described above; after every piece
    // the hub delivers and afterPiece(result) runs.  False for inputs
    // skipped (empty or over 64 KiB).
    template <class AfterPiece>
    bool feed(GpsReceiver& receiver, const std::uint8_t* data, std::size_t size, AfterPiece afterPiece) {
        if (size == 0 || size > 1u << 16) return false;
        FuzzSerialPort port;
        receiver.setPort(&port);
        receiver.setSource(&source_);
        receiver.setDetectOnly((data[0] & 1) != 0);
        fuzzCheck(receiver.open());
        std::uint32_t cuts = data[0] >> 1;
        const std::uint8_t* bytes = data + 1;
        const std::size_t length = size - 1;
        for (std::size_t offset = 0; offset < length;) {
            cuts = cuts * 1103515245u + 12345u;
            const std::size_t piece = data[0] >> 1 == 0 ? length : 1 + (cuts >> 16) % 64;
            const std::size_t chunk = piece < length - offset ? piece : length - offset;
            ticks_.advance(bytes[offset] * 40u);
            std::int32_t result = receiver.processData(bytes + offset, static_cast<std::uint32_t>(chunk));
            fuzzCheck(result >= 0 && result <= 2);
            if ((cuts >> 8) % 16 == 0) {
                result = receiver.processData(nullptr, 0);
                fuzzCheck(result >= 0 && result <= 2);
            }
            application_.run();
            afterPiece(result);
            offset += chunk;
        }
        receiver.setSource(nullptr);
        receiver.setPort(nullptr);
        return true;
    }

private:
    os::ManualTickSource ticks_{1000};
    FuzzApplication application_;
    GpsSourceHub hub_;
    FuzzReceiverSource source_;
};

}  // namespace gps::testing
