// The profile page over the program's own account manager: what it shows of
// the stored profile, what "Ok" refuses, and the profile changes it sends.
#include "screens/friends/account/ProfileDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/testing/ScopedInterfaceLanguage.h"
#include "base/text/Encoding.h"
#include "graphics/raster/core/Painter.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/CalendarControl.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageListItems.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TitleBar.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/MessageBoxDlg.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

namespace t = services::testing;
using services::ProfileChange;
using services::ProfileValue;

constexpr std::uint64_t kOwnDevice = 0x0000000100000002ull;
constexpr std::int32_t kOwnUser = 10;
constexpr std::uint32_t kCity = 2;
constexpr std::uint32_t kEmail = 4;
// The sex, ICQ and birth date values are not held as text: sex travels as a byte, the other two as
// 32-bit integers. changes() tells them apart by these constants, so another field with a non-text
// value needs a branch there too.
constexpr std::uint32_t kIcq = services::kNumberField;
constexpr std::uint32_t kSex = services::kYesNoField;
constexpr std::uint32_t kBirth = services::kTimeField;
// 1980-03-01 00:00:00 UTC and 1961-07-15 00:00:00 UTC.
constexpr std::int32_t kMarch1980 = 320716800;
// Dates before 1970 come out negative, so this one checks that the sign survives saving and
// reading: 3092 days before 1 January 1970, times 86400, gives -267148800. The date above lies
// 3712 days after it.
constexpr std::int32_t kJuly1961 = -267148800;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Each of the three builders fills one slot of the value and leaves the others at an empty text, a
// zero byte or -1. The builder has to match the field's kind: yesNo for kSex, number for kIcq and
// kBirth, text for the rest.
ProfileChange text(std::int32_t field, const char16_t* value) {
    return ProfileChange{field, ProfileValue{value, 0, -1}, 1};
}
ProfileChange number(std::int32_t field, std::int32_t value) {
    return ProfileChange{field, ProfileValue{os::String(), 0, value}, 1};
}
ProfileChange yesNo(std::int32_t field, std::uint8_t value) {
    return ProfileChange{field, ProfileValue{os::String(), value, -1}, 1};
}

// Stands in for the message box. The hook is a plain function pointer and can't carry a fixture,
// so the shown texts gather in a static list that outlives a single test and has to be emptied by
// hand.
struct Boxes {
    static inline std::vector<std::string> seen;
    static bool tell(const os::String&, const os::String& shown) {
        seen.push_back(utf8(shown));
        return true;
    }
};

class ProfileDlgTest : public testing::FriendsScreensFixture {
protected:
    // The list is emptied before the hook is set, so a test starts without the messages of the one
    // before it. The destructor takes the hook out again, which keeps later tests from writing
    // into this list.
    ProfileDlgTest() {
        Boxes::seen.clear();
        ui::setUnseenMessages(&Boxes::tell);
    }
    ~ProfileDlgTest() override { ui::setUnseenMessages(nullptr); }

    // The own user with the given profile fields, the nick "Me" first.
    void ownProfile(std::vector<ProfileChange> fields) {
        // The record replaces the whole own profile, so a loop can call this on each pass and
        // start without the fields saved by the pass before. The nick is there from the start
        // because the page refuses to save without one.
        services::UserRecord record;
        record.id = kOwnUser;
        record.hasProfile = 1;
        record.profile = {text(0, u"Me")};
        record.profile.insert(record.profile.end(), fields.begin(), fields.end());
        service_->ownAccount()->setOwnUser(record, kOwnDevice, u"this phone");
        pump();
        // Throws away the requests queued so far, so that the next changes() reports just what the
        // page under test sends.
        sent();
    }
    // Reads the manager's profile, not the copy a page is editing, so it shows what a save really
    // left behind.
    services::UserProfile stored() {
        services::UserProfile profile;
        service_->ownAccount()->getProfile(profile);
        return profile;
    }
    // The profile changes sent, "field=value" or "field cleared".
    std::vector<std::string> changes() {
        // Taking the requests with sent() also uses them up: a second call lists only what was
        // sent in between. Entries keep the order in which they were sent, and requests of other
        // kinds are passed over.
        std::vector<std::string> out;
        for (const t::FriendsRequest& request : sent()) {
            const auto* body = std::get_if<t::ProfileChangesRequest>(&request.body);
            if (body == nullptr) continue;
            for (const auto& entry : body->entries) {
                std::string line = std::to_string(entry.field);
                if (entry.cleared)
                    line += " cleared";
                else if (entry.field == kSex)
                    line += "=" + std::to_string(entry.byteValue);
                else if (entry.field == kIcq || entry.field == kBirth)
                    line += "=" + std::to_string(static_cast<std::int32_t>(entry.intValue));
                else
                    line += "=" + entry.text;
                out.push_back(line);
            }
        }
        return out;
    }
    // The field must have a text row. textRow() returns null for sex, birth date, avatar and
    // e-mail, and neither this helper nor type() checks for it.
    static os::String fieldText(ProfileDlg& dialog, std::uint32_t field) {
        return dialog.textRow(field)->field()->text();
    }
    static void type(ProfileDlg& dialog, std::uint32_t field, const char16_t* value) {
        dialog.textRow(field)->field()->setText(os::String(value));
    }
};

