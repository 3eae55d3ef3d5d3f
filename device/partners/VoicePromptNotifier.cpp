/*
 * Turns the begin and end of a voice prompt into posted messages and a device value by walking one
 * ordered list of rules. The list is built once, in create: broadcasts first, then the windows
 * found by title, then the device. Message rules keep no state and post on each call, while the
 * device rule remembers whether its value got through. Rules refer back to the channel, or to the
 * notifier that owns them, and so depend on both staying in place.
 */
#include "device/partners/VoicePromptNotifier.h"

#include <utility>

#include "device/partners/PartnerChannel.h"

namespace device {

VoicePromptNotifier::Rule::Rule(PartnerChannel& channel, os::String windowName, std::uint32_t beginMessage,
                                std::int32_t beginWParam, std::int32_t beginLParam, std::uint32_t endMessage,
                                std::int32_t endWParam, std::int32_t endLParam)
    : channel_(channel),
      windowName_(std::move(windowName)),
      beginMessage_(beginMessage),
      beginWParam_(beginWParam),
      beginLParam_(beginLParam),
      endMessage_(endMessage),
      endWParam_(endWParam),
      endLParam_(endLParam) {}

void VoicePromptNotifier::Rule::begin() { post(beginMessage_, beginWParam_, beginLParam_); }

void VoicePromptNotifier::Rule::end() { post(endMessage_, endWParam_, endLParam_); }

// The title is looked up again for each post, so a partner that starts or closes between begin and
// end is treated as it is at that moment.
void VoicePromptNotifier::Rule::post(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
    const PartnerChannel::WindowId target =
        windowName_.isEmpty() ? PartnerChannel::kBroadcast : channel_.findWindow(windowName_);
    if (target == PartnerChannel::kNoWindow) return;
    // Nobody waits for the partner: one that is busy or gone costs nothing.
    channel_.postMessage(target, message, wParam, lParam);
}

// Delegates so that both numbers exist before the base is built. When one name serves both ends,
// as NAV_VOICE_GUIDANCE does, the two numbers are equal and only wParam tells the begin (1) from
// the end (0).
VoicePromptNotifier::RegisteredRule::RegisteredRule(PartnerChannel& channel, const char16_t* beginName,
                                                    std::int32_t beginWParam, std::int32_t beginLParam,
                                                    const char16_t* endName, std::int32_t endWParam,
                                                    std::int32_t endLParam)
    : RegisteredRule(channel, registerNames(channel, beginName, endName), beginWParam, beginLParam, endWParam,
                     endLParam) {}

VoicePromptNotifier::RegisteredRule::RegisteredRule(PartnerChannel& channel, Messages messages,
                                                    std::int32_t beginWParam, std::int32_t beginLParam,
                                                    std::int32_t endWParam, std::int32_t endLParam)
    : Rule(channel, os::String(), messages.begin, beginWParam, beginLParam, messages.end, endWParam,
           endLParam) {}

VoicePromptNotifier::RegisteredRule::Messages VoicePromptNotifier::RegisteredRule::registerNames(
    PartnerChannel& channel, const char16_t* beginName, const char16_t* endName) {
    // Two statements: the arguments of one call have no order.
    const std::uint32_t begin = channel.registerMessage(beginName);
    const std::uint32_t end = channel.registerMessage(endName);
    return {begin, end};
}

// A failed attempt leaves active_ false: the next begin tries again, and an end in between sends
// nothing.
void VoicePromptNotifier::DeviceRule::begin() {
    if (!active_) active_ = owner_.setPartnerDeviceState(1);
}

void VoicePromptNotifier::DeviceRule::end() {
    // The result is negated: a 0 that reached the device clears active_, one that failed leaves it
    // set.
    if (active_) active_ = !owner_.setPartnerDeviceState(0);
}

std::unique_ptr<VoicePromptNotifier> VoicePromptNotifier::create(PartnerChannel& channel) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<VoicePromptNotifier> notifier(new VoicePromptNotifier(channel));
    auto& rules = notifier->rules_;
    const auto registered = [&](const char16_t* beginName, std::int32_t beginWParam, const char16_t* endName,
                                std::int32_t endWParam) {
        rules.push_back(
            std::make_unique<RegisteredRule>(channel, beginName, beginWParam, 0, endName, endWParam, 0));
    };
    // One message number serves both ends, so the parameters must differ: 3033 keeps wParam 3 and
    // goes from lParam 1 to 0.
    const auto numbered = [&](const char16_t* window, std::uint32_t message, std::int32_t beginWParam,
                              std::int32_t beginLParam, std::int32_t endWParam, std::int32_t endLParam) {
        rules.push_back(std::make_unique<Rule>(channel, os::String(window), message, beginWParam, beginLParam,
                                               message, endWParam, endLParam));
    };
    registered(u"MMS_MSG_BROADCAST", 1001, u"MMS_MSG_BROADCAST", 1002);
    numbered(u"", 8590, 1, 0, 0, 0);
    registered(u"EMT_MP3_PAUSE", 0, u"EMT_MP3_PLAY", 0);
    registered(u"NAV_VOICE_GUIDANCE", 1, u"NAV_VOICE_GUIDANCE", 0);
    registered(u"DunmereOrvalis", 3, u"DunmereOrvalis", 4);
    registered(u"MSG_FROM_NAVI", 3, u"MSG_FROM_NAVI", 4);
    numbered(u"", 2125, 1, 0, 0, 0);
    // The partners' own window titles, spelling included.
    numbered(u"NavigRecive", 2026, 3, 0, 4, 0);
    numbered(u"Launcher application", 3033, 3, 1, 3, 0);
    numbered(u"MAGR", 1343, 10, 1, 10, 0);
    numbered(u"RadioCommWindow", 4125, 1, 0, 0, 0);
    // The rule keeps a reference to the notifier. That stays valid when the notifier is returned,
    // because only the pointer moves and the object remains where it is on the heap.
    rules.push_back(std::make_unique<DeviceRule>(*notifier));
    return notifier;
}

void VoicePromptNotifier::begin() {
    for (const auto& rule : rules_) rule->begin();
}

void VoicePromptNotifier::end() {
    for (const auto& rule : rules_) rule->end();
}

// None of the rules made in create overrides the empty default, so a new level posts nothing and
// leaves the device alone.
void VoicePromptNotifier::volumeChanged(std::uint32_t level) {
    for (const auto& rule : rules_) rule->volumeChanged(level);
}

bool VoicePromptNotifier::setPartnerDeviceState(std::uint32_t value) {
    return channel_.controlDevice(kPartnerDevice, kPartnerDeviceCode, value);
}

std::unique_ptr<os::VoicePromptNotifier> makeVoicePromptNotifier() {
    return VoicePromptNotifier::create(NoPartners::instance());
}

}  // namespace device
