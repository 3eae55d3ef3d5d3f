/*
 * Maps values of an input range onto a part of 0..100 and hands them to the application's status
 * entry. The constructor begins the entry and the destructor ends it; in between, setPercent leads
 * to setPercentOf and that to setValue, where scaling and throttling take place. Sub-ranges report
 * to the same entry with the same flags, but have their own output part and throttle state. These
 * calls nest while holding the shared lock, so it has to be recursive.
 */
#include "base/threads/Progress.h"

#include <algorithm>
#include <atomic>

#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/threads/Mutex.h"

namespace os {

namespace {

// Counted in output units (0..100), not in units of the input range.
constexpr std::int32_t kMinimumStep = 5;
constexpr std::uint32_t kMinimumInterval = 500;

// The one lock of every progress object, so that a worker may update a
// progress while the application thread reads it.
Mutex& statusLock() {
    static Mutex lock;
    return lock;
}

// Made at start-up, before any thread may report progress.
[[maybe_unused]] const bool gStatusLockReady = (statusLock(), true);

// Needs minimum < maximum, or it would divide by zero; callers check that first. The 64-bit
// differences keep a range wider than 31 bits from overflowing.
float clampedFraction(std::int64_t value, std::int32_t minimum, std::int32_t maximum) {
    const float fraction = static_cast<float>(value - minimum) /
                           static_cast<float>(static_cast<std::int64_t>(maximum) - minimum);
    return std::clamp(fraction, 0.0f, 1.0f);
}

}  // namespace

ProgressBase::ProgressBase(const String& text, std::int32_t minimum, std::int32_t maximum)
    : minimum_(minimum), maximum_(maximum), text_(text) {}

void ProgressBase::setText(const String& text) { text_ = text; }

void ProgressBase::setInputRange(std::int32_t minimum, std::int32_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

Progress::Progress(const String& title, const String& text, std::int32_t minimum, std::int32_t maximum,
                   StatusFlagsRef flags)
    : ProgressBase(text, minimum, maximum),
      flags_(flags ? std::move(flags) : StatusFlags::make()),
      silent_(title.isEmpty()),
      title_(title) {
    MutexLock lock(statusLock());
    if (silent_) return;
    if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance())
        id_ = application->beginStatus(title_, text_, flags_);
}

// Starts with an empty text and the parent's whole input and output range; subRange narrows them
// afterwards. As it does not own the entry, its destructor leaves the entry open.
Progress::Progress(const Progress& parent, SubRangeOf)
    : ProgressBase(String(), parent.minimum_, parent.maximum_),
      id_(parent.id_),
      // One set of flags for the whole operation.
      flags_(parent.flags_),
      silent_(parent.silent_),
      ownsEntry_(false),
      title_(parent.title_),
      lastValue_(parent.lastValue_),
      lastTick_(parent.lastTick_) {
    outputStart_ = parent.outputStart_;
    outputEnd_ = parent.outputEnd_;
}

Progress::~Progress() {
    MutexLock lock(statusLock());
    if (!silent_ && ownsEntry_ && id_ != -1) {
        if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance()) {
            // An exception leaving a destructor would end the program.
            try {
                application->endStatus(id_);
            } catch (const Exception&) {
                // The entry may already be gone with its window.
            }
        }
    }
    // The child's destructor takes the same lock again and deletes its own sub-range in turn.
    delete subRange_;
}

void Progress::setText(const String& text) {
    MutexLock lock(statusLock());
    if (silent_) return;
    text_ = text;
    // The text is kept even when there is no entry to show it.
    if (id_ == -1) return;
    if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance())
        application->setStatusText(id_, text_);
}

void Progress::setPercent(std::int32_t percent, bool force) {
    if (silent_) return;
    MutexLock lock(statusLock());
    setPercentOf(minimum(), maximum(), percent, force);
}

void Progress::setPercentOf(std::int32_t low, std::int32_t high, std::int32_t percent, bool force) {
    if (silent_) return;
    // Multiplies in 64 bits before dividing, then clamps: 10..20 at 150 percent gives 25, cut to
    // 20; at -10 percent it gives 9, raised to 10.
    std::int64_t value = low + (static_cast<std::int64_t>(high) - low) * percent / 100;
    if (value < low) value = low;
    if (value > high) value = high;
    setValue(static_cast<std::int32_t>(value), force);
}

void Progress::setValue(std::int32_t value, bool force) {
    MutexLock lock(statusLock());
    if (silent_ || minimum_ >= maximum_) return;
    const float fraction = clampedFraction(value, minimum_, maximum_);
    // Rounds down: in 0..1000 with the full output range, 60 shows 6 and 999 shows 99.
    const auto shown = static_cast<std::int32_t>(static_cast<float>(outputStart_) +
                                                 static_cast<float>(outputEnd_ - outputStart_) * fraction);
    // Also drops a step backwards; that needs force.
    if (!force && shown < lastValue_ + kMinimumStep) return;
    const std::uint32_t now = getTickCount();
    // The unsigned difference stays right when the tick counter wraps around.
    if (!force && now - lastTick_ < kMinimumInterval) return;
    if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance())
        application->setStatusValue(id_, shown, flags_);
    // Forced reports count too, so the next unforced one is measured from them.
    lastValue_ = shown;
    lastTick_ = now;
}

void Progress::setInputRange(std::int32_t minimum, std::int32_t maximum) {
    MutexLock lock(statusLock());
    ProgressBase::setInputRange(minimum, maximum);
}

// A screen that went away stops the operation as a Cancel does.
bool Progress::isCancelled() const { return flags_->stopRequested(); }

void Progress::cancel() { flags_->cancel(); }

Progress* Progress::subRange(std::int32_t from, std::int32_t to, std::int32_t minimum, std::int32_t maximum) {
    MutexLock lock(statusLock());
    auto* child = new Progress(*this, SubRangeOf{});
    // Pointers to the previous sub-range are invalid from here on. The new child is built first,
    // so a failure there leaves the old one in place.
    delete subRange_;
    subRange_ = child;
    // Positions in an empty range have no fraction, so the child stays a plain copy and the passed
    // range is ignored.
    if (outputStart_ >= outputEnd_ || minimum_ >= maximum_) return child;
    child->minimum_ = minimum;
    child->maximum_ = maximum;
    const float span = static_cast<float>(outputEnd_ - outputStart_);
    const auto at = [&](std::int32_t position) {
        return static_cast<std::int32_t>(static_cast<float>(outputStart_) +
                                         span * clampedFraction(position, minimum_, maximum_));
    };
    child->outputStart_ = at(from);
    // A reversed part collapses to its start: 90..10 becomes 90..90.
    child->outputEnd_ = at(std::max(from, to));
    // The first unforced report then needs 5 units from the start of the part: in 50..75 it comes
    // at 55.
    child->lastValue_ = child->outputStart_;
    return child;
}

}  // namespace os
