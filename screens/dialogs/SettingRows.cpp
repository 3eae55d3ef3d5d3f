/*
 * Keeps the text of a button in step with a bound setting. Changes of the setting and of the empty
 * path go through showStored, while setPath writes first and shows the new path only if the write
 * succeeded.
 */
#include "screens/dialogs/SettingRows.h"

#include "graphics/skin/NamedImages.h"
#include "ui/core/UIEvent.h"

namespace screens {

FileButton::FileButton(ui::Widget* parent)
    : ImageButton(parent, os::String(), graphics::img::kNpEditbox, nullptr, kFont),
      listener_([this] { showStored(); }) {}

FileButton::~FileButton() {
    if (binding_) binding_->removeListener(&listener_);
    listener_.reset();
}

void FileButton::bindSetting(ui::SettingBinding* binding) {
    // Ownership is taken at once, so a second binding is deleted on return while the first stays
    // in use.
    std::unique_ptr<ui::SettingBinding> offered(binding);
    if (binding_ || !offered) return;
    binding_ = std::move(offered);
    binding_->addListener(&listener_);
    showStored();
}

void FileButton::setEmptyPath(const os::String& path) {
    emptyPath_ = path;
    showStored();
}

void FileButton::setPath(const os::String& path) {
    // Without a binding there is nothing to write, and the path is only shown.
    if (binding_ && !ui::writeSetting([&] { binding_->set(path); })) return;
    setText(path.isEmpty() ? emptyPath_ : path);
}

os::String FileButton::path() { return text(); }

void FileButton::onClick(ui::UIEvent& event) {
    event.postCommand(new ui::Command(kValueChangeCommand, this));
    event.handled = 1;
}

void FileButton::showStored() {
    os::String stored;
    if (binding_) binding_->get(stored);
    setText(stored.isEmpty() ? emptyPath_ : stored);
}

}  // namespace screens
