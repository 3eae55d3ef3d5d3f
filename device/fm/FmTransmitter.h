// What the FM transmitter page needs of the device's transmitter: its range
// and step, and whether the application's FM module switches it by the sound
// going out (the normal rule) or keeps it on while FM output is enabled.
#pragma once

namespace app {
class FmExtension;
class FmTransmitterModule;
}  // namespace app

namespace device {

struct FmRange {
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
};

class FmTransmitter {
public:
    virtual ~FmTransmitter() = default;
    virtual FmRange range() = 0;
    // false: on whenever FM output is enabled; true: only while a prompt or
    // music plays as well.
    virtual void setFollowAudio(bool follow) = 0;
};

// The application's FM module and the platform window's transmitter behind
// it; both must outlive this.
class ModuleFmTransmitter final : public FmTransmitter {
public:
    ModuleFmTransmitter(app::FmTransmitterModule& module, app::FmExtension& extension)
        : module_(module), extension_(extension) {}
    FmRange range() override;
    void setFollowAudio(bool follow) override;

private:
    app::FmTransmitterModule& module_;
    app::FmExtension& extension_;
};

}  // namespace device
