/*
 * Turns a start request into one reading thread per enabled port, shuts those threads down again,
 * and converts a receiver entry to and from one line of text. Starting clears the shared stop flag
 * and both events before any thread runs. Each thread then opens its port, builds a receiver for
 * one protocol after another and hands it to runReceiver(), whose answer ends the loop or moves it
 * on. A shared count of running threads tells which one ends last and may report that no port
 * opened.
 */
#include "gps/serial/ComGpsSource.h"

#include <algorithm>
#include <utility>

#include "app/modules/ComPorts.h"
#include "app/modules/GpsReceiverSettings.h"
#include "base/streams/ComPort.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "gps/receiver/GpsReceiver.h"
#include "gps/receiver/ReceiverProtocol.h"
#include "gps/serial/ComPortThreads.h"
#include "gps/serial/ReceiverLoop.h"
#include "platform/SerialPort.h"

namespace gps {

namespace {

// Points to the source constructed last. The destructor clears it only while it still holds that
// same source, so destroying an older source leaves a newer one registered.
std::atomic<ComGpsSource*> gComSource{nullptr};

// The radio switch of this system: the radio reads as off and switching it
// changes nothing.
class BluetoothPowerSwitch {
public:
    static BluetoothPowerSwitch& instance() {
        static BluetoothPowerSwitch powerSwitch;
        return powerSwitch;
    }
    bool isRadioOn() const { return false; }
    void switchOn() {}
    void switchOff() {}
};

void logIfRecording(FixSource* source, const os::String& text) {
    if (source != nullptr && source->isLogging()) source->log(text);
}

// Cuts the text to size - 1 characters and fills the rest with zeros, so the field is always
// terminated and keeps no tail of a longer earlier value. The size must be at least 1, or the
// unsigned size - 1 wraps around.
void copyField(char16_t* field, std::uint32_t size, const os::String& text) {
    const std::uint32_t n = std::min(text.length(), size - 1);
    std::copy_n(text.c_str(), n, field);
    std::fill(field + n, field + size, u'\0');
}

}  // namespace

std::atomic<bool>& comStopRequested() {
    static std::atomic<bool> requested{false};
    return requested;
}

// ---- Port threads ---------------------------------------------------------

ComPortThread::ComPortThread(PortAttempt& attempt, std::atomic<std::int32_t>& running, bool searching,
                             FixSource* source)
    : attempt_(attempt), running_(running), searching_(searching), source_(source) {}

// Stops here and not in a base destructor, because run() still uses the members of this class.
ComPortThread::~ComPortThread() { stop(); }

// The count goes up before the thread exists; otherwise a thread that fails at once could lower it
// first and upset the test for the last thread in run(). A start that fails takes its count back.
bool ComPortThread::start(float priority) {
    running_.fetch_add(1);
    if (os::Thread::start(priority)) return true;
    running_.fetch_sub(1);
    return false;
}

void ComPortThread::pause(std::uint32_t milliseconds) {
    // The shared stop event cuts the pause short; the loop then ends at its
    // next check.
    if (attempt_.stopEvent != nullptr) {
        attempt_.stopEvent->wait(static_cast<std::int32_t>(milliseconds));
    } else {
        os::sleep(milliseconds);
    }
}

// Outcome 1 means the port did not open, 0 that the loop ended normally, and 2 that an exception
// ended it. Catching it here lets the count below drop in that case too.
void ComPortThread::run() {
    std::int32_t outcome = 2;
    try {
        outcome = portLoop();
    } catch (const std::exception&) {
        outcome = 2;
    }
    // fetch_sub returns the value from before, so 1 means no other thread is left. Threads of a
    // search never send this message.
    if (running_.fetch_sub(1) == 1 && !searching_ && outcome == 1 && source_ != nullptr)
        source_->reportStatus(os::String(u"Unable to open any COM port."));
}

std::int32_t ComPortThread::portLoop() {
    std::size_t index = 0;
    const os::String name = os::String::format(u"COM%d:", attempt_.portNumber);
    while (!comStopRequested().load() && !isStopRequested() && !attempt_.protocols.empty()) {
        // Declared inside the loop, so each pass opens the port anew. The receiver is declared
        // after the port and therefore destroyed before it.
        std::unique_ptr<os::ComPort> port;
        try {
            port = openComPort(name, os::ComPort::kRead | os::ComPort::kWrite);
        } catch (const os::IOException&) {
            logIfRecording(source_,
                           os::String::format(u"COM%d: failed to open (error code %d).", attempt_.portNumber,
                                              static_cast<std::int32_t>(platform::lastSerialError())));
            openFailed_.store(true);
            return 1;
        }
        logIfRecording(source_, os::String::format(u"%ls opened.", port->name()));
        const ReceiverProtocol& protocol = *attempt_.protocols[index];
        std::unique_ptr<GpsReceiver> receiver = protocol.create();
        receiver->setSource(source_);
        receiver->setBitRate(attempt_.bitRate);
        pause(serialPauses().beforeAttempt);
        bool detected = false;
        const bool done =
            runReceiver(*receiver, protocol, *port, attempt_.portNumber, *attempt_.stopEvent,
                        *attempt_.foundEvent, attempt_.aggressive, attempt_.detectOnly, &detected);
        logIfRecording(source_, os::String::format(u"%ls closed.", port->name()));
        if (done) {
            // Only a search that detected a receiver fills in the result. The bit rate is the one
            // the receiver ended up with, not the one the attempt asked for.
            if (searching_ && detected && attempt_.result != nullptr) {
                GpsSourceConfig& result = *attempt_.result;
                result.kind = kSourceComPorts;
                result.port = attempt_.portNumber;
                result.aggressive = attempt_.aggressive ? 1 : 0;
                result.bitRate = receiver->effectiveBitRate();
                copyField(result.protocolKey, GpsSourceConfig::kProtocolKeySize, protocol.key);
                copyField(result.protocolName, GpsSourceConfig::kProtocolNameSize, protocol.displayName);
            }
            break;
        }
        if (source_ != nullptr) source_->reportFix(app::GpsFix::empty(), kCompleteFix);
        // A search tries each protocol once, while a connection starts over: with two protocols
        // the index goes 0, 1, 2 and from there back to 0.
        if (++index >= attempt_.protocols.size()) {
            if (searching_) break;
            // Released before the pause, receiver first, so the port is not held open between
            // rounds.
            receiver.reset();
            port.reset();
            pause(serialPauses().betweenRounds);
            index = 0;
        }
    }
    openFailed_.store(false);
    return 0;
}

ComNotificationThread::~ComNotificationThread() { stop(); }

void ComNotificationThread::run() {
    // No message queues or device notifications here: a port added later
    // is found when the source is started again.
    (void)scanner_;
}

// ---- Scanner --------------------------------------------------------------

ComPortScanner::ComPortScanner(app::GpsReceiverSettings& settings, FixSource& source)
    : settings_(settings), source_(source) {}

ComPortScanner::~ComPortScanner() { stopAll(); }

// The events and the flag are cleared first, because stopAll() leaves the flag and the stop event
// set and new threads would end at their first check.
void ComPortScanner::startPortThreads() {
    foundEvent_.reset();
    stopEvent_.reset();
    comStopRequested().store(false);
    protocols_.clear();
    os::Vector<const ReceiverProtocol*> all;
    ReceiverProtocols::all(all);
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        if (settings_.isProtocolEnabled(all[i]->key, all[i]->enabledByDefault != 0))
            protocols_.push_back(all[i]);
    }
    // Held while the threads start: a port that fails at once must not
    // count as the last one to fail while others are still to start, or
    // every such port would say that none opened.
    running_.fetch_add(1);
    for (std::int32_t port = 0; port < static_cast<std::int32_t>(kMaxPortThreads); ++port)
        startPortThread(port);
    // all_of is true for an empty list, hence the separate check that there are threads.
    const bool noneOpened = !threads_.empty() && std::all_of(threads_.begin(), threads_.end(),
                                                             [](const std::unique_ptr<ComPortThread>& t) {
                                                                 return t->openFailed();
                                                             });
    // Gives up the hold. If COM2 and COM5 fail during the loop, the count goes 1, 2, 1, 2, 1:
    // neither thread sees itself as the last, so the message comes from here. A thread still
    // running makes that decision in run() instead.
    if (running_.fetch_sub(1) == 1 && noneOpened)
        source_.reportStatus(os::String(u"Unable to open any COM port."));
}

