/*
 * Passes a receiver's fixes, damage counts and log lines on to its source, and drops them while no
 * source is set. The satellite table is given the same source.
 */
#include "gps/receiver/GpsReceiver.h"

#include "base/streams/ComPort.h"
#include "base/text/String.h"
#include "gps/source/FixSource.h"

namespace gps {

GpsReceiver::GpsReceiver(std::uint32_t silenceTimeout, std::int32_t defaultBitRate)
    : silenceTimeout_(silenceTimeout), defaultBitRate_(defaultBitRate) {}

GpsReceiver::~GpsReceiver() = default;

void GpsReceiver::close() {}

void GpsReceiver::setSource(FixSource* source) {
    source_ = source;
    satellites_.setSource(source);
}

void GpsReceiver::reportFix(const app::GpsFix& fix, std::int32_t fixClass) {
    if (source_ != nullptr) source_->reportFix(fix, fixClass);
}

void GpsReceiver::countDamagedData(std::uint32_t count) {
    if (count != 0 && !detectOnly_ && source_ != nullptr) source_->addToDataCounter(count);
}

void GpsReceiver::logLine(const os::String& text) {
    if (source_ != nullptr && source_->isLogging()) source_->log(text);
}

const os::String& GpsReceiver::portName() const {
    // The method returns a reference, so the empty name must be an object that outlives the call.
    static const os::String none;
    return port_ != nullptr ? port_->name() : none;
}

}  // namespace gps
