/*
 * Opens the serial port for NMEA text and judges what each read brings. open() sets the line
 * format, then restarts the silence clock and the fix handler's publication state. processData()
 * measures silence on an empty read; otherwise it lets a stale epoch out, feeds the chunk to the
 * parser and turns the parser's result into a verdict.
 */
#include "gps/receiver/NmeaReceiver.h"

#include "base/streams/ComPort.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Clock.h"
#include "base/text/String.h"

namespace gps {

std::unique_ptr<GpsReceiver> NmeaReceiver::create() { return std::make_unique<NmeaReceiver>(); }

NmeaReceiver::NmeaReceiver()
    : GpsReceiver(kSilenceTimeout, kDefaultBitRate), lastDataTick_(os::getTickCount()) {}

bool NmeaReceiver::open() {
    os::ComPort* const serial = port();
    if (serial == nullptr || !serial->setCommState(static_cast<std::uint32_t>(effectiveBitRate()), 8, 0, 0)) {
        setOpenFailed(true);
        return false;
    }
    if (!serial->setupQueues(kQueueSize, kQueueSize)) {
        logLine(os::String::format(u"NMEA-0183: SetQueue on %ls failed", serial->name()));
    }
    if (!serial->purge())
        logLine(os::String::format(u"NMEA-0183: ClearQueues on %ls failed", serial->name()));
    lastDataTick_ = os::getTickCount();
    sentenceHandler_.reset(this);
    return true;
}

std::int32_t NmeaReceiver::processData(const std::uint8_t* bytes, std::uint32_t count) {
    if (count == 0 || bytes == nullptr) {
        if (os::getTickCount() - lastDataTick_ <= silenceTimeout()) return kUndecided;
        logLine(os::String::format(u"Long silence detected (NMEA-0183, %ls).", portName()));
        return kProtocolAbsent;
    }
    lastDataTick_ = os::getTickCount();
    // Must come before the parser, so that an old epoch goes out before this chunk's sentences can
    // add to it.
    sentenceHandler_.publishIfStale(kStaleEpoch);
    os::CMemoryInputStream chunk(bytes, count);
    std::uint32_t damaged = 0;
    const std::int32_t fed = NmeaParser::feed(detectOnly() ? nullptr : &sentenceHandler_, chunk, pending_,
                                              /*lenient=*/true, &damaged);
    countDamagedData(damaged);
    if (fed == 2) return kMessageSeen;
    if (fed == 1) return kUndecided;
    // lastDataTick_ was set in this call and stands for now: garbage 4999 ms after a publication
    // is undecided, at 5000 ms absent.
    const bool recentlyPublished = sentenceHandler_.hasPublished() &&
                                   lastDataTick_ - sentenceHandler_.lastPublishTick() < silenceTimeout();
    return recentlyPublished ? kUndecided : kProtocolAbsent;
}

}  // namespace gps
