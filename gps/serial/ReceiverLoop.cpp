/*
 * Opens COM ports, sets their data format and feeds what they deliver to one receiver protocol. A
 * port thread opens a port and hands it to runReceiver, which reads in a loop and lets the
 * receiver's processData judge the bytes or the silence. The threads of a connection share two
 * events: foundEvent makes those still trying give up once one has seen a message, and stopEvent
 * ends them all. The opener and the pauses are process-wide, and only the opener is guarded by a
 * lock.
 */
#include "gps/serial/ReceiverLoop.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "base/streams/ComPort.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/Event.h"
#include "gps/receiver/GpsReceiver.h"
#include "gps/receiver/ReceiverProtocol.h"
#include "gps/source/FixSource.h"
#include "platform/SerialPort.h"

namespace gps {

namespace {

constexpr std::uint32_t kReadBufferSize = 4096;
constexpr std::int32_t kEventWait = 20;

std::mutex gOpenerLock;
ComPortOpener gOpener;

// Waits up to the time for either manual-reset event; there is no wait for
// several events, so the time is cut into slices.
bool waitForEither(os::Event& first, os::Event& second, std::int32_t milliseconds) {
    constexpr std::int32_t kSlice = 5;
    for (std::int32_t waited = 0;; waited += kSlice) {
        if (second.isSet()) return true;
        if (waited >= milliseconds) return false;
        if (first.wait(std::min(kSlice, milliseconds - waited))) return true;
    }
}

// The text is already formatted when the log is checked, so this suits rare messages;
// logRawGpsData checks first because it runs for every block read.
void logIfRecording(FixSource* source, const os::String& text) {
    if (source != nullptr && source->isLogging()) source->log(text);
}

void status(FixSource* source, const os::String& text) {
    if (source != nullptr) source->reportStatus(text);
}

std::int32_t lastError() { return static_cast<std::int32_t>(platform::lastSerialError()); }

}  // namespace

os::String commErrorName(std::uint32_t errors) {
    switch (errors) {
    case 0x1:
        return os::String(u"RXOVER");
    case 0x2:
        return os::String(u"OVERRUN");
    case 0x4:
        return os::String(u"RXPARITY");
    case 0x8:
        return os::String(u"FRAME");
    case 0x10:
        return os::String(u"BREAK");
    case 0x100:
        return os::String(u"TXFULL");
    case 0x400:
        return os::String(u"IOE");
    case 0x8000:
        return os::String(u"MODE");
    default:
        return os::String(u"<unknown>");
    }
}

os::String escapeRawGpsData(const std::uint8_t* bytes, std::uint32_t count) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    os::String text;
    // A guess at the final length: plain bytes take one character, escaped ones two or three.
    text.reserve(count + count / 2 + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        // The backslash lies inside the printable range, so it needs its own test before the range
        // check. The bytes 24 20 0A 80 become $\p\n\80.
        if (b == '\\') {
            text.appendChars(u"\\\\", 2);
        } else if (b < 0x21 || b > 0x7F) {
            text.appendChar(u'\\');
            if (b == ' ') {
                text.appendChar(u'p');
            } else if (b == '\r') {
                text.appendChar(u'r');
            } else if (b == '\n') {
                text.appendChar(u'n');
            } else {
                text.appendChar(kHex[b >> 4]);
                text.appendChar(kHex[b & 0xF]);
            }
        } else {
            text.appendChar(static_cast<char16_t>(b));
        }
    }
    return text;
}

void logRawGpsData(FixSource* source, const os::ComPort& port, std::uint32_t count, const std::uint8_t* bytes,
                   std::int32_t direction) {
    if (source == nullptr || !source->isLogging()) return;
    source->log(os::String::format(u"Raw gps data %ls, port: %ls, time: %u, len: %u, data: %ls",
                                   direction == 0 ? u"received" : u"sent", port.name(), os::getTickCount(),
                                   count, escapeRawGpsData(bytes, count)));
}

bool setDataFormat(GpsReceiver& receiver, std::uint32_t bitRate, std::uint8_t dataBits, std::uint32_t parity,
                   std::uint8_t stopBits) {
    os::ComPort* const port = receiver.port();
    // Gives name something lasting to refer to when the receiver has no port; that case then takes
    // the failure path below.
    static const os::String none;
    const os::String& name = port != nullptr ? port->name() : none;
    const auto rate = static_cast<std::int32_t>(bitRate);
    const auto bits = static_cast<std::int32_t>(dataBits);
    const auto parityValue = static_cast<std::int32_t>(parity);
    const auto stops = static_cast<std::int32_t>(stopBits);
    if (port != nullptr && port->setCommState(bitRate, dataBits, parity, stopBits)) {
        logIfRecording(receiver.source(), os::String::format(u"SetDCB(%d,%d,%d,%d) on %ls.", rate, bits,
                                                             parityValue, stops, name));
        return true;
    }
    // This flag is how a failure reaches runReceiver, which looks at it after receiver.open().
    receiver.setOpenFailed(true);
    logIfRecording(receiver.source(), os::String::format(u"SetDCB(%d,%d,%d,%d) on %ls FAILED!", rate, bits,
                                                         parityValue, stops, name));
    return false;
}

void setComPortOpener(ComPortOpener opener) {
    std::lock_guard<std::mutex> guard(gOpenerLock);
    gOpener = std::move(opener);
}

std::unique_ptr<os::ComPort> openComPort(const os::String& name, std::uint32_t access) {
    // The opener is copied under the lock and called outside it, so a slow open holds up no other
    // thread.
    ComPortOpener opener;
    {
        std::lock_guard<std::mutex> guard(gOpenerLock);
        opener = gOpener;
    }
    if (opener) return opener(name, access);
    auto port = std::make_unique<os::ComPort>();
    port->open(name, access);
    return port;
}

