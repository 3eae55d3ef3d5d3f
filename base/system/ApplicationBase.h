// What the base library needs of the application object.  The application
// core derives from it; until then tests may install a stand-in.
#pragma once

#include <cstdint>

namespace os {

class ApplicationBase {
public:
    // The live application object: null before its constructor ran and after
    // its destructor.
    static ApplicationBase* instance();

    // Queues a message or command for the application thread and returns at
    // once.  A parameter that is a heap record is owned by the receiver.
    virtual void postMessage(std::int32_t id, std::intptr_t parameter) = 0;

protected:
    ApplicationBase();
    virtual ~ApplicationBase();
    ApplicationBase(const ApplicationBase&) = delete;
    ApplicationBase& operator=(const ApplicationBase&) = delete;
};

}  // namespace os
