#include "base/system/SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/system/FatalError.h"
#include "base/text/Utf.h"
#include "platform/InstanceChannel.h"
#include "platform/Process.h"

namespace os {

const char16_t SingleInstance::MutexName[] = u"{EC81C8FC-1DF3-413B-AD57-0A11F928758B}";

namespace {

std::atomic<SingleInstance*> gInstance{nullptr};
FatalExitHook gPreviousExitHook = nullptr;

std::string toUtf8(const String& text) {
    std::string out(std::size_t(text.length()) * 3, '\0');
    const char16_t* src = text.c_str();
    char* dst = out.data();
    utf16ToUtf8(src, src + text.length(), dst, out.data() + out.size(), true);
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

void tearDownOnFatalExit() {
    if (SingleInstance* guard = gInstance.load()) guard->destroy();
    if (gPreviousExitHook) gPreviousExitHook();
}

}  // namespace

SingleInstance& SingleInstance::instance() {
    static SingleInstance guard;
    static const bool hooked = [] {
        gInstance.store(&guard);
        gPreviousExitHook = setFatalExitHook(&tearDownOnFatalExit);
        return true;
    }();
    (void)hooked;
    return guard;
}

SingleInstance::SingleInstance(const char* hostFolder) {
    auto* holder = new (std::nothrow) LockHolder{-1};
    if (!holder) {
        failure_ = "no memory for the single-instance lock";
        return;
    }
    const std::string folder = hostFolder ? std::string(hostFolder) : platform::instanceFolder();
    const std::string path = folder + "/" + toUtf8(String(MutexName)) + ".lock";
    std::uint32_t error = 0;
    holder->lock = platform::openInstanceLock(path, error);
    if (holder->lock < 0) failure_ = "cannot lock " + path + ": " + std::strerror(errno);
    if (holder->lock >= 0 && error == AlreadyExists) alreadyRunning_ = true;
    holder_.store(holder);
}

SingleInstance::~SingleInstance() {
    destroy();
    SingleInstance* self = this;
    gInstance.compare_exchange_strong(self, nullptr);
}

bool SingleInstance::hasMutex() const {
    const LockHolder* holder = holder_.load();
    return holder && holder->lock >= 0;
}

void SingleInstance::requestRestart(const Vector<String>& arguments) {
    restartRequested_ = true;
    restartArguments_.assign(arguments);
}

void SingleInstance::destroy() {
    // The fatal-error exit may race the exit destructors: whoever takes the
    // holder does the work.
    LockHolder* holder = holder_.exchange(nullptr);
    if (!holder) return;
    if (holder->lock >= 0) {
        platform::closeInstanceLock(holder->lock);
        holder->lock = -1;
    }
    if (restartRequested_) restart();
    delete holder;
}

void SingleInstance::restart() {
    const std::string executable =
        restartExecutable_.isEmpty() ? platform::executablePath() : toUtf8(restartExecutable_);
    // Every argument goes over as one argument of its own: joined into one
    // line, a stored path with blanks would come back as several arguments
    // (and could turn into options of the new instance).
    std::vector<std::string> arguments;
    arguments.reserve(restartArguments_.size());
    for (const String& a : restartArguments_) arguments.push_back(toUtf8(a));
    // A restart that cannot be started is given up silently.
    platform::spawnProcess(executable, arguments);
}

}  // namespace os
