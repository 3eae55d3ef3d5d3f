// One download and installation of a voice pack, from the user's yes to the
// end: the question, the install task with its progress in an application
// status entry (with Cancel), the error box when it fails, and the choice of
// the installed pack.  The owner hears how it ended through its listener.
// One operation at a time; the owner starts the next one only after the
// listener was called.
//
// Application thread only: the task's end arrives as a posted application
// message and its progress is polled by a timer.
#pragma once

#include <cstdint>
#include <memory>

#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/StatusFlags.h"
#include "ui/settings/SettingBindings.h"

namespace screens {

class VoicePackTask;
class VoiceScreenServices;

class VoicePackDownloadListener {
public:
    virtual ~VoicePackDownloadListener() = default;
    // The user declined or cancelled.
    virtual void cancelled() = 0;
    // The installation failed; the error was shown already.
    virtual void failed() = 0;
    // The pack was installed and made current.
    virtual void installed() = 0;
};

class VoicePackDownload {
public:
    static constexpr std::uint32_t kProgressPeriod = 500;
    // Posted once a pack was installed: open voice screens reload the list.
    static constexpr std::int32_t kPacksChangedMessage = 57;

    VoicePackDownload(VoiceScreenServices& services, VoicePackDownloadListener& listener);
    // Stops the timer and a running task.
    ~VoicePackDownload();
    VoicePackDownload(const VoicePackDownload&) = delete;
    VoicePackDownload& operator=(const VoicePackDownload&) = delete;

    // With ask, asks first.  True when the task was started.
    bool start(std::int32_t packIndex, bool ask);
    // Asks whether to update the pack; true when the update was started.
    bool offerUpdate(std::int32_t packIndex);

    // A tick of the progress timer.
    void onTimer();
    // The task's completion message.
    void onMessage();

    bool isRunning() const { return task_ != nullptr; }
    std::int32_t messageId() const { return messageId_; }
    std::int32_t timerId() const { return timerId_; }
    std::int32_t statusEntry() const { return statusEntry_; }
    std::int32_t packIndex() const { return packIndex_; }
    const os::StatusFlagsRef& statusFlags() const { return flags_; }

private:
    class TimerHandler final : public os::Functor {
    public:
        explicit TimerHandler(VoicePackDownload& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner_.onTimer(); }

    private:
        VoicePackDownload& owner_;
    };
    class MessageHandler final : public os::Functor {
    public:
        explicit MessageHandler(VoicePackDownload& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner_.onMessage(); }

    private:
        VoicePackDownload& owner_;
    };

    // The download size as the questions show it.
    os::String sizeText(std::int32_t packIndex);
    void endStatusEntry();
    void stopTimer();

    VoiceScreenServices& services_;
    VoicePackDownloadListener& listener_;
    TimerHandler timerHandler_{*this};
    MessageHandler messageHandler_{*this};
    std::int32_t messageId_ = 0;
    std::int32_t packIndex_ = -1;
    std::int32_t timerId_ = -1;
    std::unique_ptr<VoicePackTask> task_;
    std::int32_t lastState_ = 0;
    os::String packName_;
    os::StatusFlagsRef flags_;
    std::int32_t statusEntry_ = -1;
};

// A control bound to the current voice pack: the index of the pack in the
// list.
class VoicePackBinding final : public ui::SettingBinding {
public:
    explicit VoicePackBinding(VoiceScreenServices& services) : services_(services) {}
    std::int32_t get() override;
    // Throws settings::SetSettingException when the pack cannot be made current.
    void set(std::int32_t index) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;

private:
    VoiceScreenServices& services_;
};

}  // namespace screens
