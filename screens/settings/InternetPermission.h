// When the program may open network connections: always, never, not over a
// cellular data (GPRS) connection, or over GPRS but not while roaming.  The
// last choice is offered only where the phone radio is there to tell.  The
// connection code reads the same setting before it connects.
//
// Application thread only.
#pragma once

#include "ui/layouts/BoxLayout.h"

namespace ui {
class OptionItem;
}  // namespace ui

namespace screens {

class InternetPermissionBlock final : public ui::VBox {
public:
    // The "InetPermission" values of the choices.
    static constexpr std::int32_t kAllow = 0;
    static constexpr std::int32_t kForbid = 1;
    static constexpr std::int32_t kAllowExceptGprs = 2;
    static constexpr std::int32_t kAllowGprsExceptRoaming = 3;

    // The roaming choice as the device's radio decides.
    explicit InternetPermissionBlock(ui::Widget* parent);
    InternetPermissionBlock(ui::Widget* parent, bool radioAvailable);

    ui::OptionItem* item() const { return item_; }

private:
    ui::OptionItem* item_ = nullptr;
};

}  // namespace screens
