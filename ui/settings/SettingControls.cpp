#include "ui/settings/SettingControls.h"

#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"

namespace ui {

namespace {

// Takes the offered binding unless one is held already (then the offer is
// destroyed unread).  True when the control must read and register it.
bool canAttach(const std::unique_ptr<SettingBinding>& held, std::unique_ptr<SettingBinding>& offered) {
    if (!offered) return false;
    if (held) {
        offered.reset();
        return false;
    }
    return true;
}

void release(std::unique_ptr<SettingBinding>& binding, BoundSettingListener& listener) {
    if (binding) binding->removeListener(&listener);
    binding.reset();
    listener.reset();
}

}  // namespace

// --- SettingCheckBox ---------------------------------------------------------------------

SettingCheckBox::SettingCheckBox(Widget* parent, const os::String& caption)
    : CheckButton(parent, caption, 0, kFont), listener_([this] { onSettingChanged(); }) {}

SettingCheckBox::~SettingCheckBox() { release(binding_, listener_); }

void SettingCheckBox::bindSetting(SettingBinding* binding) {
    std::unique_ptr<SettingBinding> offered(binding);
    if (!canAttach(binding_, offered)) return;
    setChecked(offered->get() != 0 ? 1 : 0);
    binding_ = std::move(offered);
    binding_->addListener(&listener_);
}

void SettingCheckBox::setChecked(std::uint8_t checked) {
    const std::uint8_t previous = isChecked() ? 1 : 0;
    const std::uint8_t flag = checked != 0 ? 1 : 0;
    if (binding_ && flag != previous && refusedAsLocked(*binding_, flag)) {
        // The button may have shown the new state already.
        CheckButton::setChecked(previous);
        return;
    }
    CheckButton::setChecked(flag);
    if (!binding_ || flag == previous) return;
    changedByUser_ = 1;
    if (!writeSetting([&] { binding_->set(static_cast<std::int32_t>(flag)); }))
        CheckButton::setChecked(previous);
}

void SettingCheckBox::onSettingChanged() {
    if (!binding_) return;
    const bool value = binding_->get() != 0;
    if (value == isChecked()) return;
    CheckButton::setChecked(value ? 1 : 0);
    markDirty();
    DialogServices::requestUpdate();
}

// --- SettingChoiceButton -----------------------------------------------------------------

SettingChoiceButton::SettingChoiceButton(Widget* parent, const os::TrText& title, bool embedFace,
                                         const graphics::ImageSpec* image,
                                         const graphics::ImageSpec* pressedImage,
                                         graphics::TextLayoutBase* textLayout)
    : ChoiceButton(parent, title, embedFace, image, pressedImage, textLayout),
      listener_([this] { onSettingChanged(); }) {}

SettingChoiceButton::~SettingChoiceButton() { release(binding_, listener_); }

void SettingChoiceButton::bindSetting(SettingBinding* binding) {
    std::unique_ptr<SettingBinding> offered(binding);
    if (!canAttach(binding_, offered)) return;
    // No binding is held yet: showing the value writes nothing.
    selectValue(offered->get());
    binding_ = std::move(offered);
    binding_->addListener(&listener_);
}

void SettingChoiceButton::wrapAndBind(SettingBinding* binding) {
    bindSetting(binding ? new ForwardingBinding(binding) : nullptr);
}

std::int32_t SettingChoiceButton::toSettingValue(std::int32_t itemValue) { return itemValue; }

// A locked setting is explained before the list opens, and the list stays shut.
void SettingChoiceButton::openChoiceList() {
    if (binding_ && refusedAsLocked(*binding_, binding_->get())) return;
    ChoiceButton::openChoiceList();
}

// The button's own moves (the choice list, a refresh) go through the write too.
void SettingChoiceButton::setCurrent(std::int32_t index) { setCurrentIndex(index); }

void SettingChoiceButton::setCurrentIndex(std::int32_t index) {
    const std::int32_t previous = currentIndex();
    const bool exists = index >= 0 && static_cast<std::uint32_t>(index) < choiceCount();
    if (binding_ && index != previous && exists &&
        refusedAsLocked(*binding_, toSettingValue(choiceAt(static_cast<std::uint32_t>(index)).value)))
        return;
    ChoiceButton::setCurrent(index);
    if (!binding_ || index == previous) return;
    // A choice that does not exist has no value to store.
    if (!exists) return;
    changedByUser_ = 1;
    const std::int32_t value = toSettingValue(choiceAt(static_cast<std::uint32_t>(index)).value);
    if (!writeSetting([&] { binding_->set(value); })) ChoiceButton::setCurrent(previous);
}

void SettingChoiceButton::onSettingChanged() {
    if (!binding_) return;
    const std::int32_t value = binding_->get();
    const bool shown = currentIndex() >= 0 && static_cast<std::uint32_t>(currentIndex()) < choiceCount() &&
                       choiceAt(static_cast<std::uint32_t>(currentIndex())).value == value;
    if (!shown) {
        for (std::uint32_t i = 0; i < choiceCount(); ++i) {
            if (choiceAt(i).value != value) continue;
            ChoiceButton::setCurrent(static_cast<std::int32_t>(i));
            break;
        }
    }
    DialogServices::requestUpdate();
}

// --- SettingTextEdit ---------------------------------------------------------------------

SettingTextEdit::SettingTextEdit(Widget* parent, const os::String& text, std::int32_t sizeMode,
                                 std::int32_t sizeValue, bool selectable, std::int32_t fontIndex,
                                 bool dimWhenDisabled, graphics::TextLayoutBase* textLayout)
    : TextEdit(parent, text, sizeMode, sizeValue, selectable, fontIndex, dimWhenDisabled,
               &graphics::img::kNpEditbox, textLayout),
      listener_([this] { onSettingChanged(); }) {}

SettingTextEdit::~SettingTextEdit() { release(binding_, listener_); }

void SettingTextEdit::bindSetting(SettingBinding* binding) {
    std::unique_ptr<SettingBinding> offered(binding);
    if (!canAttach(binding_, offered)) return;
    os::String value;
    offered->get(value);
    setText(value);
    binding_ = std::move(offered);
    binding_->addListener(&listener_);
}

void SettingTextEdit::setText(const os::String& text) {
    const os::String previous = this->text();
    TextEdit::setText(text);
    if (!binding_ || text == previous) return;
    writeEdit(previous);
}

void SettingTextEdit::insertChar(char16_t c) {
    const os::String previous = text();
    TextEdit::insertChar(c);
    if (binding_) writeEdit(previous);
}

void SettingTextEdit::insertText(const os::String& inserted) {
    const os::String previous = text();
    TextEdit::insertText(inserted);
    if (binding_) writeEdit(previous);
}

void SettingTextEdit::backspace() {
    const os::String previous = text();
    TextEdit::backspace();
    if (binding_) writeEdit(previous);
}

void SettingTextEdit::writeEdit(const os::String& previous) {
    const os::String now = text();
    if (refusedAsLocked(*binding_, now)) {
        TextEdit::setText(previous);
        return;
    }
    changedByUser_ = 1;
    if (!writeSetting([&] { binding_->set(now); })) TextEdit::setText(previous);
}

void SettingTextEdit::onSettingChanged() {
    if (!binding_) return;
    os::String value;
    binding_->get(value);
    if (value == text()) return;
    TextEdit::setText(value);
    DialogServices::requestUpdate();
}

// --- SettingPathEdit ---------------------------------------------------------------------

SettingPathEdit::SettingPathEdit(Widget* parent, const os::String& text, std::int32_t sizeMode,
                                 std::int32_t sizeValue, bool selectable, std::int32_t fontIndex,
                                 bool dimWhenDisabled, graphics::TextLayoutBase* textLayout)
    : TextEdit(parent, text, sizeMode, sizeValue, selectable, fontIndex, dimWhenDisabled,
               &graphics::img::kNpEditbox, textLayout),
      listener_([this] { onSettingChanged(); }) {}

SettingPathEdit::~SettingPathEdit() { release(binding_, listener_); }

void SettingPathEdit::bindSetting(SettingBinding* binding) {
    std::unique_ptr<SettingBinding> offered(binding);
    if (!canAttach(binding_, offered)) return;
    binding_ = std::move(offered);
    binding_->addListener(&listener_);
    // The shown path equals the stored one: nothing is written.
    setText(storedPath());
}

os::String SettingPathEdit::storedPath() {
    os::String stored;
    try {
        binding_->get(stored);
    } catch (const os::Exception&) {
        return os::String();
    }
    return stored;
}

void SettingPathEdit::setText(const os::String& path) {
    const os::String normal = os::Path::normalize(path);
    TextEdit::setText(os::Path(normal).resolveAlias());
    if (!binding_) return;
    const os::String stored = storedPath();
    if (normal == os::Path::normalize(stored)) return;
    if (refusedAsLocked(*binding_, normal)) {
        TextEdit::setText(os::Path(stored).resolveAlias());
        return;
    }
    changedByUser_ = 1;
    if (!writeSetting([&] { binding_->set(normal); })) TextEdit::setText(os::Path(stored).resolveAlias());
}

void SettingPathEdit::insertChar(char16_t) {}

void SettingPathEdit::insertText(const os::String&) {}

void SettingPathEdit::backspace() {}

void SettingPathEdit::onSettingChanged() {
    if (!binding_) return;
    TextEdit::setText(os::Path(storedPath()).resolveAlias());
    DialogServices::requestUpdate();
}

// --- SettingTrackBar ---------------------------------------------------------------------

SettingTrackBar::SettingTrackBar(Widget* parent, std::int32_t minimum, std::int32_t maximum, bool twoThumbs)
    : TrackBar(parent, minimum, maximum, twoThumbs), listener_([this] { onSettingChanged(); }) {}

SettingTrackBar::~SettingTrackBar() {
    if (primary_) primary_->removeListener(&listener_);
    if (secondary_) secondary_->removeListener(&listener_);
    primary_.reset();
    secondary_.reset();
    listener_.reset();
}

void SettingTrackBar::bindSettings(SettingBinding* primary, SettingBinding* secondary) {
    attachBindings(primary ? new ForwardingBinding(primary) : nullptr,
                   secondary ? new ForwardingBinding(secondary) : nullptr);
}

void SettingTrackBar::attachBindings(SettingBinding* primary, SettingBinding* secondary) {
    std::unique_ptr<SettingBinding> first(primary);
    std::unique_ptr<SettingBinding> second(secondary);
    if (primary_ || !first) return;
    setValue(first->get(), 0);
    if (twoThumbs() && second) setValue(second->get(), 1);
    primary_ = std::move(first);
    secondary_ = std::move(second);
    primary_->addListener(&listener_);
    if (twoThumbs() && secondary_) secondary_->addListener(&listener_);
}

void SettingTrackBar::valueChanged(std::int32_t thumb, std::int32_t before) {
    if (!primary_) return;
    SettingBinding* binding = thumb == 1 ? secondary_.get() : primary_.get();
    // A two-thumb bar given one binding has nowhere to store its high thumb.
    if (!binding) return;
    const std::int32_t value = thumb == 1 ? highValue() : lowValue();
    if (value != before && refusedAsLocked(*binding, value)) {
        setValueInternal(static_cast<double>(before), thumb == 1 ? 1 : 0, false);
        markDirty();
        DialogServices::requestUpdate();
        return;
    }
    changedByUser_ = 1;
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    binding->set(value);
    // The other thumb, pushed along to keep the gap, is stored in the same batch.
    SettingBinding* other = thumb == 1 ? primary_.get() : secondary_.get();
    if (other != nullptr && twoThumbs()) {
        const std::int32_t pushed = thumb == 1 ? lowValue() : highValue();
        if (other->get() != pushed) other->set(pushed);
    }
}

void SettingTrackBar::onSettingChanged() {
    if (!primary_) return;
    const std::int32_t low = primary_->get();
    if (low != lowValue()) {
        setValueInternal(static_cast<double>(low), 0, true);
        DialogServices::requestUpdate();
        markDirty();
    }
    if (!twoThumbs() || !secondary_) return;
    const std::int32_t high = secondary_->get();
    if (high != highValue()) {
        setValueInternal(static_cast<double>(high), 1, true);
        DialogServices::requestUpdate();
        markDirty();
    }
}

// --- SettingRadioGroup -------------------------------------------------------------------

namespace {

// The command an option posted last on the event, when the event was handled
// and it is a selection; null otherwise.
const Command* selectionCommand(const UIEvent& event) {
    if (!event.handled || event.commands.size() == 0) return nullptr;
    const Command* last = event.commands[event.commands.size() - 1];
    return last->id == 9 ? last : nullptr;
}

}  // namespace

SettingRadioGroup::SettingRadioGroup(Widget* parent, const os::String& caption, bool header)
    : OptionList(parent, caption, true, header), listener_([this] { onSettingChanged(); }) {}

SettingRadioGroup::~SettingRadioGroup() { release(binding_, listener_); }

void SettingRadioGroup::bindSetting(SettingBinding* binding) {
    std::unique_ptr<SettingBinding> offered(binding);
    if (!canAttach(binding_, offered)) return;
    setChecked(offered->get(), true);
    binding_ = std::move(offered);
    binding_->addListener(&listener_);
}

void SettingRadioGroup::wrapAndBind(SettingBinding* binding) {
    bindSetting(binding ? new ForwardingBinding(binding) : nullptr);
}

void SettingRadioGroup::setChecked(std::int32_t index, bool checked) {
    if (!checked) return;
    const bool wasChecked = isChecked(index);
    const std::int32_t previous = currentIndex();
    const bool writes =
        binding_ && !wasChecked && index >= 0 && static_cast<std::uint32_t>(index) < optionCount();
    if (writes && refusedAsLocked(*binding_, index)) return;
    OptionList::setChecked(index, true);
    if (!writes) return;
    changedByUser_ = 1;
    // A group cannot uncheck its option: the one selected before comes back.
    if (!writeSetting([&] { binding_->set(index); })) showRefused(previous);
}

void SettingRadioGroup::showRefused(std::int32_t previous) {
    // With nothing selected before, the setting itself tells what to show:
    // the refused option must not stay as if it had been taken.
    // When that is no option either, none is shown.
    const std::int32_t shown = previous >= 0 ? previous : binding_->get();
    if (shown >= 0 && static_cast<std::uint32_t>(shown) < optionCount())
        OptionList::setChecked(shown, true);
    else
        selectNone();
}

void SettingRadioGroup::handleEvent(UIEvent& event) {
    const std::int32_t previous = currentIndex();
    OptionList::handleEvent(event);
    if (!selectionCommand(event) || !binding_) return;
    const std::int32_t index = currentIndex();
    if (index != previous && refusedAsLocked(*binding_, index)) {
        showRefused(previous);
        return;
    }
    changedByUser_ = 1;
    if (!writeSetting([&] { binding_->set(index); })) showRefused(previous);
}

void SettingRadioGroup::onSettingChanged() {
    if (!binding_) return;
    const std::int32_t value = binding_->get();
    if (isChecked(value)) return;
    OptionList::setChecked(value, true);
    DialogServices::requestUpdate();
}

// --- SettingOptionList -------------------------------------------------------------------

SettingOptionList::SettingOptionList(Widget* parent, const os::String& caption, bool header)
    : OptionList(parent, caption, false, header), listener_([this] { onSettingChanged(); }) {}

SettingOptionList::~SettingOptionList() {
    for (std::unique_ptr<SettingBinding>& binding : bindings_)
        if (binding) binding->removeListener(&listener_);
    bindings_.clear();
    listener_.reset();
}

SettingBinding* SettingOptionList::bindingOf(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= bindings_.size()) return nullptr;
    return bindings_[static_cast<std::size_t>(index)].get();
}