TEST_F(ProfileDlgTest, ThePageShowsTheStoredProfile) {
    // The ICQ number is negative to show that the sign reaches the row's text. The e-mail is
    // stored although no row shows it.
    ownProfile({text(kCity, u"Lyon"), number(kIcq, -5), yesNo(kSex, 0), number(kBirth, kMarch1980),
                text(kEmail, u"me@mail.test"), text(22, u"live-me")});
    ProfileDlg dialog(*service_);
    EXPECT_EQ(utf8(dialog.sourceCaption()), "Profile");
    ASSERT_EQ(dialog.rows().size(), 21u);
    EXPECT_EQ(utf8(fieldText(dialog, 0)), "Me");
    EXPECT_EQ(utf8(fieldText(dialog, kCity)), "Lyon");
    EXPECT_EQ(utf8(fieldText(dialog, kIcq)), "-5");
    EXPECT_EQ(utf8(fieldText(dialog, 22)), "live-me");
    EXPECT_TRUE(fieldText(dialog, 1).isEmpty());
    EXPECT_EQ(dialog.textRow(kEmail), nullptr) << "the e-mail has no row";
    EXPECT_EQ(dialog.sexChoice()->currentValue(), ProfileDlg::kSexFemale);
    EXPECT_EQ(dialog.birthdate()->day(), 1);
    EXPECT_EQ(dialog.birthdate()->month(), 3);
    EXPECT_EQ(dialog.birthdate()->year(), 1980);
    EXPECT_FALSE(dialog.birthdate()->text().isEmpty());

    // The rows in display order: the captions of the table.
    std::vector<std::string> captions;
    // Sex and Birthdate sit in ProfileControlRow and the other captions in TitleBar. A row of
    // neither type would add no caption, and the comparison below would then fail on the shorter
    // list.
    for (ui::Widget* row : dialog.rows()) {
        if (auto* bar = dynamic_cast<ui::TitleBar*>(row))
            captions.push_back(utf8(bar->caption()->text()));
        else if (auto* other = dynamic_cast<ProfileControlRow*>(row))
            captions.push_back(utf8(other->caption()->text()));
    }
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Nick",       "Sex",       "Birthdate", "Country",    "City",
                                        "Occupation", "Education", "Phone",     "ICQ",        "Skype",
                                        "Www",        "Twitter",   "BlogSite",  "Journal",    "SocialNet",
                                        "SchoolNet",  "Facebook",  "Google",    "MailPortal", "Portal",
                                        "WindowsLive"}));
}

TEST_F(ProfileDlgTest, SexFollowsFieldFiveAndUnknownLeavesItAbsent) {
    const struct {
        std::optional<std::uint8_t> stored;
        std::int32_t shown;
    } cases[] = {{std::nullopt, ProfileDlg::kSexUnknown},
                 {1, ProfileDlg::kSexMale},
                 {7, ProfileDlg::kSexMale},
                 {0, ProfileDlg::kSexFemale}};
    // Absence and zero have to stay apart: no field gives Unknown, a stored 0 gives Female. Any
    // other byte counts as Male, which the stored 7 stands for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ownProfile(c.stored ? std::vector<ProfileChange>{yesNo(kSex, *c.stored)}
                            : std::vector<ProfileChange>{});
        ProfileDlg dialog(*service_);
        EXPECT_EQ(dialog.sexChoice()->currentValue(), c.shown);
    }

    // Saved: Unknown clears the field, Male and Female set it.
    const struct {
        std::int32_t chosen;
        std::vector<std::string> sent;
    } saves[] = {{ProfileDlg::kSexMale, {"5=1"}},
                 {ProfileDlg::kSexFemale, {"5=0"}},
                 {ProfileDlg::kSexUnknown, {"5 cleared"}}};
    // The profile is set once, outside the loop, because the saves build on each other: absent,
    // then 1, then 0, then cleared. Unknown has something to clear only because Female was stored
    // just before it; chosen first, it would change nothing.
    ownProfile({});
    for (const auto& s : saves) {
        SCOPED_TRACE(s.chosen);
        ProfileDlg dialog(*service_);
        dialog.sexChoice()->selectValue(s.chosen);
        dialog.accept();
        EXPECT_TRUE(dialog.closed);
        // The one entry also shows that untouched rows send nothing, not even the nick or the date
        // button's initial 1 January 2000.
        EXPECT_EQ(changes(), s.sent);
    }
    EXPECT_FALSE(stored().hasField(kSex));
}

