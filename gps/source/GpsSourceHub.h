// The hub between the position sources' threads and the application thread.
// Sources push fixes, status texts and satellites under the hub lock; the hub
// posts one application message and, when it arrives, hands everything
// queued to the listeners of each source.  It also keeps the list of known
// sources, switches them on and off together, finds and picks sources and
// runs the search of all of them for the autodetect dialog.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "base/collections/PtrArray.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceConfig.h"

namespace os {
class ApplicationBaseSeam;
class ProgressBase;
class RawDataLog;
}  // namespace os

namespace gps {

// An entry of the hub's source list: makes its source the first time the
// hub needs it and keeps it until the provider is destroyed.
class GpsSourceProvider {
public:
    GpsSourceProvider() = default;
    virtual ~GpsSourceProvider();
    GpsSourceProvider(const GpsSourceProvider&) = delete;
    GpsSourceProvider& operator=(const GpsSourceProvider&) = delete;

    virtual FixSource* createSource() = 0;

    // The source, created on first use; null when it cannot be made.
    FixSource* source();
    // The source when it was made already.
    FixSource* createdSource() const { return source_; }

private:
    FixSource* source_ = nullptr;
};

class GpsSourceHub final : public app::GpsSourceHub, private os::Functor {
public:
    // Sources listed by findSource, autoSource and the attach calls.
    static constexpr std::uint32_t kMaxListedSources = 10;

    // Posts its delivery messages to the application.  The provider list
    // starts empty: the sources that exist are added by whoever can make
    // them.
    explicit GpsSourceHub(os::ApplicationBaseSeam& application);
    ~GpsSourceHub() override;
    GpsSourceHub(const GpsSourceHub&) = delete;
    GpsSourceHub& operator=(const GpsSourceHub&) = delete;

    // Takes the provider.  When a provider of the same class is listed
    // already, the new one is destroyed and false returned.
    bool addProvider(GpsSourceProvider* provider);
    std::uint32_t providerCount() const { return providers_.count(); }

    // Application thread.  mask selects the fix classes the listener gets:
    // every bit of it must be set in a fix's class (kCompleteFixes complete
    // fixes only, kEarlyReports both, 0 everything).
    void addListener(app::GpsSourceListener* listener, const os::String& sourceName, std::int32_t mask,
                     bool sendCurrent) override;
    void removeListener(app::GpsSourceListener* listener) override;

    // Application thread: starts the sources of all listener entries, the
    // empty source name standing for defaultSource; does nothing while
    // connected.
    void connect(FixSource* defaultSource);
    // Application thread: stops them and delivers what they reported
    // while stopping.
    void disconnect();
    bool isConnected() const { return connected_; }
    FixSource* defaultSource() const { return defaultSource_; }
    // Application thread.  The receiver the application's fixes come from:
    // the default source while connected; null otherwise.
    FixSource* activeReceiver() const { return connected_ ? defaultSource_ : nullptr; }
    // The damaged data (checksum failures) the active receiver counted,
    // read under its lock; 0 without one.  The reset does nothing without
    // one.
    std::uint32_t dataErrorCount() const;
    void resetDataErrorCount();

    // Any thread: what a source reports.  Reports of a source no listener
    // entry uses are dropped.
    void pushFix(FixSource* source, const app::GpsFix& fix, std::int32_t fixClass);
    void setStatus(FixSource* source, const os::String& text);
    void setSatellites(FixSource* source, const app::SatelliteInfo* items, std::uint32_t count);

    // Application thread: hands everything queued to the listeners.
    void deliver();

    // The first listed source whose name is the text exactly; null when
    // none is.
    FixSource* findSource(const os::String& name);
    // Stores up to count sources (created on first use) and sets count to
    // the number stored; true when every source fitted.
    bool listSources(FixSource** sources, std::uint32_t& count);
    // The OS GPS API source, else the serial-port receivers, else the first
    // other real receiver; null when none is listed.
    FixSource* autoSource();

    // When the GPS controller starts: attaches every source and registers
    // the delivery message.
    void attachSources();
    // When it stops: unregisters the message, detaches every source and
    // destroys the providers with their sources.
    void detachSources();
    std::int32_t messageId() const { return messageId_; }

    // The search of the autodetect dialog over all sources in provider
    // order.  result gets the first source found, found (when given) every
    // setting found.  True when a real receiver was found; false also when
    // the search was cancelled.
    bool searchAll(os::ProgressBase* progress, GpsSourceConfig& result, GpsSourceConfigList* found,
                   bool automatic);

    // The raw-data log the sources write to; the GPS controller owns it.
    void setRawDataLog(os::RawDataLog* log) { rawDataLog_.store(log, std::memory_order_release); }
    os::RawDataLog* rawDataLog() const { return rawDataLog_.load(std::memory_order_acquire); }

private:
    struct QueuedFix;
    struct ListenerEntry;

    void invoke(std::int32_t messageId, std::intptr_t flag) override;
    // Under the lock.
    ListenerEntry* entryOf(const FixSource* source) const;
    std::int32_t entryIndexOf(const app::GpsSourceListener* listener) const;
    FixSource* resolve(const os::String& sourceName);
    void postDelivery();
    void deliverEntry(ListenerEntry& entry);
    // Held while listeners are called: a listener may register, remove
    // itself or disconnect meanwhile, so entries left without listeners are
    // destroyed only when the outermost scope ends.
    class ListenerCalls;

    os::ApplicationBaseSeam& application_;
    os::PtrArray<GpsSourceProvider> providers_{true};
    bool connected_ = false;
    FixSource* defaultSource_ = nullptr;
    std::int32_t messageId_ = 0;
    bool posted_ = false;
    // Written on the application thread, read by the sources' threads.
    std::atomic<os::RawDataLog*> rawDataLog_{nullptr};
    os::PtrArray<ListenerEntry> entries_{true};
    // Open ListenerCalls scopes.
    std::uint32_t listenerCalls_ = 0;
    mutable os::Mutex lock_;
};

}  // namespace gps
