// A callable object handed to the application: a message handler bound to a
// registered message id, or a work item run once on the application thread.
#pragma once

#include <cstdint>

namespace os {

class Functor {
public:
    virtual ~Functor() = default;
    // For a message handler: the id posted and its parameter taken as a flag.
    // Work items are called with the id of the queue that ran them and 0.
    virtual void invoke(std::int32_t messageId, std::intptr_t flag) = 0;
};

}  // namespace os
