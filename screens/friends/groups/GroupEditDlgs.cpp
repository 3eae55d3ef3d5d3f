/*
 * Builds one form for a group's name, type and description and runs it in a create and an edit
 * dialog. Pressing Ok validates the form, sends a request to the groups manager and records its id
 * through waitFor, which makes the form busy. The manager answers through the listener methods; a
 * success closes the dialog, a failure only ends the wait. The two run functions at the end own
 * the dialogs on their stacks and read the result after the modal run.
 */
#include "screens/friends/groups/GroupEditDlgs.h"

#include <algorithm>
#include <optional>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/groups/GroupsUi.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/service/FriendsService.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TitleBar.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace {

namespace img = graphics::img;

constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kOkButtonKind = 2;
// The keyboard entry of the two text fields: ordinary text.
constexpr std::int32_t kEntryKind = 0;
// The skin colour of the intro text ("TextColor").
constexpr std::int32_t kIntroColour = 2;

ui::TitleBar* textRow(const char16_t* caption, std::int32_t lines) {
    auto* bar = new ui::TitleBar(nullptr, os::TrText{caption, GroupFormDlg::kContext}, lines, kEntryKind);
    bar->setFlags(ui::Widget::kFillWidth);
    return bar;
}

// Finds the row a text field sits in through the field's parent. The result is null for a null
// field or when the parent is not a TitleBar, and fitCaptions then gives up.
ui::TitleBar* barOf(ui::TextEdit* field) {
    return field != nullptr ? dynamic_cast<ui::TitleBar*>(field->parent()) : nullptr;
}

// The caption box of the text rows' look.
graphics::Picture captionFrame() {
    // Without an image cache the picture stays this 1 by 1 placeholder, so callers still get a
    // picture to take margins from.
    graphics::Picture picture(1, 1);
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        ui::setPictureImage(*cache, picture, img::kNpLabelEditbox);
    return picture;
}

// Wider than any screen, far from overflowing the text engine's sums.
constexpr std::int32_t kMeasuringWidth = 1 << 20;

}  // namespace

// The type row: a caption box like the text rows' and the choice button
// taking the rest of the width.
class GroupFormDlg::ChoiceRow final : public ui::Widget {
public:
    ChoiceRow(ui::TextLabel* caption, ui::ChoiceButton* choice)
        : ui::Widget(nullptr, kFillWidth), caption_(caption), choice_(choice) {
        addChild(caption_);
        addChild(choice_);
    }

    // The caption's box, frame included, when it fits the caption on one line.
    std::int32_t naturalCaptionWidth() {
        // The caption is measured at a width of 1,048,576 so that it does not wrap, then gets its
        // old size back, so measuring does not disturb the current layout. A text 50 wide in a
        // frame with margins of 12 gives 62.
        const ui::Size kept = caption_->size();
        caption_->setSize({kMeasuringWidth, kept.height});
        ui::Rect measured;
        caption_->measure(measured, false);
        caption_->setSize(kept);
        return measured.width() + ui::Frame::horizontalMargins(captionFrame(), 0);
    }
    // Only stores the width; the row looks different after the next layout.
    void setCaptionWidth(std::int32_t width) { captionWidth_ = width; }

    void layout() override {
        const graphics::Picture frame = captionFrame();
        const ui::Rect b = bounds();
        choice_->setPosition({b.x0 + captionWidth_, b.y0});
        // With bounds from x 10 to 310 and a caption width of 100, the choice starts at 110 and is
        // 200 wide. The lower limit of 0 covers a row narrower than its caption.
        choice_->setSize({std::max(0, b.width() - captionWidth_), choice_->height()});
        choice_->layout();
        // The choice has been laid out by now, so the caption box takes its current height; doing
        // this earlier could use an outdated one.
        captionRect_ = ui::Rect(b.x0, b.y0, b.x0 + captionWidth_, b.y0 + choice_->height());
        const ui::Rect content = ui::Frame::innerRect(frame, captionRect_, 0);
        caption_->setPosition({content.x0, content.y0});
        caption_->setSize({std::max(0, content.width()), std::max(0, content.height())});
        // The row is as tall as its choice button, whatever height the caption text would need.
        height_ = choice_->height();
    }
    // Draws the box at the rectangle the last layout worked out, so a layout has to come before
    // the first paint.
    void paint(graphics::Canvas& canvas) override {
        if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
            ui::Frame::drawBox(*cache, canvas, captionRect_, img::kNpLabelEditbox);
    }

