/*
 * Opens a raw pseudo-terminal pair and replays prepared bytes into its master side from a
 * background thread. The replayer only borrows the descriptor that Pty closes, so it must be
 * destroyed before the Pty.
 */
#include "gps/testing/PtyReceiver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <utility>

namespace gps::testing {

Pty::Pty() {
    char path[256] = {};
    if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) return;
    name = path;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
}

Pty::~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
}

PtyReplayer::PtyReplayer(int master, std::vector<std::string> epochs)
    : master_(master), epochs_(std::move(epochs)) {
    thread_ = std::thread([this] { run(); });
}

PtyReplayer::~PtyReplayer() {
    stop_ = true;
    thread_.join();
}

void PtyReplayer::run() {
    // Without this return, the modulo below would divide by zero.
    if (epochs_.empty()) return;
    for (std::size_t i = 0; !stop_; i = (i + 1) % epochs_.size()) {
        const std::string& epoch = epochs_[i];
        std::size_t done = 0;
        while (done < epoch.size() && !stop_) {
            const ssize_t n = ::write(master_, epoch.data() + done, epoch.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                // The master is non-blocking, so a full buffer makes write fail at once; waiting
                // at most 10 ms for room lets the loop notice stop_ soon, and the destructor's
                // join return.
                pollfd p{master_, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace gps::testing
