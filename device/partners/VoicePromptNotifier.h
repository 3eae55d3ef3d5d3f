// Tells the programs that share the loudspeaker (music players, radios,
// launchers, hands-free modules, sound drivers) to lower or pause their
// sound before a voice prompt and to resume it afterwards.  Each rule knows
// one partner: the message it expects, the window it listens on (one by
// title, or every top-level window) and the values at the prompt's begin
// and end; one rule drives the partner audio device instead.
//
// begin and end run on the sound player thread, volumeChanged on the
// thread that changes the volume.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/WaveOut.h"
#include "base/text/String.h"

namespace device {

class PartnerChannel;

class VoicePromptNotifier final : public os::VoicePromptNotifier {
public:
    // The partner audio device and the control code its value goes with.
    static constexpr const char16_t* kPartnerDevice = u"OVC1:";
    static constexpr std::uint32_t kPartnerDeviceCode = 0x100005;

    class PartnerRule {
    public:
        virtual ~PartnerRule() = default;
        virtual void begin() = 0;
        virtual void end() = 0;
        // No partner acts on the volume.
        virtual void volumeChanged(std::uint32_t) {}
    };

    // A message posted to the window with the title windowName, or to
    // every top-level window when the name is empty.  A partner that is not
    // running is not found and gets nothing.
    class Rule : public PartnerRule {
    public:
        Rule(PartnerChannel& channel, os::String windowName, std::uint32_t beginMessage,
             std::int32_t beginWParam, std::int32_t beginLParam, std::uint32_t endMessage,
             std::int32_t endWParam, std::int32_t endLParam);
        void begin() override;
        void end() override;

    private:
        void post(std::uint32_t message, std::int32_t wParam, std::int32_t lParam);

        PartnerChannel& channel_;
        os::String windowName_;
        std::uint32_t beginMessage_;
        std::int32_t beginWParam_;
        std::int32_t beginLParam_;
        std::uint32_t endMessage_;
        std::int32_t endWParam_;
        std::int32_t endLParam_;
    };

    // A broadcast whose two messages are the numbers of two names,
    // registered when the rule is made.
    class RegisteredRule : public Rule {
    public:
        RegisteredRule(PartnerChannel& channel, const char16_t* beginName, std::int32_t beginWParam,
                       std::int32_t beginLParam, const char16_t* endName, std::int32_t endWParam,
                       std::int32_t endLParam);

    private:
        struct Messages {
            std::uint32_t begin;
            std::uint32_t end;
        };
        // The begin name first, then the end name.
        static Messages registerNames(PartnerChannel& channel, const char16_t* beginName,
                                      const char16_t* endName);
        RegisteredRule(PartnerChannel& channel, Messages messages, std::int32_t beginWParam,
                       std::int32_t beginLParam, std::int32_t endWParam, std::int32_t endLParam);
    };

    // The partner audio device: value 1 at the begin, 0 at the end.  Active
    // from a begin that reached the device until an end that reached it,
    // so two begins open the device once, and an end that fails is tried
    // again at the next end.
    class DeviceRule : public PartnerRule {
    public:
        explicit DeviceRule(VoicePromptNotifier& owner) : owner_(owner) {}
        void begin() override;
        void end() override;
        bool active() const { return active_; }

    private:
        VoicePromptNotifier& owner_;
        bool active_ = false;
    };

    // A notifier with the twelve partner rules over the channel, which must
    // outlive it.
    static std::unique_ptr<VoicePromptNotifier> create(PartnerChannel& channel);

    void begin();
    void end();
    void volumeChanged(std::uint32_t level) override;
    // Sends value to the partner audio device; false when it is not there.
    bool setPartnerDeviceState(std::uint32_t value);

    // The sound output's side.
    void promptBegins() override { begin(); }
    void promptEnds(os::SoundDevice&) override { end(); }

private:
    explicit VoicePromptNotifier(PartnerChannel& channel) : channel_(channel) {}

    PartnerChannel& channel_;
    std::vector<std::unique_ptr<PartnerRule>> rules_;
};

// The notifier over this desktop's partners (NoPartners), as the sound
// output's factory makes it.
std::unique_ptr<os::VoicePromptNotifier> makeVoicePromptNotifier();

}  // namespace device