    std::int32_t captionWidth() const { return captionWidth_; }

private:
    ui::TextLabel* caption_;
    ui::ChoiceButton* choice_;
    std::int32_t captionWidth_ = 0;
    ui::Rect captionRect_{0, 0, 0, 0};
};

namespace {}  // namespace

// --- GroupFormDlg ------------------------------------------------------------------------------

GroupFormDlg::GroupFormDlg(GroupsUi& groups, const os::TrText& caption, const os::String& intro)
    : FriendsDlg(groups.friends().service(), caption), groups_(groups) {
    // The outer grid holds form_ alone. The title buttons are added to the dialog instead of
    // form_, so disabling the form does not cover them, and reject and pressOk test the busy flag
    // themselves.
    auto* outer = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillWidth);
    form_ = new ui::GridLayout(nullptr, 0, 4 * ui::skinLogPixel(), ui::Widget::kFillWidth);
    intro_ = new IconTextLabel(nullptr, intro, img::kNpFriendsRegistration, IconTextLabel::kTopLeft,
                               ui::skinColour(kIntroColour), 0, ui::Widget::kFillWidth);
    form_->addWidget(intro_, 0, 0);

    ui::TitleBar* nameRow = textRow(u"Name", 1);
    nameCaption_ = nameRow->caption();
    name_ = nameRow->field();
    form_->addWidget(nameRow, 0, 1);

    typeCaption_ = new ui::TextLabel(nullptr, os::tr(u"Type", kContext), 0, ui::Widget::kAlignLeft,
                                     ui::TitleBar::kCaptionFont, nameCaption_->colour(), false);
    // Made with no current choice in mind: typeValue reports kNoType for a negative index, and
    // validate then asks for a type.
    type_ = new ui::ChoiceButton(nullptr, os::TrText{u"Type", kContext}, false);
    type_->setFlags(ui::Widget::kFillWidth | ui::Widget::kAlignLeft);
    // No type is chosen until the user picks one.
    type_->refreshOnAdd = 0;
    type_->addChoice(os::tr(u"Open", kContext), services::kGroupOpen);
    type_->addChoice(os::tr(u"Closed", kContext), services::kGroupClosed);
    type_->addChoice(os::tr(u"Hidden", kContext), services::kGroupHidden);
    typeRow_ = new ChoiceRow(typeCaption_, type_);
    // A first width for the type row by itself; show replaces it with the width shared by the
    // three captions.
    typeRow_->setCaptionWidth(typeRow_->naturalCaptionWidth());
    form_->addWidget(typeRow_, 0, 2);

    ui::TitleBar* descriptionRow = textRow(u"Description", 3);
    descriptionCaption_ = descriptionRow->caption();
    description_ = descriptionRow->field();
    form_->addWidget(descriptionRow, 0, 3);
    outer->addWidget(form_, 0, 0);

    back_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    ok_ = addRightButton(kOkButtonKind, os::tr(u"Ok"));
    std::int32_t position = 0;
    // The casts give the braced list one element type, which the loop needs. The order is name 0,
    // type 1, description 2, Back 3 and Ok 4.
    for (ui::Widget* widget : {static_cast<ui::Widget*>(name_), static_cast<ui::Widget*>(type_),
                               static_cast<ui::Widget*>(description_), static_cast<ui::Widget*>(back_),
                               static_cast<ui::Widget*>(ok_)})
        setFocusOrder(widget, position++);
    setFocus(name_);
    // Registered last, when the widgets that an answer touches exist.
    if (services::GroupsManager* manager = groupsManager()) manager->addListener(this);
}

GroupFormDlg::~GroupFormDlg() {
    // The manager must not keep a pointer to a destroyed dialog, so this has to mirror the
    // addListener call in the constructor.
    if (services::GroupsManager* manager = groupsManager()) manager->removeListener(this);
    // A dialog closed while waiting leaves the normal cursor behind.
    if (busy_) setBusy(false);
}

services::GroupsManager* GroupFormDlg::groupsManager() const { return groups_.friends().service().groups(); }

void GroupFormDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base handler runs first and may close the dialog, so closed is tested after it.
    if (closed || widget == nullptr || command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == back_) {
        back();
    } else if (widget == ok_) {
        pressOk();
    }
}

void GroupFormDlg::reject() {
    // Refusing to close during a request keeps the dialog there to receive the answer.
    if (busy_) return;
    // A rejected answer goes with the accepted close code here, so a caller has to look at the
    // answer, not at the code alone, to tell Back from Ok.
    closeWith(kRejected, kCloseAccepted);
}

void GroupFormDlg::resume() {
    FriendsDlg::resume();
    // The intro was given a fixed colour when it was made; it is looked up again because the skin
    // may have changed while the dialog was suspended.
    intro_->setColors(ui::TextColors{ui::skinColour(kIntroColour)});
}

