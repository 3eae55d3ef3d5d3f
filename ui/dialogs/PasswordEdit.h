// The edit field of the text entry dialogs.  Masked, it shows one bullet per
// character, except that a character just typed at the end stays readable
// for a second, so that the user can see what the key gave.
#pragma once

#include <cstdint>

#include "base/system/Functor.h"
#include "ui/controls/TextFields.h"

namespace ui {

class PasswordEdit : public TextEdit, private os::Functor {
public:
    static constexpr std::uint32_t kRevealMs = 1000;

    PasswordEdit(Widget* parent, const os::String& text, std::int32_t sizeMode, std::int32_t sizeValue,
                 std::int32_t fontIndex);
    ~PasswordEdit() override;
    PasswordEdit(const PasswordEdit&) = delete;
    PasswordEdit& operator=(const PasswordEdit&) = delete;

    void setText(const os::String& text) override;
    void insertChar(char16_t c) override;
    void insertText(const os::String& text) override;
    void backspace() override;
    os::String displayText() const override;

    bool revealed() const { return reveal_ != 0; }
    // -1 while no reveal is timed.
    std::int32_t revealTimer() const { return revealTimer_; }

private:
    void setReveal(bool reveal);
    void invoke(std::int32_t timerId, std::intptr_t) override;

    std::uint8_t reveal_ = 0;
    std::int32_t revealTimer_ = -1;
};

}  // namespace ui