TEST_F(ProfileDlgTest, TheIcqNumberIsCheckedBeforeAnythingIsSaved) {
    const struct {
        const char16_t* typed;
        bool accepted;
        std::vector<std::string> sent;
    } cases[] = {
        {u"999999999", true, {"8=999999999"}},
        {u"-5", true, {"8=-5"}},
        {u"1234567890", false, {}},
        // Past 32 bits: a cut number would pass.
        {u"4294967296", false, {}},
        {u"letters", false, {}},
        {u"", true, {}},
    };
    // The limit itself passes, and a number below zero does too. 1234567890 fits in 32 bits but
    // lies above kMaxIcq, while 4294967296 is 2 to the power of 32 and would be cut to 0. An empty
    // row is no fault, and with no number stored there is nothing to clear either.
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.typed));
        ownProfile({});
        // The fixture empties the list once per test, so without this the messages of refused
        // passes would pile up and break the comparison in the next ones.
        Boxes::seen.clear();
        ProfileDlg dialog(*service_);
        type(dialog, kIcq, c.typed);
        dialog.accept();
        EXPECT_EQ(dialog.closed, c.accepted);
        EXPECT_EQ(changes(), c.sent);
        if (c.accepted) {
            EXPECT_TRUE(Boxes::seen.empty());
        } else {
            EXPECT_EQ(Boxes::seen, (std::vector<std::string>{"Incorrect ICQ number."}));
            EXPECT_EQ(utf8(fieldText(dialog, kIcq)), utf8(c.typed)) << "what was typed stays";
        }
    }
}

TEST_F(ProfileDlgTest, AnEmptyNickIsRefusedFirst) {
    ownProfile({});
    ProfileDlg dialog(*service_);
    type(dialog, 0, u"");
    // Both rows are wrong on purpose. Exactly one message, the one about the nick, shows that the
    // nick is checked before the number and that the check stops at the first fault.
    type(dialog, kIcq, u"letters");
    dialog.accept();
    EXPECT_FALSE(dialog.closed);
    EXPECT_EQ(Boxes::seen, (std::vector<std::string>{"Enter your nick name."}));
    EXPECT_TRUE(changes().empty());
}

TEST_F(ProfileDlgTest, AnEmptiedRowRemovesItsFieldAndTheRowlessFieldsStay) {
    ownProfile({text(kCity, u"Lyon"), text(1, u"France"), text(kEmail, u"me@mail.test"),
                text(services::kAvatarUrlField, u"http://avatars.test/me")});
    ProfileDlg dialog(*service_);
    // Three kinds of edit in one save: a stored field emptied, a stored field changed and a new
    // field added. The rows are filled in the order 2, 0, 17, yet the changes are expected in the
    // order 0, 2, 17.
    type(dialog, kCity, u"");
    type(dialog, 0, u"Renamed");
    type(dialog, 17, u"me.face");
    dialog.accept();
    ASSERT_TRUE(dialog.closed);
    EXPECT_EQ(changes(), (std::vector<std::string>{"0=Renamed", "2 cleared", "17=me.face"}));
    const services::UserProfile profile = stored();
    EXPECT_FALSE(profile.hasField(kCity));
    // The country was neither edited nor sent. It has to survive like the e-mail and the avatar,
    // which the page can't show but must carry through the save.
    EXPECT_EQ(utf8(profile.field(1).text), "France");
    EXPECT_EQ(utf8(profile.field(kEmail).text), "me@mail.test");
    EXPECT_EQ(utf8(profile.field(services::kAvatarUrlField).text), "http://avatars.test/me");
}

