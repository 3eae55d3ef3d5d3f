// Progress of a long operation, shown by the application as a status entry:
// a title, a text line, a value from 0 to 100 and a cancel flag the user can
// set.  Reports are throttled (at most one per 500 ms and per 5 units unless
// forced), so setValue may sit in an inner loop.  A progress with an empty
// title is silent and never talks to the application.  It may be used on any
// thread; every state change happens under one lock shared by all progress
// objects.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/threads/StatusFlags.h"

namespace os {

class Progress;

// The interface of progress reporters; on its own it reports nothing and
// counts as cancelled.
class ProgressBase {
public:
    ProgressBase(const String& text, std::int32_t minimum, std::int32_t maximum);
    virtual ~ProgressBase() = default;
    ProgressBase(const ProgressBase&) = delete;
    ProgressBase& operator=(const ProgressBase&) = delete;

    virtual void setText(const String& text);
    // Percent of the input range.
    virtual void setPercent(std::int32_t, bool = false) {}
    // Percent of the part low..high of the input range.
    virtual void setPercentOf(std::int32_t, std::int32_t, std::int32_t, bool = false) {}
    // A value in the input range.
    virtual void setValue(std::int32_t, bool = false) {}
    virtual void setInputRange(std::int32_t minimum, std::int32_t maximum);
    virtual std::int32_t minimum() const { return minimum_; }
    virtual std::int32_t maximum() const { return maximum_; }
    virtual bool isCancelled() const { return true; }
    virtual void cancel() {}
    // A progress for the part from..to of this one's input range, counting
    // minimum..maximum on its own; owned by this one.
    virtual Progress* subRange(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return nullptr; }

protected:
    std::int32_t outputStart_ = 0;
    std::int32_t outputEnd_ = 100;
    std::int32_t minimum_;
    std::int32_t maximum_;
    String text_;
};

class Progress : public ProgressBase {
public:
    // Without flags the progress makes its own; the screen that shows the
    // status entry sets them on Cancel and when it goes away.  Unless the
    // title is empty, the application shows a status entry from now on.
    Progress(const String& title, const String& text, std::int32_t minimum, std::int32_t maximum,
             StatusFlagsRef flags = nullptr);
    // Ends the status entry (a sub-range leaves it to its parent) and deletes
    // the current sub-range.
    ~Progress() override;

    void setText(const String& text) override;
    void setPercent(std::int32_t percent, bool force = false) override;
    void setPercentOf(std::int32_t low, std::int32_t high, std::int32_t percent, bool force = false) override;
    void setValue(std::int32_t value, bool force = false) override;
    void setInputRange(std::int32_t minimum, std::int32_t maximum) override;
    bool isCancelled() const override;
    void cancel() override;
    // Replaces (and deletes) the previous sub-range.  The sub-range moves the
    // same status entry within its part of this progress's output range.
    Progress* subRange(std::int32_t from, std::int32_t to, std::int32_t minimum,
                       std::int32_t maximum) override;

    // The status entry's id; -1 when none is shown.
    std::int32_t statusId() const { return id_; }
    bool isSilent() const { return silent_; }
    // The part of 0..100 this progress moves in.
    std::int32_t outputStart() const { return outputStart_; }
    std::int32_t outputEnd() const { return outputEnd_; }
    const String& text() const { return text_; }
    const StatusFlagsRef& flags() const { return flags_; }

private:
    struct SubRangeOf {};
    Progress(const Progress& parent, SubRangeOf);

    std::int32_t id_ = -1;
    StatusFlagsRef flags_;
    bool silent_;
    bool ownsEntry_ = true;
    String title_;
    std::int32_t lastValue_ = 0;
    std::uint32_t lastTick_ = 0;
    Progress* subRange_ = nullptr;
};

}  // namespace os