SerialPauses& serialPauses() {
    static SerialPauses pauses;
    return pauses;
}

bool runReceiver(GpsReceiver& receiver, const ReceiverProtocol& protocol, os::ComPort& port,
                 std::int32_t portNumber, os::Event& stopEvent, os::Event& foundEvent, bool aggressive,
                 bool detectOnly, bool* detected) {
    // Another thread may already have found the receiver; then this one gives up before touching
    // its port.
    if (foundEvent.wait(kEventWait)) return true;
    FixSource* const source = receiver.source();
    receiver.setDetectOnly(detectOnly);
    if (!detectOnly) {
        status(source, os::String::format(os::tr(u"Trying - %ls...").c_str(), protocol.displayName));
    } else if (detected != nullptr) {
        *detected = false;
    }
    // setDataFormat only ever raises the flag, so a failure from before must be cleared. The port
    // has to be set before open(), since setDataFormat takes it from the receiver.
    receiver.setOpenFailed(false);
    receiver.setPort(&port);
    receiver.open();
    if (receiver.openFailed()) {
        receiver.close();
        return true;
    }
    // Passive reading asks the driver what is queued before reading it;
    // aggressive reading reads blindly and relies on the read time-out.
    const bool polling = !aggressive;
    logIfRecording(source,
                   os::String::format(u"EnableClearCommError=%d on %ls.", polling ? 1 : 0, port.name()));

    std::vector<std::uint8_t> buffer(kReadBufferSize);
    bool seen = false;
    // Does nothing unless this thread had seen the receiver. Then foundEvent, which it set itself,
    // is withdrawn so that other threads no longer give up because of it. The pause waits on
    // stopEvent, so a stop request cuts it short.
    const auto lost = [&](const char16_t* text) {
        if (seen) {
            foundEvent.reset();
            if (!detectOnly) status(source, os::String(text));
            stopEvent.wait(static_cast<std::int32_t>(serialPauses().afterLoss));
        }
    };
    bool result = false;
    for (bool running = true; running;) {
        // Once this thread has seen a message, foundEvent is its own signal; watching it any
        // longer would end the loop that just succeeded.
        if (!seen) {
            if (waitForEither(stopEvent, foundEvent, kEventWait)) {
                result = true;
                break;
            }
        } else if (stopEvent.wait(kEventWait)) {
            result = true;
            break;
        }

        std::uint32_t toRead = kReadBufferSize;
        if (polling) {
            std::uint32_t errors = 0;
            std::uint32_t queued = 0;
            if (!port.clearErrors(errors, queued)) {
                logIfRecording(source, os::String::format(u"ClearCommError() failed on %ls (error code %d).",
                                                          port.name(), lastError()));
                queued = 0;
            } else if (errors != 0) {
                logIfRecording(source,
                               os::String::format(u"%ls error state is %ls (%d).", port.name(),
                                                  commErrorName(errors), static_cast<std::int32_t>(errors)));
            }
            // With 10000 bytes queued, one pass reads 4096 and leaves 5904 for the next, as
            // passive mode reads once per pass.
            toRead = queued;
        }

        if (toRead == 0) {
            // The receiver is called even without data, because it alone decides when the silence
            // means the protocol is absent.
            if (receiver.processData(nullptr, 0) == GpsReceiver::kProtocolAbsent) {
                lost(u"No data detected.");
                result = false;
                break;
            }
            continue;
        }

        for (;;) {
            std::uint32_t got = 0;
            try {
                os::InputStream* const input = port.inputStream();
                if (input != nullptr) got = input->read(buffer.data(), std::min(toRead, kReadBufferSize));
            } catch (const os::IOException&) {
                // A failed read counts as no data, so the receiver's verdict ends the attempt
                // rather than an exception leaving the thread's loop.
                logIfRecording(source, os::String::format(u"ReadFile() failed on %ls (error code %d).",
                                                          port.name(), lastError()));
                got = 0;
            }
            if (got > 0) logRawGpsData(source, port, got, buffer.data(), 0);
            const std::int32_t outcome = receiver.processData(got > 0 ? buffer.data() : nullptr, got);
            if (outcome == GpsReceiver::kProtocolAbsent) {
                lost(u"Protocol error.");
                result = false;
                running = false;
                break;
            }
            // Checked only after processData, so that an empty read also reaches the receiver; the
            // outer loop then looks at the events again.
            if (got == 0) break;
            if (outcome == GpsReceiver::kMessageSeen && !seen) {
                seen = true;
                // Tells the threads still trying other ports to give up.
                foundEvent.set();
                if (detectOnly) {
                    if (detected != nullptr) *detected = true;
                    result = true;
                    running = false;
                    break;
                }
                status(source, os::String::format(os::tr(u"%ls over COM%d").c_str(), protocol.displayName,
                                                  portNumber));
            }
            if (polling) break;
            // A full buffer means more is queued: only look at the stop event
            // then, so that a saturated line is not read 4 KiB per
            // millisecond.  A real receiver never fills it between reads.
            const bool full = got == std::min(toRead, kReadBufferSize);
            if (full ? stopEvent.isSet() : stopEvent.wait(1)) {
                // Outside detection this leaves only the inner loop; the manual-reset stop event
                // is still set, so the outer loop sees it and returns true.
                if (!detectOnly) break;
                result = false;
                running = false;
                break;
            }
        }
    }
    // Every path out of the loop comes through here, so an opened receiver is closed exactly once;
    // the port itself stays the caller's.
    receiver.close();
    return result;
}

}  // namespace gps