// The port is checked before the protocols, so the message about protocols comes once for each
// enabled port and not for disabled ones.
void ComPortScanner::startPortThread(std::int32_t port) {
    if (threads_.size() >= kMaxPortThreads) return;
    if (!settings_.isComPortEnabled(port)) return;
    if (protocols_.empty()) {
        source_.reportStatus(os::String(u"All protocols are turned off."));
        return;
    }
    auto attempt = std::make_unique<PortAttempt>();
    attempt->aggressive = settings_.comPortsMethod();
    attempt->portNumber = port;
    attempt->protocols = protocols_;
    attempt->bitRate = settings_.comPortsBitRate();
    attempt->stopEvent = &stopEvent_;
    attempt->foundEvent = &foundEvent_;
    attempt->detectOnly = false;
    auto thread = std::make_unique<ComPortThread>(*attempt, running_, false, &source_);
    // The thread refers to the attempt, so the attempt is stored before the thread starts; the
    // unique_ptr keeps its address fixed when the vector grows.
    attempts_.push_back(std::move(attempt));
    threads_.push_back(std::move(thread));
    threads_.back()->start();
}

// The flag is set before the event, so a thread woken from its pause already finds it set. The
// threads go before the attempts they refer to.
void ComPortScanner::stopAll() {
    comStopRequested().store(true);
    stopEvent_.set();
    threads_.clear();
    attempts_.clear();
}

