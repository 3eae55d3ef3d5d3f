/*
 * Maps source kinds to names and back, and gives sources their default behaviour and their way of
 * reporting to the hub. start stores the hub and stop clears it; a report made in between goes to
 * the hub and, for status texts and notes, to its raw-data log, and one made without a hub does
 * nothing. The hub pointer is loaded once into a local before it is tested and used, so a stop on
 * another thread cannot turn it null in between. The source does not own the hub, which must
 * outlive the reports.
 */
#include "gps/source/FixSource.h"

#include "base/log/ComPortLog.h"
#include "base/text/Translate.h"
#include "gps/source/GpsSourceHub.h"

namespace gps {

namespace {

// The index is the kind number, so the order must follow the kSource constants. Being local, the
// table is built on first use and is ready even for callers that run during static initialisation.
const os::String* sourceKindTable() {
    static const os::String names[kSourceKindCount] = {
        os::String(),
        os::String(u"COM ports"),
        os::String(u"Operating system (GPS API)"),
        os::String(u"Demo track"),
        os::String(u"Simulation by keyboard"),
        os::String(u"Remote API"),
        os::String(u"Simulation by reading Android log"),
        os::String(u"Linux COM Ports"),
    };
    return names;
}

}  // namespace

const os::String& sourceKindName(std::int32_t kind) {
    // The number may come from the settings file: anything outside the
    // table is "no source" rather than a read past its end.
    if (kind < 0 || kind >= kSourceKindCount) kind = kSourceNone;
    return sourceKindTable()[kind];
}

// An empty text matches entry 0 and so gives the same result as an unknown name.
std::int32_t sourceKindOf(const os::String& name) {
    const os::String* names = sourceKindTable();
    for (std::int32_t kind = 0; kind < kSourceKindCount; ++kind)
        if (names[kind].equals(name)) return kind;
    return kSourceNone;
}

// An unknown name is kept in sourceName while kind becomes kSourceNone.
GpsSourceConfig::GpsSourceConfig(const os::String& name) : kind(sourceKindOf(name)), sourceName(name) {}

FixSource::FixSource() = default;

FixSource::~FixSource() = default;

bool FixSource::search(os::ProgressBase*, GpsSourceConfig&, std::int32_t&, std::int32_t, GpsSourceConfigList&,
                       bool) {
    return true;
}

std::int32_t FixSource::searchSteps() { return 0; }

bool FixSource::attach() { return true; }

void FixSource::detach() {}

bool FixSource::isAvailable() { return true; }

bool FixSource::isSimulation() { return true; }

void FixSource::start(GpsSourceHub* hub) { hub_.store(hub, std::memory_order_release); }

// The loss is reported while the hub is still stored; cleared first, all three reports would be
// dropped.
void FixSource::stop() {
    reportNoConnection();
    hub_.store(nullptr, std::memory_order_release);
}

bool FixSource::isEnabled() { return true; }

bool FixSource::canEnable() { return false; }

void FixSource::enable() {}

os::String FixSource::describe(const GpsSourceConfig&, bool translate) {
    const os::String own = name();
    return translate ? os::tr(own.c_str()) : own;
}

bool FixSource::parseDetected(const os::String&, GpsSourceConfig&) { return true; }

void FixSource::reportStatus(const os::String& text) {
    GpsSourceHub* const target = hub();
    if (target == nullptr) return;
    if (os::RawDataLog* const rawLog = target->rawDataLog())
        rawLog->write(os::String::format(u"STATUS: %ls", text), 0);
    target->setStatus(this, text);
}

void FixSource::reportSatellites(const app::SatelliteInfo* items, std::uint32_t count) {
    if (GpsSourceHub* const target = hub()) target->setSatellites(this, items, count);
}

// An empty fix is noted in the log but still pushed, which is how a lost position reaches the hub.
void FixSource::reportFix(const app::GpsFix& fix, std::int32_t fixClass) {
    GpsSourceHub* const target = hub();
    if (target == nullptr) return;
    if (fix.isEmpty()) log(os::String(u"No position info reported."));
    target->pushFix(this, fix, fixClass);
}

void FixSource::reportNoConnection() {
    reportFix(app::GpsFix::empty(), kCompleteFix);
    reportSatellites(nullptr, 0);
    reportStatus(os::String(u"No connection to GPS receiver."));
}

// False without a hub or a log, so callers can skip building a line nobody records.
bool FixSource::isLogging() {
    GpsSourceHub* const target = hub();
    os::RawDataLog* const rawLog = target != nullptr ? target->rawDataLog() : nullptr;
    return rawLog != nullptr && rawLog->isEnabled(os::String(), 0);
}

void FixSource::log(const os::String& text) {
    GpsSourceHub* const target = hub();
    if (target == nullptr) return;
    if (os::RawDataLog* const rawLog = target->rawDataLog()) rawLog->write(text, 0);
}

std::uint32_t FixSource::dataCounter() {
    os::MutexLock guard(mutex_);
    return dataCounter_;
}

void FixSource::resetDataCounter() {
    os::MutexLock guard(mutex_);
    dataCounter_ = 0;
}

// The sum is unsigned and wraps to 0 past 4294967295.
void FixSource::addToDataCounter(std::uint32_t amount) {
    os::MutexLock guard(mutex_);
    dataCounter_ += amount;
}

}  // namespace gps
