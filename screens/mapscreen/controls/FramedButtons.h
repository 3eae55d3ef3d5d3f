// The buttons that act on the map itself: the menu button, the zoom
// buttons, the 2D/3D switch and the road-events button, drawn as nine-part
// frames stretched over their cell, with a third, disabled picture while
// their action is not possible; and the two context buttons beside the
// cursor card ("Cursor" and "Save WP"/"Remove WP").
//
// The zoom buttons act on the press, not on the release, and again on each
// repeat while the finger stays down.  The toggles also exist in an external
// form for an external control surface, made instead of the ordinary one
// while the external-controls registry is enabled: such a form takes no
// touch, draws nothing and publishes its commands to the registry.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "base/text/Translate.h"
#include "screens/mapscreen/controls/OnMapButton.h"

namespace render {
class MapViewport;
}

namespace screens {

class MapWindow;

// The registry of an external control surface.  Nothing in this program
// drives one: it is off, and the names it is handed go nowhere.
class ExternalControls {
public:
    static bool enabled() { return enabled_; }
    static void setEnabled(bool enabled) { enabled_ = enabled; }
    // The button offers the command, and whether it can be run now.
    static void registerName(const char16_t* name);
    static void publish(const char16_t* name, bool available);

private:
    static inline bool enabled_ = false;
};

// The map's framed buttons' skin fonts.
namespace FramedFont {
inline constexpr std::int32_t kContextButtons = 22;
inline constexpr std::int32_t kDialogButton = 23;
inline constexpr std::int32_t kMainMenuButton = 35;
}  // namespace FramedFont

class FramedButton : public OnMapButton {
public:
    FramedButton(ui::Widget* parent, const graphics::ImageSpec& normal, const graphics::ImageSpec& pressed,
                 const graphics::ImageSpec& disabled, os::TrText caption, std::int32_t command,
                 std::int32_t captionFont);

    // Fill-both buttons are laid out by the framework; otherwise the size
    // is the picture's, keeping the sides the cell hands over.
    void layout() override;
    bool changed() override;
    void paint(graphics::Canvas& canvas) override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    ui::Size imageSize() override;
    std::int32_t cursorCommand() const override { return command_ > 0 ? command_ : -1; }

    // The translated caption; empty for none.
    virtual os::String caption() const;
    virtual void drawCaption(graphics::Canvas& canvas, const graphics::ImageSpec& image,
                             const os::String& text);

    const os::String& drawnCaption() const { return drawnCaption_; }

protected:
    // The image is an icon, not a frame that takes the caption: the caption
    // then stands on a line below it, and the button is that much higher.
    bool captionBelowIcon() const;

    graphics::ImageSpec disabledImage_;
    std::int32_t command_;
    std::int32_t captionFont_;
    os::TrText caption_;
    os::String drawnCaption_;
};

// Opens the main menu (the map window's cursor command 23).
class MenuButton final : public FramedButton {
public:
    static constexpr std::int32_t kCommand = 23;
    explicit MenuButton(ui::Widget* parent);
};

class EventsButton : public FramedButton {
public:
    static constexpr const char16_t* kQueueFullText = u"Event queue is full. Please connect to the Internet.";

    explicit EventsButton(ui::Widget* parent);

    std::int32_t buttonId() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    // Shows the road event at the cursor (or its fallback point) to vote
    // on, or offers a new one to report, through the installed road events.
    void onTap() override;
    // The cursor card shows an object: the button offers the vote.
    void setCardObject(bool shown) override { setVoteMode(shown ? 1 : 0); }

    virtual void setVoteMode(std::uint8_t mode) { voteMode_ = mode; }
    std::uint8_t voteMode() const { return voteMode_; }

protected:
    std::uint8_t voteMode_ = 0;
};

// Shows the mode a tap switches to: 2D while the map is tilted, 3D while it
// is seen from above, and the disabled 3D picture where the scale level
// allows no tilt change.
class Switch3DButton : public FramedButton {
public:
    Switch3DButton(ui::Widget* parent, MapWindow& window, render::MapViewport& view);

    std::int32_t buttonId() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    bool filterEvent(ui::UIEvent&) override { return false; }
    void onTap() override;

protected:
    bool canTilt() const;

    MapWindow& window_;
    render::MapViewport* view_;
};

// Zooms on the press and on each repeat while held, never on the release;
// posts its application message (63 in, 64 out) when the layer runs it.
class ZoomButton : public FramedButton {
public:
    static constexpr std::int32_t kZoomInMessage = 63;
    static constexpr std::int32_t kZoomOutMessage = 64;

    ZoomButton(ui::Widget* parent, render::MapViewport& view, bool zoomIn);

    std::int32_t buttonId() const override;
    graphics::ImageSpec normalImage() const override;
    graphics::ImageSpec pressedImage() const override;
    bool filterEvent(ui::UIEvent&) override { return false; }
    // A tap does nothing: the press zoomed already.
    void onClick(ui::UIEvent& event) override;
    void onPress(ui::UIEvent& event) override;
    // A repeat while held zooms again.
    void onHold(ui::UIEvent& event) override { onPress(event); }
    void onTap() override;

