// A receiver on a pseudo-terminal: the port side is named like a serial
// device, and a thread plays the receiver's bytes into the other side.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace gps::testing {

// Raw from the start, so that nothing written before the port opens is
// echoed back; the test plays the receiver on the master side.
struct Pty {
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int master = -1;
    // Kept open so that the pair lives while the port is closed between attempts.
    int slave = -1;
    // The port side's device path; empty when no pair could be made.
    std::string name;
};

// Writes the epochs into a master side, over and over, one every few
// milliseconds (a receiver's pace, much quickened), until destroyed.
class PtyReplayer {
public:
    PtyReplayer(int master, std::vector<std::string> epochs);
    ~PtyReplayer();
    PtyReplayer(const PtyReplayer&) = delete;
    PtyReplayer& operator=(const PtyReplayer&) = delete;

private:
    void run();

    int master_;
    std::vector<std::string> epochs_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace gps::testing
