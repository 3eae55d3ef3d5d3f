// The progress of a long operation as the operation itself sees it: a range
// of steps, the step reached, a text, and the cancel request it polls.  The
// status entry that shows it to the user belongs to the implementation.
#pragma once

#include <cstdint>

namespace os {

class String;

class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;
    // The values the operation will pass to setPosition, first to last.
    virtual void setRange(std::int32_t first, std::int32_t last) = 0;
    virtual void setPosition(std::int32_t position) = 0;
    virtual void setText(const String& text) = 0;
    // True once somebody asked the operation to stop.
    virtual bool isCancelled() = 0;
};

}  // namespace os
