#include "app/window/MainPlatformWindow.h"

#include <cxxabi.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

#include "app/events/WindowEvents.h"
#include "app/window/InstanceMessage.h"
#include "app/window/NativeDialog.h"
#include "app/window/WindowClassInfo.h"
#include "app/window/WindowMessages.h"
#include "base/files/Path.h"
#include "base/streams/CrashReport.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/Utf.h"
#include "base/threads/Event.h"
#include "platform/FileSystem.h"
#include "platform/GLLibrary.h"
#include "platform/SdlDialogs.h"

namespace app {

namespace {

MainPlatformWindow* gInstance = nullptr;

// The program file as the program names files; empty when it lies outside
// the device root.
// A call handed to the window thread.  Whoever waits for it is released
// when it ran, and also when its message is dropped unrun (the loop ended).
struct WindowThreadCall {
    std::function<void()> work;
    os::Event done{true, false};
};

struct CallTicket {
    explicit CallTicket(std::shared_ptr<WindowThreadCall> c) : call(std::move(c)) {}
    CallTicket(CallTicket&& other) noexcept = default;
    CallTicket& operator=(CallTicket&&) = delete;
    ~CallTicket() {
        if (call) call->done.set();
    }
    std::shared_ptr<WindowThreadCall> call;
};

std::uint32_t windowThreadCallMessage() {
    static const std::uint32_t id = registerWindowMessage(u"orvalis.windowThreadCall");
    return id;
}
const std::uint32_t kRegisterAtStartUp = windowThreadCallMessage();

os::String programFile() {
    std::string device;
    if (!platform::executablePath(device)) return os::String();
    return os::Path::toBackslashes(os::fromUtf8(device.c_str(), device.size())).text();
}

// The type's name as written in the source, where the runtime can tell it.
std::string typeName(const std::type_info* type) {
    if (type == nullptr) return "unknown type";
    int status = 0;
    char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : type->name();
    std::free(readable);
    return name;
}

}  // namespace

std::string describeException(std::exception_ptr exception) {
    if (!exception) return "no exception";
    try {
        std::rethrow_exception(exception);
    } catch (const os::ESEH& fault) {
        char text[96];
        std::snprintf(text, sizeof text, "hardware exception 0x%08" PRIX32 " at 0x%" PRIxPTR, fault.code(),
                      fault.address());
        return text;
    } catch (const os::Exception& error) {
        const std::string kind = typeName(&typeid(error));
        if (error.messageText().isEmpty()) return kind + " without a message";
        return toSystemText(error.messageText()) + " (" + kind + ")";
    } catch (const std::exception& error) {
        return std::string(error.what()) + " (" + typeName(&typeid(error)) + ")";
    } catch (...) {
        return "an exception of type " + typeName(abi::__cxa_current_exception_type());
    }
}

// --- ApplicationThread --------------------------------------------------------------

ApplicationThread::~ApplicationThread() { stop(); }

bool ApplicationThread::begin(const os::String& programPath, const os::Vector<os::String>& arguments) {
    programPath_ = programPath;
    arguments_ = arguments;
    return startAndWait(kPriority);
}

void ApplicationThread::run() {
    try {
        std::int32_t result = 0;
        if (entry_.startup) result = entry_.startup(programPath_, arguments_);
        result_.store(result, std::memory_order_release);
    } catch (...) {
        // The terminate path normally ends the process; should it return,
        // the loop must still end, or the program would hang without its
        // application thread.
        handleEscape(std::current_exception());
    }
    // The scene drew on this thread: its EGL state goes before the window
    // thread can end the process.
    platform::GLLibrary::releaseThread();
    platformWindow_.close();
}

bool ApplicationThread::handleEscape(std::exception_ptr escaped, const std::string& where) {
    // Marked first: whatever follows, the program no longer ends normally.
    faulted_.store(true, std::memory_order_release);
    // Said before anything else runs: the terminate path below ends the
    // process, and the crash text of a fault may go to a box or a log that
    // whoever started the program never sees.
    try {
        const std::string program = toSystemText(platformWindow_.description().className());
        writeToStandardError(program + ": the program stopped" + (where.empty() ? "" : " " + where) + ": " +
                             describeException(escaped) + "\n");
    } catch (...) {
        // No memory for the line: the end itself must still come.
    }
    const bool haveApplication = os::ApplicationBaseSeam::instance() != nullptr;
    try {
        std::rethrow_exception(escaped);
    } catch (const os::ESEH& fault) {
        if (haveApplication && entry_.checkInstallation) {
            try {
                entry_.checkInstallation();
            } catch (const os::Exception&) {
            }
        }
        try {
            os::formatStructuredException(fault);
        } catch (const os::Exception&) {
        }
    } catch (...) {
    }
    if (!haveApplication) return false;
    terminateApplication();
    return true;
}

void ApplicationThread::terminateApplication() {
    // The terminate path ends the process; without one, or should it
    // return, run ends the loop after this.
    if (!entry_.terminate) return;
    try {
        entry_.terminate(0);
    } catch (const os::Exception&) {
    }
}

// --- MainPlatformWindow --------------------------------------------------------------

MainPlatformWindow* MainPlatformWindow::instance() { return gInstance; }

MainPlatformWindow::MainPlatformWindow(WindowClassInfo& description)
    : description_(description), connections_(std::make_unique<os::EventConnections>(this)), thread_(*this) {
    description_.addHook(kMessageCreate, this, &MainPlatformWindow::onCreate);
    description_.addHook(kMessageHelp, this, &MainPlatformWindow::onHelp);
    description_.addHook(kMessageDeviceChange, this, &MainPlatformWindow::onDeviceChange);
    description_.addHook(kMessageKeyDown, this, &MainPlatformWindow::onKeyDown);
    description_.addHook(kMessageKeyUp, this, &MainPlatformWindow::onKeyUp);
    description_.addHook(kMessageSysKeyDown, this, &MainPlatformWindow::onSysKeyDown);
    description_.addHook(kMessageSysKeyUp, this, &MainPlatformWindow::onKeyUp);
    description_.addHook(kMessageChar, this, &MainPlatformWindow::onChar);
    description_.addHook(kMessageCopyData, this, &MainPlatformWindow::onCopyData);
    description_.addHook(kMessageEraseBackground, this, &MainPlatformWindow::onEraseBackground);
    description_.addHook(messages::startOsMain(), this, &MainPlatformWindow::onStartOsMain);
    description_.addHook(windowThreadCallMessage(), this, &MainPlatformWindow::onWindowThreadCall);
    description_.addHook(kMessageDestroy, this, &MainPlatformWindow::onDestroy);
    gInstance = this;
}

MainPlatformWindow::~MainPlatformWindow() {
    // The run may still close the window through this object: it ends first.
    thread_.stop();
    listener_.reset();
    connections_->clear();
    if (gInstance == this) gInstance = nullptr;
}

void MainPlatformWindow::setWaitCursor(bool on) {
    if (services_.setWaitCursor) {
        services_.setWaitCursor(on);
        return;
    }
    callOnWindowThread([this, on] {
        if (!description_.hasWindow()) return;
        if (waitCursor_ == nullptr) waitCursor_ = std::make_unique<platform::WaitCursor>();
        waitCursor_->show(on);
    });
}

void MainPlatformWindow::messageBox(const os::String& caption, const os::String& text) {
    if (services_.messageBox) {
        services_.messageBox(caption, text);
        return;
    }
    callOnWindowThread([&] { showMessageBox(caption, text); });
}

std::int32_t MainPlatformWindow::askYesNoNever(const os::String& caption, const os::String& text,
                                               const os::String& yes, const os::String& no,
                                               const os::String& never) {
    if (services_.askYesNoNever) return services_.askYesNoNever(caption, text, yes, no, never);
    // A question that never got asked (the loop ended first) is answered
    // No, as closing the dialog is.
    std::int32_t answer = kNo;
    callOnWindowThread([&] { answer = app::askYesNoNever(caption, text, yes, no, never); });
    return answer;
}

void MainPlatformWindow::sendToOtherInstances(std::uint32_t command, const void* data, std::uint32_t length) {
    if (services_.sendInstanceMessage) {
        services_.sendInstanceMessage(command, data, length);
        return;
    }
    sendInstanceMessage(command, data, length);
}

bool MainPlatformWindow::listenForInstances() {
    if (listener_ != nullptr && listener_->isListening()) return true;
    listener_ = std::make_unique<InstanceListener>(
        [this](std::uint32_t command, const os::ByteBuffer& data) { postInstanceCommand(command, data); });
    return listener_->start();
}

void MainPlatformWindow::callOnWindowThread(const std::function<void()>& work) {
    if (description_.isWindowThread() || !description_.hasWindow()) {
        work();
        return;
    }
    auto call = std::make_shared<WindowThreadCall>();
    call->work = work;
    if (!description_.postWith(windowThreadCallMessage(), 0, CallTicket(call))) return;
    call->done.wait();
}

void MainPlatformWindow::onWindowThreadCall(std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    if (lParam == 0) return;
    CallTicket& ticket = payloadOf<CallTicket>(lParam);
    // The ticket releases the caller when the message's payload goes, after
    // this hook, whether the work ran or threw.
    if (ticket.call) ticket.call->work();
}

void MainPlatformWindow::onDestroy(std::uint32_t, std::uintptr_t, std::intptr_t) {
    // The cursor belongs to the video system, which goes with the window.
    waitCursor_.reset();
}

void MainPlatformWindow::close() { description_.postClose(); }

bool MainPlatformWindow::postInstanceCommand(std::uint32_t command, const os::ByteBuffer& data) {
    return description_.postWith(kMessageCopyData, command, os::ByteBuffer(data));
}

std::uintptr_t* MainPlatformWindow::windowHandleCell() {
    if (handleCell_ == nullptr) handleCell_ = std::make_unique<std::uintptr_t>(description_.window().id());
    return handleCell_.get();
}

MainPlatformWindow::KeyCode MainPlatformWindow::translateKey(std::uintptr_t virtualKey) {
    switch (virtualKey) {
    case 8:
    case 9:
    case 13:
    case 37:
    case 38:
    case 39:
    case 40:
        return {1, static_cast<std::uint8_t>(virtualKey)};
    case 27:
        return {1, 3};
    case 32:
        return {1, 2};
    default:
        return {0, static_cast<std::uint8_t>(virtualKey & 0xFF)};
    }
}

void MainPlatformWindow::onCreate(std::uint32_t, std::uintptr_t, std::intptr_t) {
    // Posted, not called: the application starts once creation is over.
    description_.post(messages::startOsMain());
}

void MainPlatformWindow::onHelp(std::uint32_t, std::uintptr_t, std::intptr_t) {
    HelpRequestEvent event;
    eventDispatcher().dispatch(event);
}

void MainPlatformWindow::onDeviceChange(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    if (wParam != kDeviceRemoveComplete) return;
    DeviceRemovedEvent event;
    eventDispatcher().dispatch(event);
}

void MainPlatformWindow::onKeyDown(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    const KeyCode key = translateKey(wParam);
    KeyDownEvent event(key.kind, key.code, description_.keyModifiers());
    eventDispatcher().dispatch(event);
}

void MainPlatformWindow::onSysKeyDown(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // Keys held with Alt are taken once, not repeated.
    const auto state = static_cast<std::uint32_t>(lParam);
    if ((state & kKeyWasDownBit) != 0 || (state & 0xFFFFu) > 1) return;
    onKeyDown(message, wParam, lParam);
}

void MainPlatformWindow::onKeyUp(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    const KeyCode key = translateKey(wParam);
    KeyUpEvent event(key.kind, key.code, description_.keyModifiers());
    eventDispatcher().dispatch(event);
}

void MainPlatformWindow::onChar(std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
    CharEvent event(static_cast<char16_t>(wParam), description_.keyModifiers() + CharEvent::kCharacterFlag);
    eventDispatcher().dispatch(event);
}

void MainPlatformWindow::onCopyData(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam) {
    if (lParam == 0) return;
    InstanceCommandEvent event(static_cast<std::uint32_t>(wParam), payloadOf<os::ByteBuffer>(lParam));
    eventDispatcher().dispatch(event);
}

void MainPlatformWindow::onEraseBackground(std::uint32_t, std::uintptr_t, std::intptr_t) {
    EraseBackgroundEvent event;
    eventDispatcher().dispatch(event);
}

void MainPlatformWindow::onStartOsMain(std::uint32_t, std::uintptr_t, std::intptr_t) {
    thread_.begin(programFile(), arguments_);
}

}  // namespace app
