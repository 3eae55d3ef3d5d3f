/*
 * Asks a radio layer about cell, signal, registration and line, and keeps the latest answers for
 * getters that give -1, 0 or false when nothing is known. A getter goes through query, which
 * accepts a kept answer or sends a request and waits until onRadioResult has stored the reply and
 * set the event. onRadioNotification updates the same fields unasked. lock_ lets one request run
 * at a time; stateLock_ guards the fields and is free during the wait, so that the reply can be
 * stored.
 */
#include "device/radio/RadioInterface.h"

#include <algorithm>
#include <cstring>

#include "base/system/Clock.h"

namespace device {

namespace {

// Offsets in the cell-tower record.
constexpr std::uint32_t kCellParams = 4;
constexpr std::uint32_t kCellCountry = 8;
constexpr std::uint32_t kCellNetwork = 12;
constexpr std::uint32_t kCellArea = 16;
constexpr std::uint32_t kCellId = 20;
constexpr std::uint32_t kCellTimingAdvance = 60;
// Offsets in the signal record.
constexpr std::uint32_t kSignalParams = 4;
constexpr std::uint32_t kSignalStrength = 8;

// A location summary with both the area code and the cell.
constexpr std::uint32_t kLocationComplete = 12;
// Errors after which the radio is never asked that question again.
constexpr std::uint32_t kRadioErrorFailed = 0x80004005;
constexpr std::uint32_t kRadioErrorUnsupported = 0x81000705;

// index counts 32-bit words, not bytes. A word that does not fit in size reads as 0: index 2 needs
// at least 12 bytes. Copying allows data of any alignment.
std::uint32_t wordAt(const void* data, std::uint32_t size, std::uint32_t index) {
    std::uint32_t value = 0;
    if (size >= (index + 1) * 4) std::memcpy(&value, static_cast<const std::uint8_t*>(data) + index * 4, 4);
    return value;
}

void putWord(std::uint8_t* record, std::uint32_t offset, std::uint32_t value) {
    std::memcpy(record + offset, &value, 4);
}

// The listener kind that a successful query tells.
std::int32_t listenerKindOf(RadioQuery kind) {
    switch (kind) {
    case RadioQuery::CellTower:
        return RadioListener::kLocation;
    case RadioQuery::SignalQuality:
        return RadioListener::kSignalQuality;
    case RadioQuery::Registration:
        return RadioListener::kRegistration;
    case RadioQuery::LineStatus:
        break;
    }
    return RadioListener::kLineStatus;
}

struct ProcessRadio {
    std::mutex lock;
    // Declared before radio and so destroyed after it, because the radio's destructor may still
    // call the layer.
    NoRadioLayer layer;
    std::unique_ptr<RadioInterface> radio;
};

ProcessRadio& processRadio() {
    static ProcessRadio slot;
    return slot;
}

}  // namespace

RadioInterface::RadioInterface(RadioLayer& layer, std::uint32_t answerWaitMs)
    : layer_(layer), answerWaitMs_(answerWaitMs) {
    if (!layer_.load()) return;
    if (layer_.initialize(*this, kRadioNotificationClasses)) {
        opened_ = true;
    } else {
        // Undone here, because opened_ stays false and the destructor then leaves the layer alone.
        layer_.deinitialize();
    }
}

RadioInterface::~RadioInterface() {
    if (opened_) layer_.deinitialize();
}

RadioInterface& RadioInterface::instance() {
    ProcessRadio& slot = processRadio();
    std::lock_guard<std::mutex> hold(slot.lock);
    if (!slot.radio) slot.radio = std::make_unique<RadioInterface>(slot.layer);
    return *slot.radio;
}

void RadioInterface::destroy() {
    ProcessRadio& slot = processRadio();
    // Declared before the guard: locals are destroyed in reverse order, so the lock is free again
    // when the radio is destroyed.
    std::unique_ptr<RadioInterface> gone;
    std::lock_guard<std::mutex> hold(slot.lock);
    gone = std::move(slot.radio);
}

// offset counts bytes, unlike the index of wordAt. The caller holds stateLock_ and keeps offset +
// 4 within the record.
std::uint32_t RadioInterface::cellWord(std::uint32_t offset) const {
    std::uint32_t value = 0;
    std::memcpy(&value, cellTower_.data() + offset, 4);
    return value;
}

std::uint32_t RadioInterface::signalWord(std::uint32_t offset) const {
    std::uint32_t value = 0;
    std::memcpy(&value, signal_.data() + offset, 4);
    return value;
}

// The two records carry their own size in the first word, so a match means that a whole one was
// stored; the other two kinds count any value above 0. The caller holds stateLock_.
bool RadioInterface::hasAnswer(RadioQuery kind) const {
    switch (kind) {
    case RadioQuery::CellTower:
        return cellWord(0) == kCellTowerSize;
    case RadioQuery::SignalQuality:
        return signalWord(0) == kSignalSize;
    case RadioQuery::Registration:
        return registration_ > 0;
    case RadioQuery::LineStatus:
        break;
    }
    return lineStatus_ > 0;
}

bool RadioInterface::query(RadioQuery kind, bool cached) {
    const int index = static_cast<int>(kind);
    if (kind == RadioQuery::LineStatus) {
        std::lock_guard<std::recursive_mutex> state(stateLock_);
        // An expired ring goes back to 0, which hasAnswer takes as no answer, so the radio is
        // asked again.
        if (lineStatus_ == kLineRinging && os::getTickCount() - ringTime_ > kRingLifeMs) lineStatus_ = 0;
    }
    {
        std::lock_guard<std::recursive_mutex> state(stateLock_);
        // Tested before the kept answer, so a question that was switched off fails even when an
        // older answer is still stored.
        if (!enabled_[index]) return false;
        if (cached && hasAnswer(kind)) return true;
    }

    os::MutexLock hold(lock_);
    if (!layer_.offers(kind)) return false;
    std::int32_t id;
    {
        std::lock_guard<std::recursive_mutex> state(stateLock_);
        // Reset comes before the request, or a quick reply's signal would be wiped. stateLock_ is
        // held until the id is stored, so a reply on another thread cannot be compared with the
        // ids too early.
        answered_.reset();
        id = layer_.request(kind);
        commandIds_[index] = id;
    }
    if (id < 0) return false;
    // stateLock_ must be free here, since onRadioResult needs it to store the reply. A reply after
    // the time limit can still be stored for later questions.
    if (!answered_.wait(static_cast<std::int32_t>(answerWaitMs_))) return false;
    bool stored;
    {
        std::lock_guard<std::recursive_mutex> state(stateLock_);
        // The event is set after an error result too, so what is stored decides.
        stored = hasAnswer(kind);
    }
    if (stored) tell(listenerKindOf(kind));
    return stored;
}

void RadioInterface::tell(std::int32_t kind) {
    std::vector<RadioListener*> listeners;
    {
        std::lock_guard<std::recursive_mutex> state(stateLock_);
        // The calls run on a copy without stateLock_, so a listener may add or remove listeners
        // without upsetting the loop.
        listeners = listeners_;
    }
    for (RadioListener* listener : listeners) listener->onRadioChanged(kind);
}

std::int32_t RadioInterface::getMobileCountryCode() {
    if (!query(RadioQuery::CellTower, true)) return -1;
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    // Bits of the params word tell which fields are filled: 0x1 for the country, 0x2 for the
    // network and 0x2000 for the timing advance.
    return (cellWord(kCellParams) & 0x1) ? static_cast<std::int32_t>(cellWord(kCellCountry)) : -1;
}

std::int32_t RadioInterface::getMobileNetworkCode() {
    if (!query(RadioQuery::CellTower, true)) return -1;
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    return (cellWord(kCellParams) & 0x2) ? static_cast<std::int32_t>(cellWord(kCellNetwork)) : -1;
}

// A complete summary, from a notification or an earlier answer, is returned without asking.
// Otherwise the cell is queried afresh; the result of query is not needed, because locationParams_
// is 0 when there is nothing to return.
std::int32_t RadioInterface::locationValue(bool cellId) {
    {
        std::lock_guard<std::recursive_mutex> state(stateLock_);
        if (locationParams_ == kLocationComplete)
            return static_cast<std::int32_t>(cellId ? cellId_ : locationAreaCode_);
    }
    query(RadioQuery::CellTower, false);
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    if (locationParams_ == 0) return -1;
    return static_cast<std::int32_t>(cellId ? cellId_ : locationAreaCode_);
}

std::int32_t RadioInterface::getLocationAreaCode() { return locationValue(false); }

std::int32_t RadioInterface::getCellId() { return locationValue(true); }

std::int32_t RadioInterface::getSignalStrength() {
    if (!query(RadioQuery::SignalQuality, true)) return 0;
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    return (signalWord(kSignalParams) & 0x1) ? static_cast<std::int32_t>(signalWord(kSignalStrength)) : 0;
}

std::int32_t RadioInterface::getTimingAdvance() {
    if (!query(RadioQuery::CellTower, true)) return -1;
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    return (cellWord(kCellParams) & 0x2000) ? static_cast<std::int32_t>(cellWord(kCellTimingAdvance)) : -1;
}

bool RadioInterface::isRoaming() {
    if (!query(RadioQuery::Registration, true)) return false;
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    return registration_ == kRegistrationRoaming;
}

bool RadioInterface::isCallActive() {
    if (!query(RadioQuery::LineStatus, true)) return false;
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    return lineStatus_ == kLineRinging || lineStatus_ == kLineCallInProgress;
}

void RadioInterface::addListener(RadioListener* listener) {
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    // Removed first, so a listener added twice is called once, at its new place in the order.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    listeners_.push_back(listener);
}

void RadioInterface::removeListener(RadioListener* listener) {
    std::lock_guard<std::recursive_mutex> state(stateLock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void RadioInterface::onRadioResult(std::uint32_t code, std::int32_t commandId, const void* data,
                                   std::uint32_t size) {
    if (!data) return;
    {
        std::lock_guard<std::recursive_mutex> state(stateLock_);
        // Stands for a failure that switches nothing off: a code that is neither ok nor error, or
        // an error too short to hold its number.
        std::uint32_t status = 0xFFFFFFFFu;
        if (code == kRadioResultOk)
            status = 0;
        else if (code == kRadioResultError)
            status = size >= 4 ? wordAt(data, size, 0) : 0xFFFFFFFFu;
        const bool disables = status == kRadioErrorFailed || status == kRadioErrorUnsupported;

        if (commandId == commandIds_[static_cast<int>(RadioQuery::CellTower)]) {
            if (status == 0 && size == kCellTowerSize) {
                std::memcpy(cellTower_.data(), data, kCellTowerSize);
                const std::uint32_t params = cellWord(kCellParams);
                if (params & 0xC) {
                    locationParams_ = kLocationComplete;
                    locationAreaCode_ = cellWord(kCellArea);
                    cellId_ = cellWord(kCellId);
                } else {
                    locationParams_ = 0;
                }
            } else {
                // With no bit set the getters give -1 instead of fields from an earlier answer.
                putWord(cellTower_.data(), kCellParams, 0);
                locationParams_ = 0;
                if (disables) enabled_[static_cast<int>(RadioQuery::CellTower)] = false;
            }
        } else if (commandId == commandIds_[static_cast<int>(RadioQuery::SignalQuality)]) {
            if (status == 0 && size == kSignalSize) {
                std::memcpy(signal_.data(), data, kSignalSize);
            } else {
                putWord(signal_.data(), kSignalParams, 0);
                if (disables) enabled_[static_cast<int>(RadioQuery::SignalQuality)] = false;
            }
        } else if (commandId == commandIds_[static_cast<int>(RadioQuery::Registration)]) {
            if (disables) enabled_[static_cast<int>(RadioQuery::Registration)] = false;
            // 0 means no answer to hasAnswer, so after a failure or a result shorter than one word
            // the next question goes to the radio.
            registration_ = status == 0 ? static_cast<std::int32_t>(wordAt(data, size, 0)) : 0;
        } else if (commandId == commandIds_[static_cast<int>(RadioQuery::LineStatus)]) {
            if (disables) enabled_[static_cast<int>(RadioQuery::LineStatus)] = false;
            lineStatus_ = status == 0 ? static_cast<std::int32_t>(wordAt(data, size, 0)) : 0;
            if (lineStatus_ == kLineRinging) ringTime_ = os::getTickCount();
        }
    }
    // Set after the fields are stored, so the waiting query finds them when it wakes.
    answered_.set();
}

void RadioInterface::onRadioNotification(std::uint32_t code, const void* data, std::uint32_t size) {
    if (!data) return;
    std::int32_t kind = -1;
    {
        // Taken in the same order as in query; reversing it in one place could deadlock.
        os::MutexLock hold(lock_);
        std::lock_guard<std::recursive_mutex> state(stateLock_);
        switch (code) {
        case kRadioRegistrationChanged:
            registration_ = static_cast<std::int32_t>(wordAt(data, size, 0));
            kind = RadioListener::kRegistration;
            break;
        case kRadioSignalQuality:
            // A record of another size is ignored: kind stays -1 and no listener is told.
            if (size != kSignalSize) break;
            std::memcpy(signal_.data(), data, kSignalSize);
            kind = RadioListener::kSignalQuality;
            break;
        case kRadioLocationUpdate:
            if (size != 12) break;
            locationParams_ = wordAt(data, size, 0);
            locationAreaCode_ = wordAt(data, size, 1);
            cellId_ = wordAt(data, size, 2);
            kind = RadioListener::kLocation;
            break;
        case kRadioRing:
            lineStatus_ = kLineRinging;
            ringTime_ = os::getTickCount();
            kind = RadioListener::kLineStatus;
            break;
        case kRadioConnect:
            if (size != 16) break;
            // Only a voice call counts as a call in progress.
            if ((wordAt(data, size, 1) & 0x1) && wordAt(data, size, 2) == 1)
                lineStatus_ = kLineCallInProgress;
            // Also reached for other connections, which leave lineStatus_ as it was.
            kind = RadioListener::kLineStatus;
            break;
        case kRadioDisconnect:
            lineStatus_ = kLineReady;
            kind = RadioListener::kLineStatus;
            break;
        default:
            break;
        }
    }
    if (kind >= 0) {
        tell(kind);
        return;
    }
    // These codes leave kind at -1 above, so the line status is asked for anew. query takes lock_
    // itself, hence the call after the block has released it.
    if (code == kRadioCallStateChanged || code == kRadioCallListChanged) query(RadioQuery::LineStatus, false);
}

// Keeps the digits 0 to 9, and a plus sign only as the very first character: "+1 (23) 4-5" becomes
// "+12345", while a space before the plus loses it. An empty number stays empty.
os::String normalizePhoneNumber(const os::String& number) {
    static const char16_t kDigits[] = u"0123456789";
    os::String result;
    const char16_t* text = number.c_str();
    for (std::uint32_t i = 0; i < number.length(); ++i) {
        // The search covers 10 characters and so leaves out the terminating zero of kDigits.
        const char16_t c = text[i];
        if ((c == u'+' && i == 0) || std::char_traits<char16_t>::find(kDigits, 10, c)) result.appendChar(c);
    }
    return result;
}

}  // namespace device
