// The two dialogs over one form that make a group ("Create new group") and
// change one of the user's own groups ("Edit group"): a name, a type and a
// description.  Each sends one request to the groups manager, waits for its
// answer with the form disabled and the wait cursor shown, and closes when
// the request succeeded; a refusal leaves the user's input in place (the
// groups manager tells why).  After a creation the new group's info screen
// opens.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "screens/friends/common/FriendsDlg.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/service/GroupsManager.h"

namespace ui {
class ChoiceButton;
class GridLayout;
class ImageButton;
class TextEdit;
class TextLabel;
}  // namespace ui

namespace screens {

class GroupsUi;
class IconTextLabel;

class GroupFormDlg : public FriendsDlg, protected services::GroupsListener {
public:
    // The type choice before the user picked one.
    static constexpr std::int32_t kNoType = -1;
    static constexpr const char16_t* kContext = u"Orvalis.Groups";

    // Listens to the groups manager until destroyed.
    GroupFormDlg(GroupsUi& groups, const os::TrText& caption, const os::String& intro);
    ~GroupFormDlg() override;

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // The back key: nothing while busy, else closes (0, 0).
    void reject() override;
    void resume() override;
    // Gives the three captions their common width.
    void show() override;

    // What "Ok" does in each dialog.
    virtual void pressOk() = 0;
    // A type chosen and a name typed; otherwise the error box says which
    // is missing.
    bool validate();
    // Stores the flag, turns the wait cursor and the form's body off or on;
    // off also forgets the request waited for.
    void setBusy(bool on);

    bool isBusy() const { return busy_; }
    std::uint32_t pendingRequest() const { return pending_; }
    bool isWaiting() const { return waiting_; }
    os::String nameText() const;
    os::String descriptionText() const;
    // kNoType until a choice is made.
    std::int32_t typeValue() const;

    void setNameText(const os::String& text);
    void setDescriptionText(const os::String& text);
    // A value with no choice selects none.
    void selectType(std::int32_t value);

    IconTextLabel* intro() const { return intro_; }
    ui::TextLabel* nameCaption() const { return nameCaption_; }
    ui::TextLabel* typeCaption() const { return typeCaption_; }
    // The width of the type row's caption box, frame included.
    std::int32_t typeCaptionWidth() const;
    ui::TextLabel* descriptionCaption() const { return descriptionCaption_; }
    ui::TextEdit* nameField() const { return name_; }
    ui::ChoiceButton* typeChoice() const { return type_; }
    ui::TextEdit* descriptionField() const { return description_; }
    ui::ImageButton* backButton() const { return back_; }
    ui::ImageButton* okButton() const { return ok_; }

protected:
    services::GroupsManager* groupsManager() const;
    void waitFor(std::uint32_t requestId);

    GroupsUi& groups_;

private:
    class ChoiceRow;

    // One width for the three caption boxes: the widest natural one, at
    // most half the dialog less the name row's left.
    void fitCaptions();

    IconTextLabel* intro_ = nullptr;
    ui::GridLayout* form_ = nullptr;
    ui::TextLabel* nameCaption_ = nullptr;
    ui::TextLabel* typeCaption_ = nullptr;
    ChoiceRow* typeRow_ = nullptr;
    ui::TextLabel* descriptionCaption_ = nullptr;
    ui::TextEdit* name_ = nullptr;
    ui::ChoiceButton* type_ = nullptr;
    ui::TextEdit* description_ = nullptr;
    ui::ImageButton* back_ = nullptr;
    ui::ImageButton* ok_ = nullptr;
    bool busy_ = false;
    bool waiting_ = false;
    std::uint32_t pending_ = 0;
};

class CreateGroupDlg final : public GroupFormDlg {
public:
    explicit CreateGroupDlg(GroupsUi& groups);

    // Sends the creation of a valid form, once.
    void pressOk() override;
    // The group created, once the dialog closed; -1 before.
    std::int32_t createdGroup() const { return created_; }

private:
    void onGroupCreated(std::uint32_t requestId, const services::GroupRecord& group) override;
    void onGroupCreateFailed() override;

    std::int32_t created_ = -1;
};

class EditGroupDlg final : public GroupFormDlg {
public:
    // The group's values when the dialog opens.
    EditGroupDlg(GroupsUi& groups, std::int32_t groupId, const os::String& name,
                 const os::String& description, std::int32_t type);

    // Sends what the user changed of a valid form, once; "No changes were
    // made." when nothing was.
    void pressOk() override;
    std::int32_t groupId() const { return groupId_; }

private:
    void onGroupEdited(std::uint32_t requestId) override;
    void onGroupEditFailed(std::uint32_t requestId) override;

    std::int32_t groupId_;
    os::String startName_;
    os::String startDescription_;
    std::int32_t startType_;
};

// The create dialog, run modally; after a creation the group's info screen
// through groups.  How the dialog (or the info screen after it) closed.
FriendsClose runCreateGroupScreen(GroupsUi& groups);
// The edit dialog of a group the groups manager knows, run modally; an
// unknown group shows nothing and ends as an ordinary close.
FriendsClose runEditGroupScreen(GroupsUi& groups, std::int32_t groupId);

}  // namespace screens
