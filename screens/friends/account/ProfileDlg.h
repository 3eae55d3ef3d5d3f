// The "Profile" page: the user edits the own profile of the friends service
// (nick, sex, birth date, where the user lives and works, phone, ICQ and the
// names in web services).  It is filled from the own account manager, checks
// the input on "Ok" and hands the changed profile back to the manager, which
// sends the changes.  Opened by "Edit profile" on the own details screen.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "services/friends/service/UserProfile.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Widget.h"
#include "ui/dialogs/StdDlg.h"

namespace services {
class FriendsService;
}

namespace graphics {
class Canvas;
}

namespace ui {
class ChoiceButton;
class TextLabel;
class TitleBar;
}  // namespace ui

namespace screens {

// A push button showing a date; a tap runs the date picker titled with the
// button's title, and an accepted date replaces the button's and reports
// kChangedCommand.  A new button holds 1 January 2000 and shows no text.
class DateButton : public ui::ImageButton {
public:
    static constexpr std::int32_t kChangedCommand = 5;

    DateButton(ui::Widget* parent, const os::String& title);

    void onClick(ui::UIEvent& event) override;

    // Stores the date and shows it in the locale's short date form.
    void setDate(std::uint8_t day, std::uint8_t month, std::int32_t year);

    const os::String& title() const { return title_; }
    std::uint8_t day() const { return day_; }
    std::uint8_t month() const { return month_; }
    std::int32_t year() const { return year_; }
    std::int32_t style() const { return style_; }

private:
    os::String title_;
    std::uint8_t day_ = 1;
    std::uint8_t month_ = 1;
    std::int32_t year_ = 2000;
    std::int32_t style_ = 0;
};

// A row of the page whose control is not a text field: the caption box of
// the text rows on the left, the control taking the rest of the width.
class ProfileControlRow : public ui::Widget {
public:
    // The row takes the control as its child.
    ProfileControlRow(ui::Widget* parent, const os::String& caption, ui::Widget* control);

    void layout() override;
    void paint(graphics::Canvas& canvas) override;

    // As the text rows': w > 0 fixes the caption box's width, frame
    // included; w <= 0 fits it to the caption on one line.
    void setCaptionWidth(std::int32_t w);
    std::int32_t captionWidth() const { return captionWidth_; }
    ui::TextLabel* caption() const { return caption_; }
    ui::Widget* control() const { return control_; }

private:
    ui::TextLabel* caption_ = nullptr;
    ui::Widget* control_ = nullptr;
    ui::Rect captionRect_{0, 0, 0, 0};
    std::int32_t captionWidth_ = 0;
};

class ProfileDlg : public ui::OkCancelDlg {
public:
    static constexpr const char16_t* kName = u"ProfileDlg";
    // The values of the "Sex" choice.
    static constexpr std::int32_t kSexFemale = 0;
    static constexpr std::int32_t kSexMale = 1;
    static constexpr std::int32_t kSexUnknown = 2;
    static constexpr std::int32_t kMaxIcq = 999999999;

    // Copies the own profile; service outlives the page.
    explicit ProfileDlg(services::FriendsService& service);
    ~ProfileDlg() override;

    // Builds the page on the stack, runs it modally and destroys it; true
    // when the profile was saved.
    static bool run(services::FriendsService& service);

    // Gives every row one caption width for the screen's width.
    void show() override;
    // Checks the input; a fault is shown and the page stays, otherwise the
    // changed profile is saved and the page closes.
    void accept() override;

    // --- The rows ------------------------------------------------------------------
    // The text row of a profile field; null for the fields without one
    // (sex, birth date, avatar, e-mail).
    ui::TitleBar* textRow(std::uint32_t field) const;
    ui::ChoiceButton* sexChoice() const { return sex_; }
    DateButton* birthdate() const { return birthdate_; }
    // The 21 rows in display order.
    const std::vector<ui::Widget*>& rows() const { return rows_; }
    // The caption width every row has; its own caption's for a row.
    static std::int32_t captionWidthOf(ui::Widget* row);
    // The copy the page edits.
    const services::UserProfile& profile() const { return profile_; }

private:
    struct TextRow {
        std::uint32_t field;
        ui::TitleBar* bar;
    };

    void buildRows(ui::Widget* page);
    void fill();
    static void setCaptionWidthOf(ui::Widget* row, std::int32_t w);

    services::FriendsService& service_;
    services::UserProfile profile_;
    std::vector<TextRow> textRows_;
    std::vector<ui::Widget*> rows_;
    ui::ChoiceButton* sex_ = nullptr;
    DateButton* birthdate_ = nullptr;
};

}  // namespace screens
