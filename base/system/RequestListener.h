// Requests that another process leaves for the program in a shared block
// (received text messages, for example), delivered to the handlers the
// program has registered.
//
// The program itself never opens the shared block, so the listener's thread
// does not run and stop() finds it not initialised; a component that does
// receive such requests opens the block with initialize().
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"

namespace os {

class String;

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // Offered a request on the listener's thread; true when the handler has
    // taken it (no later handler sees it).  originator is only what the
    // writer of the block put there (at most 256 characters), never a
    // verified sender; name is empty.  Anything for the user interface goes
    // over to the application thread.
    virtual bool handle(const String& originator, const String& name, const String& text) = 0;
};

class RequestListener {
public:
    // The shared block: a 32-bit count of pending requests, then records of
    // RecordSize bytes, each a zero-terminated UTF-16 originator in its first
    // OriginatorBytes and a zero-terminated UTF-16 text in the rest.
    static constexpr std::uint32_t RecordSize = 1536;
    static constexpr std::uint32_t OriginatorBytes = 512;
    static constexpr std::uint32_t TextBytes = 1024;

    // The handler list, made empty on first use; null only when it could not
    // be made.  Change it through addHandler and removeHandler while the
    // listener runs.
    static Vector<RequestHandler*>* handlers();
    // Appends a handler; false when memory ran out.
    static bool addHandler(RequestHandler* handler);
    // Removes the first occurrence; false when the handler was not there.
    // Once it returns, the listener no longer calls that handler.
    static bool removeHandler(RequestHandler* handler);
    // Frees the handler list (at shut-down).
    static void release();

    // Opens (or makes, with room for capacity requests) the owner-only
    // objects called name and starts the listener's thread.  False when they
    // cannot be opened safely or the thread does not start.
    static bool initialize(const char* name, std::uint32_t capacity = 16);
    static bool isInitialized();
    // Stops the thread and closes the objects; nothing to do when the
    // listener was never initialised.  Always true.
    static bool stop();
};

}  // namespace os
