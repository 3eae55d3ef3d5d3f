/*
 * Turns a text of recorded groups into a steady stream of events. makeRdsReplaySource() reads the
 * file up to a size limit, and parseRdsReplay() converts it line by line before a replay object
 * exists. Once switched on, a repeating timer calls onTimer(), which derives from the elapsed time
 * how many groups are due and dispatches those not yet sent, wrapping to the first group after the
 * last. The timer id doubles as the on/off state, with -1 meaning off.
 */
#include "services/traffic/tmc/RdsGroupReplay.h"

#include <utility>

#include "app/host/TimerService.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"

namespace services::traffic {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four blocks of one line without its comment; false when it is not
// four blocks of one to four hexadecimal digits.
bool parseLine(const char* p, const char* end, RdsGroup& group, bool& blank) {
    std::uint16_t blocks[4] = {};
    int count = 0;
    for (;;) {
        while (p < end && isBlank(*p)) ++p;
        if (p == end) break;
        if (count == 4) return false;
        std::uint32_t value = 0;
        int digits = 0;
        for (; p < end && !isBlank(*p); ++p, ++digits) {
            const int v = hexValue(*p);
            // The fifth digit is refused before it is shifted in, so value stays within 0xFFFF and
            // the cast below loses nothing.
            if (v < 0 || digits == 4) return false;
            value = value << 4 | std::uint32_t(v);
        }
        blocks[count++] = std::uint16_t(value);
    }
    blank = count == 0;
    if (blank) return true;
    // Too few blocks are caught here, a fifth one at the top of the loop.
    if (count != 4) return false;
    group = RdsGroup{blocks[0], blocks[1], blocks[2], blocks[3]};
    return true;
}

}  // namespace

std::vector<RdsGroup> parseRdsReplay(const char* text, std::size_t size, const os::String& name) {
    std::vector<RdsGroup> groups;
    const char* const end = text + size;
    std::uint32_t lineNumber = 0;
    for (const char* line = text; line < end;) {
        ++lineNumber;
        const char* stop = line;
        while (stop < end && *stop != '\n') ++stop;
        // A last line without a newline ends the loop by setting next to end.
        const char* next = stop < end ? stop + 1 : end;
        const char* contentEnd = line;
        while (contentEnd < stop && *contentEnd != '#') ++contentEnd;
        // The carriage return of a CRLF line is cut off, as it is no hexadecimal digit. On a line
        // with a comment it lies behind the "#" and is already excluded.
        if (contentEnd == stop && contentEnd > line && contentEnd[-1] == '\r') --contentEnd;
        RdsGroup group;
        bool blank = false;
        if (!parseLine(line, contentEnd, group, blank))
            throw os::FormatException(os::String::format(
                u"RDS group file %ls, line %u: not four hexadecimal blocks of up to four digits", name,
                lineNumber));
        if (!blank) groups.push_back(group);
        line = next;
    }
    if (groups.empty())
        throw os::FormatException(os::String::format(u"RDS group file %ls holds no group", name));
    return groups;
}

// timers is kept by reference and used by the destructor, so it must outlive this object.
RdsGroupReplay::RdsGroupReplay(std::vector<RdsGroup> groups, app::TimerService& timers)
    : groups_(std::move(groups)), timers_(timers) {}

// The timer holds a pointer to the member tick_, so it has to be stopped before the members go.
RdsGroupReplay::~RdsGroupReplay() { switchOff(); }

bool RdsGroupReplay::switchOn(std::int32_t) {
    // A second call leaves a running replay at its position.
    if (isOn()) return true;
    // Without groups, onTimer() would index an empty vector and divide by zero.
    if (groups_.empty()) return false;
    timerId_ = timers_.startTimer(kTimerMs, &tick_);
    if (timerId_ == -1) return false;
    next_ = 0;
    periodStart_ = os::getTickCount();
    sentInPeriod_ = 0;
    sent_ = 0;
    return true;
}

void RdsGroupReplay::switchOff() {
    if (!isOn()) return;
    timers_.killTimer(timerId_);
    timerId_ = -1;
}

void RdsGroupReplay::onTimer() {
    if (!isOn()) return;
    const std::uint32_t now = os::getTickCount();
    // Unsigned subtraction stays right when the tick count wraps past zero.
    const std::uint32_t elapsed = now - periodStart_;
    // Counting from the period's start keeps rounding from adding up: 50 ms gives 5700 / 10000 = 0
    // groups, 100 ms gives 1, 1000 ms gives 11. The 64-bit product cannot overflow.
    const std::uint64_t due = std::uint64_t(elapsed) * kGroupsPer10s / kPeriodMs;
    std::uint64_t count = due > sentInPeriod_ ? due - sentInPeriod_ : 0;
    // With nothing sent yet, 13 groups are due after 1141 ms, so a stall of that length counts as
    // behind.
    const bool behind = count > kMaxBurst;
    if (behind) count = kMaxBurst;
    // A receiver of the event may switch the replay off, so isOn() is asked before each group, and
    // position and counters are advanced before the dispatch.
    for (std::uint64_t i = 0; i < count && isOn(); ++i) {
        RdsGroupEvent event(groups_[next_]);
        next_ = (next_ + 1) % groups_.size();
        ++sentInPeriod_;
        ++sent_;
        dispatcher_.dispatch(event);
    }
    if (behind) {
        // The time lost is not made up: the rate starts afresh from now.
        periodStart_ = now;
        sentInPeriod_ = 0;
    } else if (elapsed >= kPeriodMs && sentInPeriod_ >= kGroupsPer10s) {
        // Subtracting rather than resetting keeps the surplus: at 10100 ms 115 groups are sent,
        // and the new period starts at 100 ms with 1. The test on sentInPeriod_ keeps the
        // subtraction from wrapping if the loop ended early.
        periodStart_ += kPeriodMs;
        sentInPeriod_ -= kGroupsPer10s;
    }
}

std::unique_ptr<RdsGroupReplay> makeRdsReplaySource(const os::Path& path, app::TimerService& timers) {
    if (path.isEmpty() || !os::File::isFile(path)) return nullptr;
    if (os::File::size(path) > RdsGroupReplay::kMaxFileSize)
        throw os::FormatException(os::String::format(u"RDS group file %ls is too large", path.text()));
    std::vector<char> bytes;
    try {
        os::FileInputStream in(path.text());
        char block[4096];
        for (;;) {
            const std::uint32_t got = in.read(block, sizeof block);
            if (got == 0) break;
            bytes.insert(bytes.end(), block, block + got);
            // The limit is checked again on the bytes actually read, since the file may grow after
            // its size was taken.
            if (bytes.size() > RdsGroupReplay::kMaxFileSize)
                throw os::FormatException(
                    os::String::format(u"RDS group file %ls is too large", path.text()));
        }
    } catch (const os::IOException&) {
        return nullptr;
    }
    // Parsing stands outside the try block, so a malformed or empty file raises its error to the
    // caller instead of giving null.
    return std::make_unique<RdsGroupReplay>(parseRdsReplay(bytes.data(), bytes.size(), path.text()), timers);
}

}  // namespace services::traffic