TEST_F(ProfileDlgTest, TheBirthDateIsStoredAsMidnightUtcAndShownAgain) {
    const struct {
        std::uint8_t day, month;
        std::int32_t year;
        std::int32_t seconds;
    } cases[] = {{1, 3, 1980, kMarch1980}, {15, 7, 1961, kJuly1961}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        ownProfile({});
        {
            // The first page is destroyed at the end of this block, so the second one has to get
            // its date from the stored profile and not from anything left in the first.
            ProfileDlg dialog(*service_);
            // The button holds 1 January 2000 even when no date is stored, so its day, month and
            // year can't tell the two cases apart; the empty text can.
            EXPECT_TRUE(dialog.birthdate()->text().isEmpty()) << "no date, no text";
            dialog.birthdate()->setDate(c.day, c.month, c.year);
            dialog.accept();
            ASSERT_TRUE(dialog.closed);
        }
        EXPECT_EQ(changes(), (std::vector<std::string>{"18=" + std::to_string(c.seconds)}));
        EXPECT_EQ(stored().intOf(kBirth), c.seconds);
        ProfileDlg again(*service_);
        EXPECT_EQ(again.birthdate()->day(), c.day);
        EXPECT_EQ(again.birthdate()->month(), c.month);
        EXPECT_EQ(again.birthdate()->year(), c.year);
    }
}

TEST_F(ProfileDlgTest, TheDateButtonRunsThePickerAndTakesAnAcceptedDate) {
    // The short date form depends on the interface language, so it is pinned here: month first, 1
    // March 1980 reads 3/1/1980.
    os::testing::ScopedInterfaceLanguage english(1033);
    DateButton button(nullptr, os::String(u"Birthdate"));
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_EQ(button.day(), 1);
    EXPECT_EQ(button.month(), 1);
    EXPECT_EQ(button.year(), 2000);
    button.setDate(1, 3, 1980);
    EXPECT_EQ(utf8(button.text()), "3/1/1980");

    std::vector<std::string> shown;
    // Cancel comes first on purpose. Day 15 is picked in both passes, so if a cancelled picker
    // changed the button, the second one would open on 15.3.1980 instead of 1.3.1980.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        // The script plays the user while the picker is open, and onClick() returns after it has
        // run. The cast is to a reference, so a window of another type throws instead of passing
        // unnoticed.
        app_.script = [&shown, accept](app::Window& window) {
            auto& picker = dynamic_cast<ui::DatePickerDlg&>(window);
            // Noted before the day is changed, so it records the title and date the picker was
            // opened with.
            shown.push_back(utf8(picker.text()) + " " + std::to_string(picker.day()) + "." +
                            std::to_string(picker.month()) + "." + std::to_string(picker.year()));
            picker.calendar->days->selectedDay = 15;
            ui::CompoundButton* pressed = accept ? picker.okButton : picker.cancelButton;
            ui::Command tap(ui::CompoundButton::kClickCommand, pressed);
            picker.onWidgetCommand(pressed, tap);
        };
        ui::UIEvent click(ui::UIEvent::kClick);
        button.onClick(click);
        EXPECT_TRUE(click.handled);
        // The click counts as handled either way, but a command is added only for an accepted
        // date; a listener hears nothing of a cancelled picker.
        EXPECT_EQ(click.commands.size(), accept ? 1u : 0u);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Birthdate 1.3.1980", "Birthdate 1.3.1980"}));
    EXPECT_EQ(button.day(), 15);
    EXPECT_EQ(button.month(), 3);
    EXPECT_EQ(button.year(), 1980);
    EXPECT_EQ(utf8(button.text()), "3/15/1980");
}

TEST_F(ProfileDlgTest, RunSavesOnOkAndNothingOnCancel) {
    ownProfile({text(kCity, u"Lyon")});
    // The city is changed before the page is rejected, so the empty list of changes shows that the
    // edit is dropped, not that there was none.
    app_.script = [](app::Window& window) {
        auto& page = dynamic_cast<ProfileDlg&>(window);
        page.textRow(kCity)->field()->setText(os::String(u"Paris"));
        page.reject();
    };
    EXPECT_FALSE(ProfileDlg::run(*service_));
    EXPECT_TRUE(changes().empty());

    app_.script = [](app::Window& window) {
        auto& page = dynamic_cast<ProfileDlg&>(window);
        page.textRow(kCity)->field()->setText(os::String(u"Paris"));
        page.accept();
    };
    EXPECT_TRUE(ProfileDlg::run(*service_));
    // Also confirms that the cancelled run left Lyon in the stored profile: had Paris been kept,
    // typing it again would be no change to send.
    EXPECT_EQ(changes(), (std::vector<std::string>{"2=Paris"}));
    EXPECT_EQ(app_.runs, (std::vector<std::string>{"Profile", "Profile"}));
}

