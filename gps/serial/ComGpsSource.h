// The "COM ports" position source: finds a GPS receiver on the serial ports
// and keeps reading it.  Started by the hub, it runs one port thread for
// every COM port the settings allow; each tries the enabled receiver
// protocols in turn through the receiver loop, and the first port that
// yields valid data wins while the others give up.  The same source runs
// the autodetect search over the serial ports and writes and reads the
// serial receiver entries of the stored source list.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"

namespace app {
class GpsReceiverSettings;
}

namespace gps {

class ComPortScanner;
class ComNotificationThread;

// Makes every port thread leave its loop: set by stopping, cleared when
// port threads are started and by every batch of the search.  Process-wide,
// so a search must not run while the source is connected.
std::atomic<bool>& comStopRequested();

// A position source on serial ports.
class SerialPositionSource : public FixSource {
public:
    virtual bool isBluetoothOn() = 0;
};

class ComGpsSource final : public SerialPositionSource {
public:
    // The settings stay the caller's and must outlive the source, unless
    // keepAlive holds them.
    explicit ComGpsSource(app::GpsReceiverSettings& settings, std::shared_ptr<void> keepAlive = nullptr);
    ~ComGpsSource() override;

    // The one source, while it exists; the receivers report through it.
    static ComGpsSource* instance();

    bool search(os::ProgressBase* progress, GpsSourceConfig& result, std::int32_t& position,
                std::int32_t steps, GpsSourceConfigList& found, bool automatic) override;
    // The search itself: without a list it ends with the batch that found
    // a receiver; with one it runs through every batch and collects.
    bool searchPorts(os::ProgressBase* progress, GpsSourceConfig& result, std::int32_t& position,
                     GpsSourceConfigList* list);
    std::int32_t searchSteps() override { return 240; }
    bool attach() override;
    void detach() override;
    bool isSimulation() override { return false; }
    void start(GpsSourceHub* hub) override;
    void stop() override;
    os::String name() const override;
    // "%ls: COM%d%ls, protocol %ls bitrate %d bps, method '%ls'", and in the
    // display form, translated, with a line break before "bitrate".
    os::String describe(const GpsSourceConfig& config, bool displayForm) override;
    // Reads port, protocol name, bit rate and method back from either form;
    // kind and protocol key stay as they were.
    bool parseDetected(const os::String& text, GpsSourceConfig& config) override;
    bool isBluetoothOn() override { return false; }

    // The scanner of the connection, between attach and detach.
    ComPortScanner* scanner() const { return scanner_.get(); }

private:
    void switchBluetoothOn();
    void switchBluetoothOff();

    std::shared_ptr<void> keepAlive_;
    app::GpsReceiverSettings& settings_;
    bool bluetoothTurnedOn_ = false;
    std::unique_ptr<ComNotificationThread> notification_;
    std::unique_ptr<ComPortScanner> scanner_;
};

// The hub's entry for the source: holds the settings view and makes the
// source with it when the hub first asks.
class ComGpsSourceProvider final : public GpsSourceProvider {
public:
    explicit ComGpsSourceProvider(std::unique_ptr<app::GpsReceiverSettings> settings);
    ~ComGpsSourceProvider() override;

    FixSource* createSource() override;

private:
    std::shared_ptr<app::GpsReceiverSettings> settings_;
};

}  // namespace gps
