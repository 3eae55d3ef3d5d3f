// What a setting-bound control holds instead of the setting itself: a binding
// that reads the value, writes it (a setting that refuses the value throws
// settings::SetSettingException), registers the control for change notices,
// and may refuse a change before anything is written, telling the user why.
// The scalar and text bindings live here; the settings pages make the bindings
// of their other typed settings (scaled values, indexes into candidates,
// several settings written at once).
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "settings/SettingsExceptions.h"

namespace os {
class PathSetting;
class StringSetting;
}  // namespace os

namespace ui {

class SettingBinding {
public:
    virtual ~SettingBinding();
    // A scalar value: a flag as 0 or 1, an enumeration or index, an integer.
    virtual std::int32_t get();
    // A text value, filled into out and returned.
    virtual os::String& get(os::String& out);
    virtual void set(std::int32_t value);
    virtual void set(const os::String& value);
    virtual void addListener(os::SettingListener* listener) = 0;
    virtual void removeListener(os::SettingListener* listener) = 0;
    // The kind a binding does not carry throws os::Exception: a control was
    // given a binding of the wrong kind.

    // Whether the change to value must be refused before it is written; a
    // control that hears yes calls explainLocked and keeps what it showed.
    // Nothing is refused here.
    virtual bool isLocked(std::int32_t value);
    virtual bool isLocked(const os::String& value);
    // Tells the user why a change was refused; nothing here.
    virtual void explainLocked();
};

// Owns another binding and forwards every operation to it: the bind
// operations of the controls wrap what a page hands them in one.
class ForwardingBinding final : public SettingBinding {
public:
    explicit ForwardingBinding(SettingBinding* wrapped);
    ~ForwardingBinding() override;

    std::int32_t get() override;
    os::String& get(os::String& out) override;
    void set(std::int32_t value) override;
    void set(const os::String& value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
    bool isLocked(std::int32_t value) override;
    bool isLocked(const os::String& value) override;
    void explainLocked() override;

    SettingBinding* wrapped() const { return wrapped_.get(); }

private:
    std::unique_ptr<SettingBinding> wrapped_;
};

// A flag, enumeration or integer setting, not owned.
template <class SettingType>
class ValueSettingBinding final : public SettingBinding {
public:
    explicit ValueSettingBinding(SettingType& setting) : setting_(setting) {}
    std::int32_t get() override { return static_cast<std::int32_t>(setting_.get()); }
    void set(std::int32_t value) override { setting_.set(static_cast<decltype(setting_.get())>(value)); }
    void addListener(os::SettingListener* listener) override {
        setting_.registry()->addListener(listener, setting_);
    }
    void removeListener(os::SettingListener* listener) override {
        setting_.registry()->removeListener(listener, setting_);
    }

private:
    SettingType& setting_;
};

// The observing binding some rows are built with: in every respect the
// standard binding of one typed setting.
template <class SettingType>
using SettingObserver = ValueSettingBinding<SettingType>;

// A text or path setting, not owned.  Paths travel as their text.
class StringSettingBinding final : public SettingBinding {
public:
    explicit StringSettingBinding(os::StringSetting& setting);
    explicit StringSettingBinding(os::PathSetting& setting);

    os::String& get(os::String& out) override;
    void set(const os::String& value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;

private:
    os::Setting& setting_;
    os::StringSetting* text_ = nullptr;
    os::PathSetting* path_ = nullptr;
};

// The listener a bound control registers: hands every notice to the control.
class BoundSettingListener final : public os::SettingListener {
public:
    explicit BoundSettingListener(std::function<void()> onChanged) : onChanged_(std::move(onChanged)) {}
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    void reset() { onChanged_ = nullptr; }

private:
    std::function<void()> onChanged_;
};

// Runs write inside one settings update batch, which is closed whatever
// happens.  False when the setting refused the value; any other exception
// passes on.
bool writeSetting(const std::function<void()>& write);

// Asks binding whether the change to value is locked; when it is, has it
// explain why and answers true: the caller then writes nothing.
bool refusedAsLocked(SettingBinding& binding, std::int32_t value);
bool refusedAsLocked(SettingBinding& binding, const os::String& value);

}  // namespace ui
