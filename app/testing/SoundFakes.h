// Stand-ins for the sound side in tests of its callers: a sound module that
// keeps what is queued, and a voice pack in which every sound lasts one
// fixed time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "app/sound/VoicePack.h"
#include "base/text/String.h"

namespace app::testing {

class RecordingSounds : public SoundModuleSeam {
public:
    struct Queued {
        std::unique_ptr<SoundItem> item;
        bool forced = false;
    };

    void enqueue(SoundItem* item, bool force) override {
        queued.push_back({std::unique_ptr<SoundItem>(item), force});
    }
    void playRouteOut(const void* requester) override { route(RouteSoundItem::kOut, requester); }
    void playRouteCalculated(const void* requester) override {
        route(RouteSoundItem::kCalculated, requester);
    }
    void playViaPoint(const void* requester) override { route(RouteSoundItem::kViaPoint, requester); }
    void playRouteIncludesVignettes() override {
        enqueue(new RouteSoundItem(RouteSoundItem::kIncludesVignettes), false);
    }
    void playRouteEnd(const void* requester) override { route(RouteSoundItem::kEnd, requester); }
    void stop(std::int32_t kind) override { stops.push_back(kind); }
    std::uint32_t remainingMs() override { return remaining; }
    void setRouteSoundOwner(const void* owner) override { this->owner = owner; }
    void clearRouteSoundOwner() override { owner = nullptr; }
    void toggleMute() override { ++muteToggles; }
    void keyClick() override { ++keyClicks; }

    // The event values of the queued route sounds, in order.
    std::vector<std::int32_t> routeValues() const {
        std::vector<std::int32_t> values;
        for (const Queued& q : queued)
            if (q.item->kind == kRouteSound)
                values.push_back(static_cast<const RouteSoundItem&>(*q.item).value);
        return values;
    }
    // The queued maneuver items, in order.
    std::vector<const ManeuverSoundItem*> maneuvers() const {
        std::vector<const ManeuverSoundItem*> items;
        for (const Queued& q : queued)
            if (q.item->kind == kManeuverSound)
                items.push_back(static_cast<const ManeuverSoundItem*>(q.item.get()));
        return items;
    }

    std::vector<Queued> queued;
    std::vector<std::int32_t> stops;
    std::uint32_t remaining = 0;
    const void* owner = nullptr;
    int muteToggles = 0;
    int keyClicks = 0;

private:
    void route(std::int32_t value, const void* requester) {
        if (owner != nullptr && requester != owner) return;
        enqueue(new RouteSoundItem(value), false);
    }
};

// Installed as the current pack for its lifetime.  Composes nothing: tests
// of the callers look at the items, not at what they would say.
class FixedVoicePack final : public VoicePack, public VoicePackSource {
public:
    explicit FixedVoicePack(std::int32_t milliseconds) : ms_(milliseconds) {
        previous_ = installVoicePackSource(this);
    }
    ~FixedVoicePack() override { installVoicePackSource(previous_); }

    SoundFile* composeManeuver(const ManeuverSoundItem&) const override { return nullptr; }
    SoundFile* composeWarning(const WarningSoundItem&) const override { return nullptr; }
    std::int32_t maneuverDuration(const ManeuverSoundItem&) const override { return ms_; }
    std::int32_t warningDuration(const WarningSoundItem&) const override { return ms_; }
    std::int32_t soundDuration(const os::String&) const override { return ms_; }
    bool hasSound(const os::String&) const override { return true; }
    os::InputStream* openSound(const os::String&) const override { return nullptr; }

    const VoicePack* lockRead() override { return this; }
    void unlockRead() override {}

private:
    std::int32_t ms_;
    VoicePackSource* previous_ = nullptr;
};

}  // namespace app::testing