void GroupFormDlg::show() {
    FriendsDlg::show();
    // Fitting needs the dialog's real width, so it is done at show time and not in the
    // constructor.
    fitCaptions();
}

void GroupFormDlg::fitCaptions() {
    ui::TitleBar* nameRow = barOf(name_);
    ui::TitleBar* descriptionRow = barOf(description_);
    if (nameRow == nullptr || descriptionRow == nullptr) return;
    // A width of 0 drops the common width of an earlier call, and the layout that follows lets
    // each text row report its own. Without the reset the captions could not become narrower
    // again.
    nameRow->setCaptionWidth(0);
    descriptionRow->setCaptionWidth(0);
    contentWidget()->layout();
    std::int32_t width = std::max(
        {0, nameRow->captionWidth(), descriptionRow->captionWidth(), typeRow_->naturalCaptionWidth()});
    // With natural widths 60, 90 and 50, a content width of 320 and the name row at x 10, the
    // limit is 150 and the rows get 90. At a content width of 160 the limit is 70, so they get 70.
    width = std::min(width, contentWidget()->width() / 2 - nameRow->x());
    nameRow->setCaptionWidth(width);
    descriptionRow->setCaptionWidth(width);
    typeRow_->setCaptionWidth(width);
    // The setters need this second layout to take effect.
    contentWidget()->layout();
}

bool GroupFormDlg::validate() {
    // The type is tested first, so a form that lacks both shows only the message about the type.
    if (typeValue() == kNoType) {
        ui::showError(os::tr(u"Please select type of the group to create."));
        return false;
    }
    if (nameText().isEmpty()) {
        ui::showError(os::tr(u"Please enter group name."));
        return false;
    }
    return true;
}

void GroupFormDlg::setBusy(bool on) {
    busy_ = on;
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->setWaitCursor(on);
    form_->setDisabled(on);
    // Ending the wait also forgets the request id, so an answer handler must compare ids before it
    // calls setBusy(false). Turning busy on leaves both fields alone, which waitFor relies on.
    if (!on) {
        waiting_ = false;
        pending_ = 0;
    }
}

void GroupFormDlg::waitFor(std::uint32_t requestId) {
    pending_ = requestId;
    // A separate flag marks the wait, so an id of 0 needs no special meaning.
    waiting_ = true;
    setBusy(true);
}

std::int32_t GroupFormDlg::typeCaptionWidth() const { return typeRow_->captionWidth(); }

os::String GroupFormDlg::nameText() const { return name_->text(); }
os::String GroupFormDlg::descriptionText() const { return description_->text(); }

std::int32_t GroupFormDlg::typeValue() const {
    // The index is tested first because there is no current value to read while nothing is chosen.
    return type_->currentIndex() < 0 ? kNoType : type_->currentValue();
}

void GroupFormDlg::setNameText(const os::String& text) { name_->setText(text); }
void GroupFormDlg::setDescriptionText(const os::String& text) { description_->setText(text); }

void GroupFormDlg::selectType(std::int32_t value) {
    for (std::uint32_t i = 0; i < type_->choiceCount(); ++i) {
        if (type_->choiceAt(i).value == value) {
            type_->setCurrent(static_cast<std::int32_t>(i));
            return;
        }
    }
    // With nothing selected typeValue returns kNoType, so an edited group whose type matches no
    // choice cannot be sent until the user picks one.
    type_->setCurrent(-1);
}

// --- CreateGroupDlg ----------------------------------------------------------------------------

CreateGroupDlg::CreateGroupDlg(GroupsUi& groups)
    : GroupFormDlg(groups, os::TrText{u"Create new group", nullptr},
                   os::tr(u"You are going to create a new user group in Orvalis.Friends service. This will "
                          u"allow you to invite people into the group, view your groupmates on the map in "
                          u"real time and communicate with groupmates in group chat online. Please enter a "
                          u"name, choose privacy settings, and provide description for the group.")) {}

void CreateGroupDlg::pressOk() {
    // The busy test keeps a second press from sending another request while the first is
    // unanswered.
    if (isBusy() || !validate()) return;
    services::GroupsManager* manager = groupsManager();
    if (manager == nullptr) return;
    // The request goes out first, since the wait is recorded under the id it returns.
    waitFor(manager->createGroup(nameText(), descriptionText(), os::String(), typeValue()));
}