// ---- Source ---------------------------------------------------------------

ComGpsSource::ComGpsSource(app::GpsReceiverSettings& settings, std::shared_ptr<void> keepAlive)
    : keepAlive_(std::move(keepAlive)), settings_(settings) {
    gComSource.store(this);
}

ComGpsSource::~ComGpsSource() {
    notification_.reset();
    scanner_.reset();
    ComGpsSource* expected = this;
    gComSource.compare_exchange_strong(expected, nullptr);
}

ComGpsSource* ComGpsSource::instance() { return gComSource.load(); }

bool ComGpsSource::attach() {
    scanner_ = std::make_unique<ComPortScanner>(settings_, *this);
    return isAvailable();
}

void ComGpsSource::detach() { scanner_.reset(); }

// The base receives the hub first, since startPortThreads() can report a status before it returns.
void ComGpsSource::start(GpsSourceHub* hub) {
    FixSource::start(hub);
    switchBluetoothOn();
    if (!scanner_) scanner_ = std::make_unique<ComPortScanner>(settings_, *this);
    scanner_->startPortThreads();
    notification_ = std::make_unique<ComNotificationThread>(*scanner_);
    notification_->start();
}

void ComGpsSource::stop() {
    notification_.reset();
    if (scanner_) scanner_->stopAll();
    switchBluetoothOff();
    FixSource::stop();
}

os::String ComGpsSource::name() const { return sourceKindName(kSourceComPorts); }

// The flag remembers that this source switched the radio on, so switchBluetoothOff() leaves a
// radio alone that was on before.
void ComGpsSource::switchBluetoothOn() {
    if (!settings_.autoTurnOnBluetooth()) return;
    BluetoothPowerSwitch& radio = BluetoothPowerSwitch::instance();
    if (radio.isRadioOn()) return;
    bluetoothTurnedOn_ = true;
    radio.switchOn();
}

void ComGpsSource::switchBluetoothOff() {
    if (!bluetoothTurnedOn_ || !settings_.autoTurnOnBluetooth()) return;
    BluetoothPowerSwitch::instance().switchOff();
    bluetoothTurnedOn_ = false;
}

