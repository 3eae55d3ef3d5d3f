#include "services/transport/TalkConnection.h"

#include <algorithm>

#include "base/datetime/DateTime.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "net/http/PermissionResult.h"
#include "services/transport/TalkExceptions.h"
#include "settings/Settings.h"

namespace services {

namespace {

// The hello is written into a buffer of this capacity first.
constexpr std::uint32_t kHelloCapacity = 552;
constexpr std::uint32_t kBodyCapacity = 1024;

void writeWhole(os::OutputStream& output, const std::vector<std::uint8_t>& first,
                const std::vector<std::uint8_t>& second) {
    // One buffer, so that a frame goes out in as few records as it can; the
    // write-all loop takes what a record leaves.
    std::vector<std::uint8_t> frame;
    frame.reserve(first.size() + second.size());
    frame.insert(frame.end(), first.begin(), first.end());
    frame.insert(frame.end(), second.begin(), second.end());
    os::OutputStream::writeAll(output, frame.data(), static_cast<std::uint32_t>(frame.size()));
}

std::vector<std::uint8_t> copyOf(const os::Vector<std::uint8_t>& bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

// --- The clock ---------------------------------------------------------------------------

std::uint32_t TalkClock::now() { return os::DateTime(true).toUnixTime(); }

bool TalkClock::wait(os::Event& event, std::uint32_t milliseconds) {
    return event.wait(static_cast<std::int32_t>(milliseconds));
}

TalkClock& TalkClock::system() {
    static TalkClock clock;
    return clock;
}

// --- Life ----------------------------------------------------------------------------------

TalkConnection::TalkConnection(net::NetConnection& connection, std::uint32_t sessionId, TalkClock* clock,
                               app::TrafficCounters* counters)
    : permissionListener_(*this),
      connection_(connection),
      input_(connection, counters),
      output_(connection, counters),
      clock_(clock != nullptr ? clock : &TalkClock::system()),
      sessionId_(sessionId) {
    permissionSetting_ = &settings::Settings::instance().InetPermission;
    os::SettingsRegistry::instance().addListener(&permissionListener_, *permissionSetting_);
}

TalkConnection::~TalkConnection() {
    os::SettingsRegistry::instance().removeListener(&permissionListener_, *permissionSetting_);
    TalkConnection::stop();
    sendQueue_.clear();
    resend_.clear();
}

void TalkConnection::PermissionListener::settingsChanged(const os::List<os::Setting*>&) {
    std::int32_t code = 0;
    // The loop sees the new status at its next look; nobody is told here.
    owner_.networkStatus_ = owner_.connection_.checkPermission(&code) ? kStatusAllowed : kStatusForbidden;
}

void TalkConnection::wake() { wake_.set(); }

std::uint32_t TalkConnection::sessionId() {
    os::MutexLock lock(sessionLock_);
    return sessionId_;
}

void TalkConnection::setSessionId(std::uint32_t id) {
    os::MutexLock lock(sessionLock_);
    sessionId_ = id;
}

bool TalkConnection::isCurrentSession(std::uint32_t id) {
    const std::uint32_t current = sessionId();
    return current != 0 && current == id;
}

bool TalkConnection::mayRun() {
    os::MutexLock lock(listenerLock_);
    return enabled_.load() && !listeners_.empty();
}

void TalkConnection::startThread() {
    // Outside the listener lock: a start first waits for a run that is
    // ending, and that run may be telling the listeners something.
    os::MutexLock lock(runLock_);
    if (!mayRun()) return;
    if (isRunActive() && !isStopRequested()) return;
    start();
}

void TalkConnection::addStatusListener(TalkStatusListener* listener) {
    if (listener == nullptr) return;
    bool first = false;
    {
        os::MutexLock lock(listenerLock_);
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
        first = listeners_.empty();
        listeners_.push_back(listener);
    }
    if (first && enabled_.load()) startThread();
}

void TalkConnection::removeStatusListener(TalkStatusListener* listener) {
    os::MutexLock lock(listenerLock_);
    auto at = std::find(listeners_.begin(), listeners_.end(), listener);
    if (at == listeners_.end()) return;
    listeners_.erase(at);
    if (listeners_.empty()) {
        cancel_.set();
        stopEvent().set();
    }
}

void TalkConnection::stop() {
    cancel_.set();
    os::Thread::stop();
}

std::vector<TalkStatusListener*> TalkConnection::listeners() {
    os::MutexLock lock(listenerLock_);
    return listeners_;
}

void TalkConnection::enable() {
    enabled_ = true;
    startThread();
}

void TalkConnection::disable() {
    {
        os::MutexLock lock(runLock_);
        enabled_ = false;
    }
    stop();
}

void TalkConnection::setServiceHandler(TalkPacketHandler* handler, std::uint32_t service) {
    if (service >= kTalkServiceCount) return;
    os::MutexLock lock(serviceLock_);
    handlers_[service] = handler;
}

void TalkConnection::setServiceListener(TalkPacketSource* source, std::uint32_t service) {
    if (service >= kTalkServiceCount) return;
    os::MutexLock lock(serviceLock_);
    sources_[service] = source;
}

std::int32_t TalkConnection::status(os::String& text) {
    {
        os::MutexLock lock(textLock_);
        text = permissionText_;
    }
    return networkStatus_.load();
}

os::String TalkConnection::connectionErrorText() {
    {
        os::MutexLock lock(textLock_);
        if (!permissionText_.isEmpty()) return permissionText_;
    }
    return connection_.errorText();
}

void TalkConnection::setPermissionText(const os::String& text) {
    os::MutexLock lock(textLock_);
    permissionText_ = text;
}

void TalkConnection::stopGracefully() {
    goodbyeRequested_ = true;
    stopEvent().set();
    clock_->wait(goodbyeDone_, kGoodbyeWaitMs);
}

// --- Notices --------------------------------------------------------------------------------

void TalkConnection::tellListeners(const std::function<void(TalkStatusListener&)>& tell) {
    os::MutexLock lock(listenerLock_);
    const std::vector<TalkStatusListener*> snapshot = listeners_;
    for (TalkStatusListener* listener : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) tell(*listener);
    }
}

void TalkConnection::notifyStatus(bool allowed, const os::String& text) {
    tellListeners([&](TalkStatusListener& listener) { listener.onStatus(allowed, text); });
}

void TalkConnection::notifySessionStarted() {
    tellListeners([](TalkStatusListener& listener) { listener.onSessionStarted(); });
}

void TalkConnection::notifySessionReset() {
    tellListeners([](TalkStatusListener& listener) { listener.onSessionReset(); });
}

// --- The loop --------------------------------------------------------------------------------

void TalkConnection::run() {
    // A stop that came meanwhile has set the stop event too.
    cancel_.reset();
    goodbyeDone_.reset();
    goodbyeAllowed_ = true;
    networkStatus_ = kStatusUnknown;
    lastStatus_ = kStatusUnknown;
    lastText_ = os::String();
    while (!isStopRequested()) {
        try {
            connectLoop();
            if (isStopRequested()) break;
            exchange();
        } catch (const TalkBrokenException&) {
            // A new hello follows, on the same connection when it is still open.
        } catch (const PacketProcessingException&) {
            connection_.close();
            return;
        } catch (const os::IOException&) {
            connection_.close();
            if (isStopRequested()) goodbyeAllowed_ = false;
        } catch (const os::Exception&) {
            connection_.close();
            return;
        }
    }
    finish();
}

void TalkConnection::connectLoop() {
    while (!isStopRequested()) {
        std::int32_t code = 0;
        const bool connected = connection_.open(&cancel_, &code);
        const bool refused = !connected && code >= 1 && code <= 3;
        const std::int32_t status = refused ? kStatusForbidden : kStatusAllowed;
        networkStatus_ = status;
        const os::String text = refused ? net::connectionPermissionText(code) : os::String();
        setPermissionText(text);
        if (status != lastStatus_ || text != lastText_) {
            notifyStatus(status == kStatusAllowed, text);
            lastStatus_ = status;
            lastText_ = text;
        }
        if (connected) return;
        clock_->wait(stopEvent(), kConnectRetryMs);
    }
}

void TalkConnection::exchange() {
    established_ = false;
    sendHello();
    while (!isStopRequested() && networkStatus_.load() == kStatusAllowed && !established_) {
        if (connection_.waitReadable(kHandshakePollMs)) readPacket();
    }
    while (!isStopRequested() && networkStatus_.load() == kStatusAllowed) {
        wake_.reset();
        sendPending();
        flush(true);
        while (!isStopRequested() && networkStatus_.load() == kStatusAllowed && !wake_.isSet()) {
            if (connection_.waitReadable(kExchangePollMs)) readPacket();
        }
    }
    if (networkStatus_.load() != kStatusAllowed) connection_.close();
}

void TalkConnection::finish() {
    try {
        if (goodbyeAllowed_ && networkStatus_.load() == kStatusAllowed) {
            if (goodbyeRequested_.load()) {
                sendFinal();
                goodbyeDone_.set();
            } else {
                sendPending();
            }
            flush(false);
        }
    } catch (const os::IOException&) {
        // The connection is going anyway.
    } catch (...) {
        goodbyeRequested_ = false;
        connection_.close();
        throw;
    }
    goodbyeRequested_ = false;
    connection_.close();
}

void TalkConnection::sendHello() {
    os::CBufferOutputStream body(kHelloCapacity);
    os::DataWriter writer(body);
    writer.writeU32(0);
    const std::uint8_t marker = 12;
    writer.writeBytes(&marker, 1);
    writeClientIdentity(body);
    writeClientVersion(writer);
    writeClientKind(writer);
    const std::uint32_t session = sessionId();
    resumeMode_ = session == 0 ? 0 : (sequenceReceived_ ? 2 : 1);
    writer.writeBytes(&resumeMode_, 1);
    if (resumeMode_ >= 1) writer.writeU32(session);
    if (resumeMode_ == 2) writer.writeU16(static_cast<std::uint16_t>(lastReceived_));
    const std::vector<std::uint8_t> bytes = copyOf(body.bytes());
    writeWhole(output_, talkHeaderBytes(0, 0, 2, static_cast<std::uint32_t>(bytes.size()), false, 0), bytes);
    output_.flush();
}

// --- Reading -----------------------------------------------------------------------------------

void TalkConnection::readHeader(os::InputStream& input, TalkHeader& header) {
    try {
        readTalkHeader(input, header);
    } catch (const TalkBrokenException&) {
        connection_.close();
        throw;
    }
}

void TalkConnection::readPacket() {
    TalkHeader header;
    readHeader(input_, header);
    const std::vector<std::uint8_t> body = readTalkBody(input_, header.length);
    TalkPacketStream packet(body.data(), static_cast<std::uint32_t>(body.size()));
    try {
        processPacket(packet, header);
    } catch (const PacketParsingException&) {
        // Only this packet is lost.
    }
    if (header.hasSequence) {
        sequenceReceived_ = true;
        lastReceived_ = header.sequence;
    }
}

void TalkConnection::processPacket(TalkPacketStream& packet, const TalkHeader& header) {
    if (header.service == 0) {
        if (header.version != 1) return;
        try {
            if (header.type == 1) {
                TalkControl control;
                readControl(packet, control);
                handleControl(control);
            } else if (header.type == 2) {
                setSessionId(0);
                resetSession();
                throw TalkBrokenException();
            }
        } catch (const PacketParsingException&) {
            throw;
        } catch (const TalkBrokenException&) {
            throw;
        } catch (const os::Exception& failure) {
            throw PacketProcessingException(failure.messageText());
        }
        return;
    }
    if (!established_) return;
    os::MutexLock lock(serviceLock_);
    if (header.service >= kTalkServiceCount || handlers_[header.service] == nullptr) return;
    try {
        handlers_[header.service]->handlePacket(packet, header.version, header.type, header.length);
    } catch (const PacketParsingException&) {
        throw;
    } catch (const os::Exception& failure) {
        throw PacketProcessingException(failure.messageText());
    }
}

void TalkConnection::readControl(TalkPacketStream& packet, TalkControl& control) {
    readTalkControl(packet, control);
}

void TalkConnection::handleControl(const TalkControl& control) {
    if (control.kind == 2) {
        // Newest first: each one the server missed goes in front of the
        // queue, so that they leave in the order they were first sent.
        auto at = resend_.begin();
        for (; at != resend_.end(); ++at) {
            if ((*at)->sequence == control.sequence) break;
            sendQueue_.push_front(*at);
        }
        if (at == resend_.end()) {
            resetSession();
            throw TalkBrokenException();
        }
        const std::shared_ptr<TalkPacket> received = *at;
        resend_.clear();
        resend_.push_back(received);
    } else {
        resetSession();
    }
    established_ = true;
    setSessionId(control.sessionId);
    if (control.kind == 0) notifySessionStarted();
}

void TalkConnection::resetSession() {
    lastReceived_ = 0;
    sequenceReceived_ = false;
    sendQueue_.clear();
    resend_.clear();
    notifySessionReset();
}

// --- Writing -----------------------------------------------------------------------------------

bool TalkConnection::sendPending() {
    bool queued = false;
    os::MutexLock lock(serviceLock_);
    for (std::uint32_t service = 1; service < kTalkServiceCount; ++service) {
        TalkPacketSource* source = sources_[service];
        if (source == nullptr || !source->hasPackets()) continue;
        source->lock();
        try {
            for (;;) {
                try {
                    if (!queuePacket(*source, service, false)) break;
                    queued = true;
                } catch (const PacketEncodeException&) {
                    // That packet is lost; the source has the next one.
                }
            }
        } catch (...) {
            source->unlock();
            throw;
        }
        source->unlock();
    }
    return queued;
}

void TalkConnection::sendFinal() {
    os::MutexLock lock(serviceLock_);
    for (std::uint32_t service = 1; service < kTalkServiceCount; ++service) {
        TalkPacketSource* source = sources_[service];
        if (source == nullptr) continue;
        source->lock();
        try {
            queuePacket(*source, service, true);
        } catch (...) {
            source->unlock();
            throw;
        }
        source->unlock();
    }
}

bool TalkConnection::queuePacket(TalkPacketSource& source, std::uint32_t service, bool final) {
    os::CBufferOutputStream body(kBodyCapacity);
    std::uint8_t version = 0;
    std::uint8_t type = 0;
    const bool written =
        final ? source.finalPacket(body, version, type) : source.nextPacket(body, version, type);
    if (!written) return false;
    auto packet = std::make_shared<TalkPacket>();
    packet->sequence = static_cast<std::int16_t>(nextSequence_);
    ++nextSequence_;
    packet->created = clock_->now();
    packet->body = copyOf(body.bytes());
    packet->header = talkHeaderBytes(static_cast<std::uint8_t>(service), type, version,
                                     static_cast<std::uint32_t>(packet->body.size()), true, packet->sequence);
    sendQueue_.push_back(std::move(packet));
    return true;
}

void TalkConnection::flush(bool stopAware) {
    bool wrote = false;
    while (!sendQueue_.empty()) {
        if (stopAware && isStopRequested()) break;
        const std::shared_ptr<TalkPacket> packet = sendQueue_.front();
        writeWhole(output_, packet->header, packet->body);
        wrote = true;
        resend_.push_front(packet);
        sendQueue_.pop_front();
    }
    if (wrote) output_.flush();
    const auto now = static_cast<std::int64_t>(clock_->now());
    std::uint32_t bytes = 0;
    for (auto at = resend_.begin(); at != resend_.end(); ++at) {
        bytes += (*at)->size();
        if (now - static_cast<std::int64_t>((*at)->created) > kResendAgeSeconds || bytes > kResendBytes) {
            resend_.erase(at, resend_.end());
            break;
        }
    }
}

std::uint32_t TalkConnection::resendBytes() const {
    std::uint32_t bytes = 0;
    for (const auto& packet : resend_) bytes += packet->size();
    return bytes;
}

}  // namespace services
