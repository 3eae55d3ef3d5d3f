// The balloons of a friend, a user road event and a dispatch vehicle, with
// their middle items.  The map object's balloon is in ObjectPanel.h.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "screens/mapscreen/balloons/BalloonParts.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"

namespace screens {

// --- Friend -----------------------------------------------------------------------------------------

// The friend's name on one line over the entry's caption on up to two.
class FriendPanelItem final : public PanelTextItem {
public:
    static constexpr std::int32_t kNameFont = 8;
    static constexpr std::int32_t kCaptionFont = 7;

    FriendPanelItem(const FriendEntry& entry, bool online);
    void setTexts(const FriendEntry& entry);
    const os::String& name() const;
    const os::String& caption() const;

private:
    ui::TextLabel* name_;
    ui::TextLabel* caption_;
};

class FriendPanel final : public OverlayPanel {
public:
    // The balloon's codes: the avatar shows the profile, the arrow the
    // friend's markers.
    static constexpr std::uint16_t kAvatarCode = 0;
    static constexpr std::uint16_t kArrowCode = 1;

    FriendPanel(const BalloonArea& area, const FriendEntry& entry, bool device);

    std::int32_t kind() const override { return kFriend; }
    std::uint16_t leftCode() const override { return kAvatarCode; }
    std::uint16_t rightCode() const override { return kArrowCode; }
    std::uint16_t middleCode() const override { return 0; }
    void onActivate() override;
    // The shadow under a tilted view, the parts, then the position's age.
    void draw(graphics::Canvas& canvas) override;

    // New texts and avatar; a changed online state rebuilds every part.
    virtual void update(const FriendEntry& entry);

    std::int32_t idA() const { return idA_; }
    std::int32_t idB() const { return idB_; }
    std::int32_t userId() const { return userId_; }
    const os::String& name() const { return name_; }
    bool isDevice() const { return device_ != 0; }
    bool online() const { return online_ != 0; }
    // The age class the last draw showed.
    std::int32_t drawnAgeClass() const { return drawnAgeClass_; }

private:
    void build(const FriendEntry& entry);

    std::int32_t idA_;
    std::int32_t idB_;
    std::int32_t userId_;
    os::String name_;
    std::uint8_t device_;
    std::uint8_t online_;
    std::int32_t drawnAgeClass_ = 0;
};

// --- Road event -------------------------------------------------------------------------------------

class RoadEventPanelItem final : public PanelTextItem {
public:
    static constexpr std::int32_t kFont = 21;
    explicit RoadEventPanelItem(const RoadEventSummary& event);
    // The type, its age and the blocked lanes (not for a message-only
    // event), then the comment's first line.
    static os::String textOf(const RoadEventSummary& event);
};

class RoadEventPanel final : public OverlayPanel {
public:
    static constexpr std::uint16_t kRejectCode = 0;
    static constexpr std::uint16_t kAcceptCode = 1;
    static constexpr std::uint16_t kTextCode = 2;

    RoadEventPanel(const BalloonArea& area, const RoadEventSummary& event);

    std::int32_t kind() const override { return kRoadEvent; }
    std::uint16_t leftCode() const override { return kRejectCode; }
    std::uint16_t rightCode() const override { return kAcceptCode; }
    std::uint16_t middleCode() const override { return kTextCode; }
    const RoadEventSummary& event() const { return event_; }

private:
    RoadEventSummary event_;
};

// --- Dispatch vehicle ---------------------------------------------------------------------------------

class VehiclePanelItem final : public PanelTextItem {
public:
    static constexpr std::int32_t kFont = 21;
    static constexpr std::int32_t kLines = 2;
    VehiclePanelItem(const DispatchVehicle& vehicle, const os::String& id);
};

class VehiclePanel final : public OverlayPanel {
public:
    VehiclePanel(const BalloonArea& area, const os::String& id);

    std::int32_t kind() const override { return kVehicle; }
    std::uint16_t leftCode() const override { return 0; }
    std::uint16_t rightCode() const override { return 0; }
    std::uint16_t middleCode() const override { return 0; }
    // Found again each time: the tip stands on the top of the vehicle's
    // picture; a vehicle that is gone hides the balloon.
    void reposition(const render::MapViewport& view) override;

    bool found() const { return found_ != 0; }
    const os::String& id() const { return id_; }
    const os::Point& vehicleOnScreen() const { return vehicleOnScreen_; }

private:
    os::String id_;
    os::Point vehicleOnScreen_{0, 0};
    std::uint8_t found_ = 0;
};

}  // namespace screens
