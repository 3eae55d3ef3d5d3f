/*
 * Turns SIGTERM and SIGINT into calls of an ordinary callback on a watcher thread. block must come
 * first, so that the signals stay pending for the signalfd the constructor opens; run polls that
 * descriptor beside an eventfd and reads one signal at a time. The destructor writes the eventfd
 * and joins the thread before it closes either descriptor.
 */
#include "platform/TerminationSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

namespace platform {

sigset_t TerminationSignals::signalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

bool TerminationSignals::block() {
    const sigset_t set = signalSet();
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

bool TerminationSignals::unblock() {
    const sigset_t set = signalSet();
    return pthread_sigmask(SIG_UNBLOCK, &set, nullptr) == 0;
}

void TerminationSignals::endBySignal(int signal) {
    // The default action is restored before the unblocking, because a signal already pending is
    // delivered as soon as the mask lets it through.
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    // Only when the default action did not end the process.
    _exit(128 + signal);
}

TerminationSignals::TerminationSignals(Callback callback) : callback_(std::move(callback)) {
    const sigset_t set = signalSet();
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
    // The stop request wakes the poll at once; a flag alone would wait for
    // the next signal.
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    // No thread starts without both descriptors; the destructor still closes the one that was
    // made.
    if (signalFd_ < 0 || stopFd_ < 0) return;
    thread_ = std::thread([this] { run(); });
}

TerminationSignals::~TerminationSignals() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        while (write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        // Waits for a callback in progress to return.
        thread_.join();
    }
    if (signalFd_ >= 0) close(signalFd_);
    if (stopFd_ >= 0) close(stopFd_);
}

void TerminationSignals::run() {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop is looked at first: a signal that arrives along with it is left unread and
        // stays pending.
        if ((fds[1].revents & POLLIN) != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        signalfd_siginfo info{};
        const ssize_t got = read(signalFd_, &info, sizeof info);
        if (got != static_cast<ssize_t>(sizeof info)) continue;
        if (callback_) callback_(static_cast<int>(info.ssi_signo));
    }
}

}  // namespace platform