void SettingOptionList::addBinding(SettingBinding* binding) {
    if (!binding) return;
    bindings_.emplace_back(binding);
    binding->addListener(&listener_);
}

void SettingOptionList::loadValues() {
    if (loaded_) return;
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        setChecked(static_cast<std::int32_t>(i), bindings_[i]->get() != 0);
    loaded_ = 1;
}

void SettingOptionList::setChecked(std::int32_t index, bool checked) {
    const bool previous = isChecked(index);
    SettingBinding* binding = bindingOf(index);
    const bool writes =
        loaded_ && binding && previous != checked && index < static_cast<std::int32_t>(optionCount());
    if (writes && refusedAsLocked(*binding, checked ? 1 : 0)) return;
    OptionList::setChecked(index, checked);
    if (!writes) return;
    changedByUser_ = 1;
    if (!writeSetting([&] { binding->set(checked ? 1 : 0); })) OptionList::setChecked(index, previous);
}

void SettingOptionList::handleEvent(UIEvent& event) {
    std::vector<std::uint8_t> before(optionCount());
    for (std::size_t i = 0; i < before.size(); ++i)
        before[i] = isChecked(static_cast<std::int32_t>(i)) ? 1 : 0;
    OptionList::handleEvent(event);
    const Command* command = selectionCommand(event);
    if (!command || !loaded_) return;
    changedByUser_ = 1;
    const std::int32_t index = indexOf(reinterpret_cast<const Widget*>(command->value));
    SettingBinding* binding = bindingOf(index);
    if (!binding || static_cast<std::size_t>(index) >= before.size()) return;
    const bool checked = isChecked(index);
    const bool was = before[static_cast<std::size_t>(index)] != 0;
    if (checked != was && refusedAsLocked(*binding, checked ? 1 : 0)) {
        OptionList::setChecked(index, was);
        return;
    }
    if (!writeSetting([&] { binding->set(checked ? 1 : 0); }))
        OptionList::setChecked(index, before[static_cast<std::size_t>(index)] != 0);
}

void SettingOptionList::onSettingChanged() {
    bool changed = false;
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const bool value = bindings_[i]->get() != 0;
        if (value == isChecked(index)) continue;
        OptionList::setChecked(index, value);
        changed = true;
    }
    if (changed) DialogServices::requestUpdate();
}

}  // namespace ui
