/*
 * Runs one voice pack installation at a time as a small state machine around task_, which is set
 * exactly while an operation is running. start() opens a status entry and creates the task, and a
 * timer then copies the task's progress into the entry and looks for a cancel. The task announces
 * its end with the message registered in the constructor, and onMessage() collects the result,
 * makes the pack current and tells the listener. Both ends drop the task before calling the
 * listener, so isRunning() is already false there. The binding at the end maps the current pack to
 * its list index.
 */
#include "screens/voice/VoicePackDownload.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/voice/VoiceScreenServices.h"
#include "settings/Settings.h"
#include "settings/SettingsExceptions.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

VoicePackDownload::VoicePackDownload(VoiceScreenServices& services, VoicePackDownloadListener& listener)
    : services_(services), listener_(listener) {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        messageId_ = application->registerMessage(&messageHandler_);
}

// The timer and the message go first, so neither handler can be called while the rest is taken
// down. The listener is not told.
VoicePackDownload::~VoicePackDownload() {
    stopTimer();
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->unregisterMessage(messageId_);
    task_.reset();
    endStatusEntry();
}

os::String VoicePackDownload::sizeText(std::int32_t packIndex) {
    os::String size;
    os::Units::formatByteSize(size, services_.downloadSize(packIndex), false);
    return size;
}

// False has two meanings: after a declined question the listener has heard cancelled(), but when
// no task could be created it hears nothing and the caller has to react to the result.
bool VoicePackDownload::start(std::int32_t packIndex, bool ask) {
    const os::String name = services_.packName(packIndex);
    if (ask) {
        const os::String size = sizeText(packIndex);
        if (!ui::askYesNo(os::tr(u"Do you want to download and install voice pack \"%ls\" (%ls)?").c_str(),
                          name, size)) {
            listener_.cancelled();
            return false;
        }
    }
    // Fresh flags for each operation, so a cancel from an earlier one cannot end this one. The
    // status entry shares them, which is how its Cancel reaches onTimer().
    flags_ = os::StatusFlags::make();
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        statusEntry_ = application->beginStatus(os::tr(u"Starting installation..."), os::String(), flags_);
    task_ = services_.createInstallTask(packIndex, messageId_);
    if (!task_) {
        endStatusEntry();
        return false;
    }
    flags_->clearCancel();
    // Any state other than 0 on the first tick then counts as a change and sets the text.
    lastState_ = 0;
    packIndex_ = packIndex;
    packName_ = name;
    // The timer of a finished operation runs on until its next tick. If a new start comes before
    // that, the running timer is used again instead of a second one being started.
    if (timerId_ == -1) timerId_ = ui::Toolkit::startTimer(kProgressPeriod, &timerHandler_);
    return true;
}

bool VoicePackDownload::offerUpdate(std::int32_t packIndex) {
    const os::String name = services_.packName(packIndex);
    const os::String size = sizeText(packIndex);
    if (!ui::askYesNo(
            os::tr(u"Voice pack \"%ls\" can be updated (%ls to download). Do you want to update it?").c_str(),
            name, size)) {
        listener_.cancelled();
        return false;
    }
    start(packIndex, false);
    return true;
}

void VoicePackDownload::onTimer() {
    if (!task_) {
        stopTimer();
        return;
    }
    std::int32_t state = 0;
    std::uint32_t done = 0, total = 0;
    task_->progress(state, done, total);
    os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance();
    if (state != lastState_) {
        lastState_ = state;
        os::String text;
        if (state == VoicePackTask::kConnecting)
            text = os::tr(u"Connecting to server...");
        else if (state == VoicePackTask::kDownloading)
            text = os::String::format(os::tr(u"Downloading voice pack '%ls'...").c_str(), packName_);
        else if (state == VoicePackTask::kInstalling)
            text = os::String::format(os::tr(u"Installing voice pack '%ls'...").c_str(), packName_);
        if (application && !text.isEmpty()) application->setStatusText(statusEntry_, text);
    }
    // A total of 0 means the size is not known yet, and the division is left out. The product is
    // made in 64 bits because 50,000,000 bytes * 100 no longer fits into 32. The result is cut:
    // 199 of 200 gives 99.
    if (total != 0 && application)
        application->setStatusValue(statusEntry_,
                                    static_cast<std::int32_t>(std::uint64_t{done} * 100 / total), flags_);
    if (flags_ && flags_->cancelled()) {
        endStatusEntry();
        task_.reset();
        listener_.cancelled();
    }
}

// A message that arrives after a cancel finds no task and does nothing more. Otherwise everything
// needed is copied out of the task before it is destroyed, so the error box below opens with no
// operation running.
void VoicePackDownload::onMessage() {
    endStatusEntry();
    if (!task_) return;
    const bool failed = task_->hasFailed();
    const os::String error = task_->errorText();
    const os::String result = task_->result();
    task_.reset();
    if (failed) {
        ui::showErrorBox(os::tr(u"Error installing voice pack \"%ls\":\n%ls").c_str(), packName_, error);
        listener_.failed();
        return;
    }
    // The pack must be recorded as installed before it is selected, because a pack that is not
    // installed may be refused.
    services_.setInstalled(packIndex_, result);
    services_.selectPack(packIndex_);
    listener_.installed();
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(kPacksChangedMessage, 0);
}

void VoicePackDownload::endStatusEntry() {
    // -1 means that no entry is open, so the different ways to the end can all call this without
    // closing an entry twice.
    if (statusEntry_ == -1) return;
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->endStatus(statusEntry_);
    statusEntry_ = -1;
}

// Killing the timer also sets timerId_ back to -1, which start() relies on to know that it needs a
// new one.
void VoicePackDownload::stopTimer() { ui::Toolkit::killTimer(timerId_); }

// --- The binding ------------------------------------------------------------------------------

std::int32_t VoicePackBinding::get() { return services_.currentPack(); }

void VoicePackBinding::set(std::int32_t index) {
    if (!services_.selectPack(index))
        throw settings::SetSettingException(os::String::format(u"Can't set %ls setting", u"VoicePack"));
}

// The value of this binding is an index, but what is stored is the VoicePack text setting, so its
// changes are what the listener is told about.
void VoicePackBinding::addListener(os::SettingListener* listener) {
    os::StringSetting& setting = settings::Settings::instance().VoicePack;
    setting.registry()->addListener(listener, setting);
}

void VoicePackBinding::removeListener(os::SettingListener* listener) {
    os::StringSetting& setting = settings::Settings::instance().VoicePack;
    setting.registry()->removeListener(listener, setting);
}

}  // namespace screens