void CreateGroupDlg::onGroupCreated(std::uint32_t requestId, const services::GroupRecord& group) {
    // Answers reach every listening dialog, so one for another request is ignored here.
    if (!isWaiting() || requestId != pendingRequest()) return;
    setBusy(false);
    // Stored before closing, because runCreateGroupScreen reads it once the modal run returns.
    created_ = group.groupId;
    closeWith(kAccepted, kCloseAccepted);
}

void CreateGroupDlg::onGroupCreateFailed() {
    // The failure names no request: any one ends the wait.
    if (isBusy()) setBusy(false);
}

// --- EditGroupDlg ------------------------------------------------------------------------------

EditGroupDlg::EditGroupDlg(GroupsUi& groups, std::int32_t groupId, const os::String& name,
                           const os::String& description, std::int32_t type)
    : GroupFormDlg(groups, os::TrText{u"Edit group", nullptr},
                   os::tr(
                       u"You are going to edit the group. You can update its name, description and type.")),
      groupId_(groupId),
      startName_(name),
      startDescription_(description),
      startType_(type) {
    // The base constructor has built the fields by now, so they can be filled. The start values
    // are kept apart, untouched by typing, for pressOk to compare with.
    setNameText(name);
    setDescriptionText(description);
    selectType(type);
}

void EditGroupDlg::pressOk() {
    if (isBusy() || !validate()) return;
    const os::String name = nameText();
    const os::String description = descriptionText();
    const std::int32_t type = typeValue();
    // The comparison is with the values at opening, so text changed and then typed back counts as
    // unchanged.
    const bool nameChanged = name != startName_;
    const bool descriptionChanged = description != startDescription_;
    const bool typeChanged = type != startType_;
    if (!nameChanged && !descriptionChanged && !typeChanged) {
        ui::showInfoText(os::tr(u"No changes were made."));
        // The dialog stays open and nothing is sent.
        return;
    }
    services::GroupsManager* manager = groupsManager();
    if (manager == nullptr) return;
    // An empty optional marks a field the user left alone. If only the name went from "Team" to
    // "Team A", the name is passed and the description and type are nullopt.
    waitFor(manager->editGroup(groupId_, nameChanged ? std::optional<os::String>(name) : std::nullopt,
                               descriptionChanged ? std::optional<os::String>(description) : std::nullopt,
                               typeChanged ? std::optional<std::int32_t>(type) : std::nullopt));
}

void EditGroupDlg::onGroupEdited(std::uint32_t requestId) {
    if (!isWaiting() || requestId != pendingRequest()) return;
    setBusy(false);
    closeWith(kAccepted, kCloseAccepted);
}

void EditGroupDlg::onGroupEditFailed(std::uint32_t requestId) {
    // Unlike a failed creation, a failed edit names its request, so a failure of another edit does
    // not end this wait.
    if (!isWaiting() || requestId != pendingRequest()) return;
    setBusy(false);
}

// --- the screens -------------------------------------------------------------------------------

FriendsClose runCreateGroupScreen(GroupsUi& groups) {
    // Declared outside the block so that the group id outlives the dialog; -1 means that no group
    // was made.
    std::int32_t created = -1;
    FriendsClose close;
    {
        CreateGroupDlg dialog(groups);
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->runModal(&dialog);
        // The outcome is copied out before the block destroys the dialog.
        close = FriendsClose{dialog.answer, dialog.closeCode()};
        created = dialog.createdGroup();
    }
    // The dialog is gone before the info screen comes up over its parent.
    if (created != -1 && close.answer == FriendsDlg::kAccepted) return groups.showGroupInfo(created);
    return close;
}

FriendsClose runEditGroupScreen(GroupsUi& groups, std::int32_t groupId) {
    services::GroupsManager* manager = groups.friends().service().groups();
    if (manager == nullptr) return FriendsClose{FriendsDlg::kRejected, FriendsDlg::kCloseOrdinary};
    os::String name;
    os::String description;
    std::int32_t type = GroupFormDlg::kNoType;
    {
        // The cursor holds the manager's lock: it goes before the dialog runs.
        std::unique_ptr<services::GroupsCursor> cursor = manager->createCursor();
        const services::Group* group = cursor->findGroup(groupId);
        // Returning from inside the block releases the cursor as well.
        if (group == nullptr) return FriendsClose{FriendsDlg::kRejected, FriendsDlg::kCloseOrdinary};
        // The values are copied into locals because group is not used once the cursor that found
        // it is gone.
        name = group->name();
        description = group->description();
        type = group->type();
    }
    EditGroupDlg dialog(groups, groupId, name, description, type);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dialog);
    return FriendsClose{dialog.answer, dialog.closeCode()};
}

}  // namespace screens
