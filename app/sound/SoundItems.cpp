/*
 * Defines the concrete sound requests and how each becomes a chain of sound files. Maneuvers and
 * warnings fill in a VoiceMessage and let the voice pack compose the chain, while events map a
 * value to a sound name and play that single file. Maneuvers merge into a queued maneuver;
 * warnings and most events replace a queued item of their own kind. A null chain means there is
 * nothing to play.
 */
#include "app/sound/SoundItems.h"

#include <new>

#include "app/sound/VoicePack.h"

namespace app {

namespace {

// Uses value as an index and gives null outside the list. The returned pointer outlives the list
// because the callers pass string literals.
const char16_t* pick(std::int32_t value, std::initializer_list<const char16_t*> names) {
    if (value < 0 || static_cast<std::size_t>(value) >= names.size()) return nullptr;
    return names.begin()[value];
}

os::String nameOrEmpty(const char16_t* name) { return name != nullptr ? os::String(name) : os::String(); }

}  // namespace

// --- Maneuvers -----------------------------------------------------------------

ManeuverSoundItem::ManeuverSoundItem(std::uint32_t kind, std::uint32_t type, std::int32_t exitNumber,
                                     bool toRamp, bool vignette, std::int32_t distance)
    : SoundItem(kManeuverSound, 0) {
    message.kind = kind;
    message.type = type;
    message.exitNumber = exitNumber;
    message.toRamp = toRamp ? 1 : 0;
    message.vignette = vignette ? 1 : 0;
    message.then = 0;
    message.warningType = 0;
    message.distance = distance;
    message.speed = -1;
}

// Each follow-up deletes its own follow-up in turn, so deleting the first maneuver frees the whole
// merged sequence.
ManeuverSoundItem::~ManeuverSoundItem() { delete followUp_; }

bool ManeuverSoundItem::absorb(SoundItem& queued) {
    // The kind has to be checked before the cast, which does no check of its own.
    if (queued.kind != kManeuverSound) return false;
    auto* last = static_cast<ManeuverSoundItem*>(&queued);
    while (last->followUp_ != nullptr) last = last->followUp_;
    // Adding B to A marks A as kThenBefore and B as kThenAfter. When C joins later, B changes to
    // kThenBefore and C becomes the one marked kThenAfter.
    last->message.then = VoiceMessage::kThenBefore;
    message.then = VoiceMessage::kThenAfter;
    // From here the queued item owns this one, so after a true result the caller must not delete
    // it.
    last->followUp_ = this;
    return true;
}

SoundFile* ManeuverSoundItem::makeChain() {
    VoicePackLock pack;
    if (!pack) return nullptr;
    return pack->composeManeuver(*this);
}

// --- Warnings ------------------------------------------------------------------

WarningSoundItem::WarningSoundItem(std::uint32_t warningType, std::int32_t distance, std::int32_t speed)
    : SoundItem(kWarningSound, 3) {
    message.kind = VoiceMessage::kWarning;
    message.type = VoiceMessage::kNormal;
    message.exitNumber = -1;
    message.toRamp = 0;
    message.vignette = 0;
    message.then = 0;
    message.warningType = warningType;
    message.distance = distance;
    message.speed = speed;
}

// Any queued warning gives way to the new one, whatever its type or distance.
bool WarningSoundItem::supersedes(const SoundItem& queued) const { return queued.kind == kWarningSound; }

SoundFile* WarningSoundItem::makeChain() {
    // Tested before the lock, so the plain signal yields a chain even without a voice pack. A
    // failed allocation gives null, the same as nothing to play.
    if (message.warningType == VoiceMessage::kPlainSignal)
        return new (std::nothrow) SoundFile(kWarningSound, u"warning_signal");
    VoicePackLock pack;
    if (!pack) return nullptr;
    return pack->composeWarning(*this);
}

std::int32_t WarningSoundItem::duration() const {
    VoicePackLock pack;
    // Unlike makeChain, this needs a pack even for the plain signal and gives 0 without one.
    if (!pack) return 0;
    if (message.warningType == VoiceMessage::kPlainSignal) return pack->soundDuration(u"warning_signal");
    return pack->warningDuration(*this);
}

// --- Named events --------------------------------------------------------------

SoundFile* EventSoundItem::makeChain() {
    const os::String name = soundName();
    // An empty name means the value has no sound.
    if (name.isEmpty()) return nullptr;
    return new (std::nothrow) SoundFile(kind, name);
}

bool EventSoundItem::supersedes(const SoundItem& queued) const { return queued.kind == kind; }

os::String GpsSoundItem::soundName() const {
    return nameOrEmpty(pick(value, {u"GPSMissing", u"GPSPoor", u"GPSConnected"}));
}

os::String ProximitySoundItem::soundName() const {
    // Only the low 16 bits count, padded to four digits: 0x2A gives "Proximity0x002A" and 0x12345
    // gives "Proximity0x2345".
    return os::String::format(u"Proximity0x%04X", static_cast<std::uint32_t>(value & 0xFFFF));
}

SoundFile* ProximitySoundItem::makeChain() {
    VoicePackLock pack;
    if (!pack) return nullptr;
    const os::String own = soundName();
    // Falls back to the general sound when the pack lacks the specific one. Passing the pack on
    // takes the duration from the same pack that was just asked.
    return new (std::nothrow)
        SoundFile(kind, pack->hasSound(own) ? own : os::String(u"Proximity"), nullptr, pack.get());
}

os::String RouteSoundItem::soundName() const {
    return nameOrEmpty(pick(value, {u"RouteOut", u"RouteCalculated", u"RouteViaPoint",
                                    u"RouteIncludesVignettes", u"RouteEnd"}));
}

std::int32_t RouteSoundItem::soundDuration(std::int32_t value) {
    // A temporary item reuses the name list above; value 5 is past its end and gives a duration of
    // 0.
    const os::String name = RouteSoundItem(value).soundName();
    if (name.isEmpty()) return 0;
    VoicePackLock pack;
    return pack ? pack->soundDuration(name) : 0;
}

os::String PowerSoundItem::soundName() const {
    return nameOrEmpty(pick(value, {u"ACPowerOff", u"BatteryDischarged"}));
}

// Tones leave queued items alone, even those of their own kind.
bool WarningToneItem::supersedes(const SoundItem&) const { return false; }

os::String WarningToneItem::soundName() const {
    switch (value) {
    case kSpeedLimit:
        return u"warning_spedlimit_sound";
    case kCameraSpeed:
        return u"warning_camspeed_sound";
    case kCamera:
        return u"warning_cam_sound";
    default:
        return u"warning_other_sound";
    }
}

os::String SmsSoundItem::soundName() const { return u"SMS"; }

os::String FriendsSoundItem::soundName() const { return value == 1 ? u"SMS" : u"Friends"; }

// Replaces any queued item, whatever its kind.
bool LifecycleSoundItem::supersedes(const SoundItem&) const { return true; }

os::String LifecycleSoundItem::soundName() const {
    return nameOrEmpty(pick(value, {u"onLaunch", u"onQuit"}));
}

SoundFile* BeepSoundItem::makeChain() { return name.isEmpty() ? nullptr : new SoundFile(kind, name); }

}  // namespace app
