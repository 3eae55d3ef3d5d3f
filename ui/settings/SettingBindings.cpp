#include "ui/settings/SettingBindings.h"

#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "settings/SettingsExceptions.h"

namespace ui {

SettingBinding::~SettingBinding() = default;

std::int32_t SettingBinding::get() { throw os::Exception(u"The setting holds no number"); }

os::String& SettingBinding::get(os::String&) { throw os::Exception(u"The setting holds no text"); }

void SettingBinding::set(std::int32_t) { throw os::Exception(u"The setting holds no number"); }

void SettingBinding::set(const os::String&) { throw os::Exception(u"The setting holds no text"); }

bool SettingBinding::isLocked(std::int32_t) { return false; }

bool SettingBinding::isLocked(const os::String&) { return false; }

void SettingBinding::explainLocked() {}

// --- ForwardingBinding -------------------------------------------------------------------

ForwardingBinding::ForwardingBinding(SettingBinding* wrapped) : wrapped_(wrapped) {}

ForwardingBinding::~ForwardingBinding() = default;

std::int32_t ForwardingBinding::get() { return wrapped_->get(); }

os::String& ForwardingBinding::get(os::String& out) { return wrapped_->get(out); }

void ForwardingBinding::set(std::int32_t value) { wrapped_->set(value); }

void ForwardingBinding::set(const os::String& value) { wrapped_->set(value); }

void ForwardingBinding::addListener(os::SettingListener* listener) { wrapped_->addListener(listener); }

void ForwardingBinding::removeListener(os::SettingListener* listener) { wrapped_->removeListener(listener); }

bool ForwardingBinding::isLocked(std::int32_t value) { return wrapped_->isLocked(value); }

bool ForwardingBinding::isLocked(const os::String& value) { return wrapped_->isLocked(value); }

void ForwardingBinding::explainLocked() { wrapped_->explainLocked(); }

// --- StringSettingBinding ----------------------------------------------------------------

StringSettingBinding::StringSettingBinding(os::StringSetting& setting) : setting_(setting), text_(&setting) {}

StringSettingBinding::StringSettingBinding(os::PathSetting& setting) : setting_(setting), path_(&setting) {}

os::String& StringSettingBinding::get(os::String& out) {
    out = text_ ? text_->get() : path_->get().text();
    return out;
}

void StringSettingBinding::set(const os::String& value) {
    if (text_)
        text_->set(value);
    else
        path_->set(os::Path(value));
}

void StringSettingBinding::addListener(os::SettingListener* listener) {
    if (os::SettingsRegistry* registry = setting_.registry()) registry->addListener(listener, setting_);
}

void StringSettingBinding::removeListener(os::SettingListener* listener) {
    if (os::SettingsRegistry* registry = setting_.registry()) registry->removeListener(listener, setting_);
}

// --- Listener and writing ----------------------------------------------------------------

void BoundSettingListener::settingsChanged(const os::List<os::Setting*>&) {
    if (onChanged_) onChanged_();
}

bool writeSetting(const std::function<void()>& write) {
    os::SettingsRegistry& registry = os::SettingsRegistry::instance();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    try {
        write();
    } catch (const settings::SetSettingException&) {
        return false;
    }
    return true;
}

bool refusedAsLocked(SettingBinding& binding, std::int32_t value) {
    if (!binding.isLocked(value)) return false;
    binding.explainLocked();
    return true;
}

bool refusedAsLocked(SettingBinding& binding, const os::String& value) {
    if (!binding.isLocked(value)) return false;
    binding.explainLocked();
    return true;
}

}  // namespace ui
