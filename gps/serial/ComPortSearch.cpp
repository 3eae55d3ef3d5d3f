/*
 * Walks every combination of bit rate, port number and read mode, running one detecting port
 * thread at a time, until a receiver answers, the user cancels or a time limit passes. The search
 * and its thread share a PortAttempt, a running counter, two manual-reset events and the global
 * stop flag. The thread reports a receiver by filling the attempt's config, which the search then
 * copies to the caller's result or list. Each attempt ends by destroying its thread and resetting
 * the stop event, so the next one starts unstopped.
 */
#include <array>
#include <memory>
#include <vector>

#include "base/system/Clock.h"
#include "base/text/Translate.h"
#include "base/threads/Progress.h"
#include "gps/receiver/ReceiverProtocol.h"
#include "gps/serial/ComGpsSource.h"
#include "gps/serial/ComPortThreads.h"

namespace gps {

namespace {

// Read from the end of the source's rate table 115200, 19200, 4800, 38400,
// 9600, 57600.
constexpr std::int32_t kSearchBitRates[] = {57600, 9600, 38400, 4800, 19200, 115200};
constexpr std::int32_t kSearchPortIndexes = 20;
constexpr std::uint32_t kBatchLimit = 60000;
constexpr std::uint32_t kSearchLimit = 900000;

// One record per port number, kept for the whole search. A port thread works on the attempt by
// reference and writes into config, so the record must outlive the thread.
struct SearchedPort {
    PortAttempt attempt;
    GpsSourceConfig config;
    bool cannotOpen = false;
};

// The size counts char16_t units, not bytes, and no terminator is looked for: the whole fixed-size
// array is copied, so both sides need that many units.
void copyChars(char16_t* target, const char16_t* source, std::uint32_t size) {
    for (std::uint32_t i = 0; i < size; ++i) target[i] = source[i];
}

}  // namespace

// Passing the list makes searchPorts collect findings instead of ending at the first one; the two
// unnamed arguments have no effect.
bool ComGpsSource::search(os::ProgressBase* progress, GpsSourceConfig& result, std::int32_t& position,
                          std::int32_t, GpsSourceConfigList& found, bool) {
    return searchPorts(progress, result, position, &found);
}

bool ComGpsSource::searchPorts(os::ProgressBase* progress, GpsSourceConfig& result, std::int32_t& position,
                               GpsSourceConfigList* list) {
    auto ports = std::make_unique<std::array<SearchedPort, kSearchPortIndexes>>();
    os::Vector<const ReceiverProtocol*> registered;
    ReceiverProtocols::all(registered);
    const std::vector<const ReceiverProtocol*> protocols(registered.begin(), registered.end());
    os::Event stopEvent(true, false);
    os::Event foundEvent(true, false);
    std::atomic<std::int32_t> running{0};
    bool stopping = false;
    bool isFound = false;

    switchBluetoothOn();
    const bool stopBefore = comStopRequested().load();
    const auto setPosition = [&](std::int32_t value) {
        position = value;
        if (progress != nullptr) progress->setValue(position);
    };

    // 6 rates, 20 ports and 2 read modes make 240 progress steps when nothing ends the search
    // early.
    for (const std::int32_t bitRate : kSearchBitRates) {
        if (stopping || isFound) break;
        if (progress != nullptr && progress->isCancelled()) break;
        for (std::int32_t index = 0; index < kSearchPortIndexes && !stopping && !isFound; ++index) {
            for (const bool aggressive : {true, false}) {
                if (stopping || isFound) break;
                // An earlier attempt may have left the flag raised after a find or a time-out,
                // which would stop the new thread too.
                comStopRequested().store(false);
                // Port 0 comes last.
                const std::int32_t portNumber = index < kSearchPortIndexes - 1 ? index + 1 : 0;
                SearchedPort& port = (*ports)[static_cast<std::size_t>(portNumber)];
                port.attempt.aggressive = aggressive;
                port.attempt.portNumber = portNumber;
                port.attempt.protocols = protocols;
                port.attempt.bitRate = bitRate;
                port.attempt.stopEvent = &stopEvent;
                port.attempt.foundEvent = &foundEvent;
                port.attempt.detectOnly = true;
                port.attempt.result = &port.config;
                // The record is reused at every rate, so an old finding must be cleared before
                // kind is tested below.
                port.config.kind = 0;
                const std::int32_t batchStart = position;

                std::unique_ptr<ComPortThread> thread;
                if (!port.cannotOpen) {
                    thread = std::make_unique<ComPortThread>(port.attempt, running, true, this);
                    thread->start();
                }
                // Unsigned subtraction keeps the elapsed time right across one wrap of the tick
                // counter: 0x10 - 0xFFFFFFF0 gives 32.
                const std::uint32_t started = os::getTickCount();
                bool foundNoticed = false;
                // The thread is counted before it starts, so this loop can't end too early. For a
                // skipped port the counter is 0 and the body, which uses thread, never runs.
                while (running.load() > 0) {
                    if (progress != nullptr && progress->isCancelled() && !stopping) {
                        comStopRequested().store(true);
                        stopping = true;
                        progress->setText(os::tr(u"Finishing search..."));
                        stopEvent.wait(50);
                        stopEvent.set();
                    }
                    if (foundNoticed) {
                        // The event stays set: wait for the thread instead.
                        thread->waitFor(20);
                    } else if (foundEvent.wait(20)) {
                        foundNoticed = true;
                        stopEvent.set();
                        comStopRequested().store(true);
                        if (isLogging()) log(os::String(u"    succeeded!"));
                    }
                    const std::uint32_t elapsed = os::getTickCount() - started;
                    if (elapsed > kSearchLimit) {
                        stopping = true;
                        stopEvent.set();
                        comStopRequested().store(true);
                    }
                    // After 60000 ms only this attempt is stopped; stopping stays false, so the
                    // search moves on to the next combination.
                    if (elapsed > kBatchLimit) {
                        stopEvent.set();
                        comStopRequested().store(true);
                    }
                    setPosition(batchStart + 1 - running.load());
                }
                if (port.config.kind == kSourceComPorts) {
                    result.port = port.config.port;
                    result.kind = port.config.kind;
                    result.bitRate = port.config.bitRate;
                    copyChars(result.protocolKey, port.config.protocolKey, GpsSourceConfig::kProtocolKeySize);
                    copyChars(result.protocolName, port.config.protocolName,
                              GpsSourceConfig::kProtocolNameSize);
                    // Without a list the first finding ends all loops. With one, a failed pushBack
                    // loses only the list entry, as result is already filled.
                    if (list == nullptr) {
                        isFound = true;
                    } else if (list->pushBack(GpsSourceConfig())) {
                        list->back() = port.config;
                    }
                }
                // Repeated after the loop because a skipped port never enters it, yet still counts
                // as one step.
                setPosition(batchStart + 1);
                // Must be read before the thread is destroyed. A port that fails to open on its
                // first attempt is spared the other 11.
                if (thread && thread->openFailed()) port.cannotOpen = true;
                thread.reset();
                stopEvent.reset();
            }
        }
    }

    switchBluetoothOff();
    // The flag is global, so the value found on entry is put back for its other users.
    comStopRequested().store(stopBefore);
    // In list mode result held the latest finding until here; the caller gets the first list entry
    // instead.
    if (list != nullptr && !list->isEmpty()) {
        result = (*list)[0];
        return true;
    }
    return isFound;
}

}  // namespace gps