// The page drawn with the default skin (friends_profile.png): every row's
// caption box has one width, the widest caption's on one line, at most half
// the screen.
class ProfileDlgLook : public testing::FriendsScreensLook {};

TEST_F(ProfileDlgLook, EveryRowGetsOneCaptionWidthAtMostHalfTheScreen) {
    services::UserRecord record;
    record.id = kOwnUser;
    record.hasProfile = 1;
    record.profile = {text(0, u"Marguerite"),     text(1, u"France"), text(kCity, u"Lyon"),   yesNo(kSex, 0),
                      number(kBirth, kMarch1980), text(6, u"Pilot"),  number(kIcq, 123456789)};
    rig_->service().ownAccount()->setOwnUser(record, kOwnDevice, u"this phone");
    // Two widths for the two outcomes: on the first the widest caption sets the common width, on
    // the narrow one half the screen does. The branches at the end of the loop check that each
    // width really hits its case.
    for (const std::int32_t screenWidth : {testing::kLookWidth, 160}) {
        SCOPED_TRACE(screenWidth);
        ProfileDlg dialog(rig_->service());
        // The size has to be set before show(), which works out the caption width from the
        // screen's width.
        dialog.setScreenSize(screenWidth, testing::kLookHeight);
        dialog.show();
        std::int32_t natural = 0;
        for (ui::Widget* row : dialog.rows()) {
            auto* bar = dynamic_cast<ui::TitleBar*>(row);
            if (bar == nullptr) continue;
            // A fresh bar without a parent or a set width fits its caption on one line, which
            // gives the natural width. The page's own bars can't be asked, as show() has already
            // given them the common one. Sex and Birthdate are not measured, so the expected width
            // relies on neither being the widest caption.
            ui::TitleBar measuring(nullptr, bar->caption()->text(), nullptr);
            natural = std::max(natural, measuring.captionWidth());
        }
        // The limit is measured from the row's left edge, so that the box ends by the middle of
        // the screen: at width 160, a row starting at x = 4 would leave 80 - 4 = 76.
        const std::int32_t limit = screenWidth / 2 - dialog.rows().front()->position().x;
        const std::int32_t expected = std::min(natural, limit);
        ASSERT_GT(expected, 0);
        for (ui::Widget* row : dialog.rows()) EXPECT_EQ(ProfileDlg::captionWidthOf(row), expected);
        if (screenWidth == testing::kLookWidth) {
            EXPECT_LT(natural, limit) << "the captions fit on one line";
            const std::unique_ptr<graphics::Painter> picture = draw(dialog, "friends_profile");
            // Each caption's ink starts in the upper half of its box: a
            // caption set too low is cut off by the box's bottom.
            for (std::size_t i = 0; i < 8; ++i) {
                // Of the first eight rows, the second and third are Sex and Birthdate, which are
                // not title bars, so six captions are examined.
                auto* bar = dynamic_cast<ui::TitleBar*>(dialog.rows()[i]);
                if (bar == nullptr) continue;
                SCOPED_TRACE(utf8(bar->caption()->text()));
                const ui::Rect box = bar->captionRect();
                const ui::Rect label = bar->caption()->bounds();
                // Starts at the bottom edge, so a caption without any ink fails the check below
                // instead of slipping through.
                std::int32_t top = box.y1;
                // Runs upwards without stopping, so top ends as the highest row with ink. The
                // outermost lines are left out to keep the box's edge from counting as ink: for a
                // box from 10 to 30 it looks at rows 28 to 12, and the ink has to start above 20.
                for (std::int32_t y = box.y1 - 2; y > box.y0 + 1; --y)
                    for (std::int32_t x = label.x0; x < label.x1; ++x) {
                        graphics::Color c = 0;
                        picture->getPixel(c, x, y);
                        // Ink is a pixel whose three colour bytes add up to less than 200 out of
                        // 765. As a plain sum, it doesn't depend on the order of the channels.
                        if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 200) top = y;
                    }
                EXPECT_LT(top, (box.y0 + box.y1) / 2);
            }
        } else {
            EXPECT_LT(limit, natural) << "the half screen limits them";
        }
    }
}

}  // namespace
}  // namespace screens