os::String ComGpsSource::describe(const GpsSourceConfig& config, bool displayForm) {
    os::String suffix;
    if (const std::shared_ptr<app::ComPorts> ports = app::ComPorts::installed()) {
        const os::String friendly = ports->friendlyName(config.port);
        if (friendly.length() >= 2) suffix = os::String::format(u"(%ls)", friendly);
    }
    // The search is bounded by the field size, so a name that fills the field without a terminator
    // is still read correctly.
    const char16_t* const nameEnd =
        std::find(config.protocolName, config.protocolName + GpsSourceConfig::kProtocolNameSize, u'\0');
    const os::String protocolName(config.protocolName,
                                  static_cast<std::uint32_t>(nameEnd - config.protocolName));
    const char16_t* const method = config.aggressive ? u"Aggressive" : u"Passive";
    if (!displayForm) {
        return os::String::format(u"%ls: COM%d%ls, protocol %ls bitrate %d bps, method '%ls'", name(),
                                  config.port, suffix, protocolName, config.bitRate, method);
    }
    const os::String format = os::tr(u"%ls: COM%d%ls, protocol %ls\nbitrate %d bps, method '%ls'");
    return os::String::format(format.c_str(), os::tr(name().c_str()), config.port, suffix, protocolName,
                              config.bitRate, os::tr(method));
}

// Each marker is searched for from the previous one onwards, so the parts must come in this order.
// The config is written only after the last check, so a text that fails leaves it untouched.
bool ComGpsSource::parseDetected(const os::String& text, GpsSourceConfig& config) {
    const int com = text.findString(os::String(u": COM"));
    if (com < 0) return false;
    std::int32_t port = 0;
    // The 5 skips ": COM". The scan stops at the first character that is no digit, so
    // "1(/dev/ttyUSB0), ..." gives 1, while "x" gives no number and fails.
    if (text.substr(static_cast<std::uint32_t>(com) + 5).scan(u"%d", &port) != 1) return false;
    const int protocol = text.findString(os::String(u"protocol "), static_cast<std::uint32_t>(com));
    if (protocol < 0) return false;
    const auto nameStart = static_cast<std::uint32_t>(protocol) + 9;
    const int bitrate = text.findString(os::String(u"bitrate "), nameStart);
    if (bitrate < 0) return false;
    // The blank or line break before "bitrate" is not part of the name.
    const std::uint32_t nameLength = static_cast<std::uint32_t>(bitrate) - nameStart;
    // For "NMEA-0183 bitrate " the distance is 10 and the name has 9 characters. An empty name
    // leaves a distance of 1; the test for 0 keeps the unsigned subtraction from wrapping when
    // nothing stands between the two markers.
    const os::String protocolName = text.substr(nameStart, nameLength > 0 ? nameLength - 1 : 0);
    const auto rateStart = static_cast<std::uint32_t>(bitrate) + 8;
    const int bps = text.findString(os::String(u" bps"), rateStart);
    if (bps < 0) return false;
    std::int32_t bitRate = 0;
    if (text.substr(rateStart, static_cast<std::uint32_t>(bps) - rateStart).scan(u"%d", &bitRate) != 1)
        return false;
    const int method = text.findString(os::String(u"method '"), static_cast<std::uint32_t>(bps));
    if (method < 0) return false;
    const auto methodChar = static_cast<std::uint32_t>(method) + 8;
    config.port = port;
    copyField(config.protocolName, GpsSourceConfig::kProtocolNameSize, protocolName);
    config.bitRate = bitRate;
    // Only the first letter counts: 'A' is aggressive, and any other letter or the end of the text
    // is passive.
    config.aggressive = methodChar < text.length() && *text.charAt(methodChar) == u'A' ? 1 : 0;
    return true;
}

// ---- Provider -------------------------------------------------------------

ComGpsSourceProvider::ComGpsSourceProvider(std::unique_ptr<app::GpsReceiverSettings> settings)
    : settings_(std::move(settings)) {}

ComGpsSourceProvider::~ComGpsSourceProvider() = default;

// The base destroys the source after this class's members are gone, so the
// source shares the settings: its port threads read them until it stops.
FixSource* ComGpsSourceProvider::createSource() { return new ComGpsSource(*settings_, settings_); }

}  // namespace gps
