// The stand-in for an FM receiver: plays RDS groups recorded in a file, at
// the rate a station sends them (11.4 groups a second), over and over while
// it is switched on.  The program registers it as the TMC receiver when
// "TMCDataPath" names a readable file.
//
// The file holds one group per line, four hexadecimal blocks A B C D of up
// to four digits each, separated by spaces or tabs; "#" starts a comment
// that runs to the end of the line, and blank lines are skipped:
//
//   # station D123, location table 42, service 17
//   D123 3410 0A93 CD46
//   D123 8408 4065 3039
//
// A line that is not four blocks makes the whole file refused, with the
// line named in the error; nothing of such a file is played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/Functor.h"
#include "base/text/String.h"
#include "services/traffic/tmc/TmcReceiver.h"

namespace app {
class TimerService;
}  // namespace app

namespace os {
class Path;
}  // namespace os

namespace services::traffic {

// The groups of a replay text; name is what the error messages call it.
// Throws os::FormatException for a line that is not four blocks and for a
// text without any group.
std::vector<RdsGroup> parseRdsReplay(const char* text, std::size_t size, const os::String& name);

class RdsGroupReplay final : public TmcReceiver {
public:
    // Groups per ten seconds.
    static constexpr std::uint32_t kGroupsPer10s = 114;
    static constexpr std::uint32_t kPeriodMs = 10000;
    // How often the timer looks for due groups.
    static constexpr std::uint32_t kTimerMs = 50;
    // The most groups one timer call sends: after a stall the replay goes
    // on at its rate rather than rushing the backlog out.
    static constexpr std::uint32_t kMaxBurst = 12;
    // Replay files are small; a larger one is no replay file.
    static constexpr std::uint64_t kMaxFileSize = 16u << 20;

    // groups must not be empty.
    RdsGroupReplay(std::vector<RdsGroup> groups, app::TimerService& timers);
    ~RdsGroupReplay() override;
    RdsGroupReplay(const RdsGroupReplay&) = delete;
    RdsGroupReplay& operator=(const RdsGroupReplay&) = delete;

    // Starts from the first group; the argument is not used (there is
    // nothing to tune).  False when the timer service runs no timer.
    bool switchOn(std::int32_t argument) override;
    void switchOff() override;
    os::EventDispatcher& groupEvents() override { return dispatcher_; }

    bool isOn() const { return timerId_ != -1; }
    const std::vector<RdsGroup>& groups() const { return groups_; }
    // Groups sent since the replay was switched on.
    std::uint64_t sentCount() const { return sent_; }

private:
    class Tick final : public os::Functor {
    public:
        explicit Tick(RdsGroupReplay& owner) : owner_(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner_.onTimer(); }

    private:
        RdsGroupReplay& owner_;
    };

    void onTimer();

    std::vector<RdsGroup> groups_;
    app::TimerService& timers_;
    os::EventDispatcher dispatcher_;
    Tick tick_{*this};
    std::int32_t timerId_ = -1;
    std::size_t next_ = 0;
    // The tick count of the current period's start and the groups sent in
    // it.
    std::uint32_t periodStart_ = 0;
    std::uint32_t sentInPeriod_ = 0;
    std::uint64_t sent_ = 0;
};

// The replay source of the file at path, or null when path is empty or
// names no readable file.  A file that is not a replay file throws
// os::FormatException with the file and the line named.
std::unique_ptr<RdsGroupReplay> makeRdsReplaySource(const os::Path& path, app::TimerService& timers);

}  // namespace services::traffic