    bool zoomIn() const { return zoomIn_ != 0; }

protected:
    bool canZoom() const;

    render::MapViewport* view_;
    std::uint8_t zoomIn_;
};

class ZoomInButton : public ZoomButton {
public:
    ZoomInButton(ui::Widget* parent, render::MapViewport& view) : ZoomButton(parent, view, true) {}
};

class ZoomOutButton : public ZoomButton {
public:
    ZoomOutButton(ui::Widget* parent, render::MapViewport& view) : ZoomButton(parent, view, false) {}
};

// The command names each toggle offers an external control surface.
std::span<const char16_t* const> externalNames(const Switch3DButton* button);
std::span<const char16_t* const> externalNames(const ZoomInButton* button);
std::span<const char16_t* const> externalNames(const ZoomOutButton* button);
std::span<const char16_t* const> externalNames(const EventsButton* button);

// What an external control surface calls on a button.
class ExternalControl {
public:
    virtual ~ExternalControl() = default;
    // Runs the button's action, then publishes.
    virtual void activate() = 0;
    virtual void refresh() = 0;
};

// The external form of a toggle: no touch, no drawing; every state change
// is published to the registry.
template <class Button>
class ExternalButton final : public Button, public ExternalControl {
public:
    template <class... Args>
    explicit ExternalButton(Args&&... args) : Button(std::forward<Args>(args)...) {
        for (const char16_t* name : externalNames(this)) ExternalControls::registerName(name);
    }

    bool filterEvent(ui::UIEvent&) override { return true; }
    void paint(graphics::Canvas&) override {}
    bool setHidden(bool hidden) override {
        const bool changed = Button::setHidden(hidden);
        publish();
        return changed;
    }
    void setDisabled(bool disabled) override {
        Button::setDisabled(disabled);
        publish();
    }
    void activate() override {
        this->onTap();
        publish();
    }
    void refresh() override { publish(); }

    // The button's command names with whether each can be run now.
    virtual void publish() {
        const bool available = !this->isHidden() && !this->isDisabled();
        for (const char16_t* name : externalNames(this)) ExternalControls::publish(name, available);
    }
};

// The external events button publishes again when its vote mode changes.
class ExternalEventsButtonBase : public EventsButton {
public:
    using EventsButton::EventsButton;
    void setVoteMode(std::uint8_t mode) override;
};

using ExternalSwitch3DButton = ExternalButton<Switch3DButton>;
using ExternalZoomInButton = ExternalButton<ZoomInButton>;
using ExternalZoomOutButton = ExternalButton<ZoomOutButton>;
using ExternalEventsButton = ExternalButton<ExternalEventsButtonBase>;

// The external form while the registry is enabled, else the ordinary one.
std::unique_ptr<FramedButton> createSwitch3DButton(ui::Widget* parent, MapWindow& window,
                                                   render::MapViewport& view);
std::unique_ptr<FramedButton> createZoomInButton(ui::Widget* parent, render::MapViewport& view);
std::unique_ptr<FramedButton> createZoomOutButton(ui::Widget* parent, render::MapViewport& view);
std::unique_ptr<FramedButton> createEventsButton(ui::Widget* parent);

// A framed button with an icon and a caption side by side, centred
// together; its tap runs the map window's cursor command it stands for.
class ContextButton : public OnMapButton {
public:
    ContextButton(ui::Widget* parent, const graphics::ImageSpec& icon, os::TrText caption,
                  std::int32_t command);

    bool changed() override;
    void paint(graphics::Canvas& canvas) override;
    std::int32_t cursorCommand() const override { return command_; }

    virtual os::String caption() const;
    virtual graphics::ImageSpec icon() const { return icon_; }

    const graphics::ImageSpec& drawnIcon() const { return drawnIcon_; }
    const os::String& drawnCaption() const { return drawnCaption_; }
    // Where the last paint put the icon and the caption.
    const ui::Rect& drawnIconRect() const { return drawnIconRect_; }
    const ui::Rect& drawnCaptionRect() const { return drawnCaptionRect_; }

protected:
    std::int32_t command_;
    std::int32_t captionFont_ = FramedFont::kContextButtons;
    graphics::ImageSpec icon_;
    graphics::ImageSpec drawnIcon_;
    os::TrText caption_;
    os::String drawnCaption_;
    ui::Rect drawnIconRect_;
    ui::Rect drawnCaptionRect_;
};

// A context button with two icon and caption pairs; the state byte picks
// the first (1) or the second (0).
class ToggleContextButton final : public ContextButton {
public:
    ToggleContextButton(ui::Widget* parent, const graphics::ImageSpec& firstIcon, os::TrText firstCaption,
                        const graphics::ImageSpec& secondIcon, os::TrText secondCaption,
                        std::int32_t command);

    os::String caption() const override;
    graphics::ImageSpec icon() const override { return showFirst_ != 0 ? icon_ : secondIcon_; }
    void setStateByte(std::uint8_t state) override { showFirst_ = state; }
    std::uint8_t stateByte() const override { return showFirst_; }

private:
    std::uint8_t showFirst_ = 1;
    graphics::ImageSpec secondIcon_;
    os::TrText secondCaption_;
};

}  // namespace screens
