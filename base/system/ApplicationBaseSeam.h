// What the base library needs of the application object.  The application
// core derives from it; until then tests may install a stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/FormatArgs.h"
#include "base/threads/StatusFlags.h"

namespace os {

class ESEH;
class Functor;
class String;
struct ApplicationState;

// Record of command CommandOutOfMemory: a negative request asks the
// application to shut down after its message.
struct OutOfMemoryReport {
    std::int32_t requestedBytes;
    std::size_t availableBytes;
};

// Record of command CommandThreadCrash.  When rethrow is set the application
// thread throws the copy as its own crash; otherwise it only reports it.
// Deleting the record deletes the copy.
struct ThreadCrashReport {
    ThreadCrashReport(ESEH* copy, bool rethrowIt) : exception(copy), rethrow(rethrowIt) {}
    ~ThreadCrashReport();
    ThreadCrashReport(const ThreadCrashReport&) = delete;
    ThreadCrashReport& operator=(const ThreadCrashReport&) = delete;

    ESEH* exception;
    bool rethrow;
};

// Record of command CommandErrorMessage: a message for the error box; with
// fatal set the application shuts down after showing it.  Deleting the record
// deletes the message.
struct ErrorMessageReport {
    ErrorMessageReport(String* text, bool isFatal) : message(text), fatal(isFatal) {}
    ~ErrorMessageReport();
    ErrorMessageReport(const ErrorMessageReport&) = delete;
    ErrorMessageReport& operator=(const ErrorMessageReport&) = delete;

    String* message;
    bool fatal;
};

// Record of the status commands posted from other threads.  The strings are
// owned copies; for CommandUpdateStatus a text means a text update, none a
// value update.  The flags travel as a shared reference, so a command that
// arrives after its worker ended still finds them.
struct StatusCommand {
    StatusCommand() = default;
    ~StatusCommand();
    StatusCommand(const StatusCommand&) = delete;
    StatusCommand& operator=(const StatusCommand&) = delete;

    std::int32_t id = -1;
    std::int32_t value = 0;
    StatusFlagsRef flags;
    String* title = nullptr;
    String* text = nullptr;
};

class ApplicationBaseSeam {
public:
    // Commands the base library posts, with the record each carries.
    static constexpr std::int32_t CommandOutOfMemory = -28;   // OutOfMemoryReport*
    static constexpr std::int32_t CommandThreadCrash = -29;   // ThreadCrashReport*
    static constexpr std::int32_t CommandErrorMessage = -37;  // ErrorMessageReport*
    static constexpr std::int32_t CommandEndStatus = 38;      // StatusCommand*
    static constexpr std::int32_t CommandBeginStatus = 39;    // StatusCommand*
    static constexpr std::int32_t CommandUpdateStatus = 40;   // StatusCommand*
    // Registered message ids count down from here.
    static constexpr std::int32_t FirstRegisteredMessage = -1000;

    // The live application object: null before its constructor ran and after
    // its destructor.
    static ApplicationBaseSeam* instance();
    // A number no other application object of this process has had, so that
    // one made later at a gone one's address is not taken for it.
    std::uint64_t serial() const { return serial_; }

    // Queues a message or command for the application thread and returns at
    // once.  A parameter that is a heap record is owned by the receiver.
    virtual void postMessage(std::int32_t id, std::intptr_t parameter) = 0;

    // Binds the handler to the free message id nearest to
    // FirstRegisteredMessage and returns it; the handler stays the caller's.
    // Without memory to bind it the id comes back unbound.
    std::int32_t registerMessage(Functor* handler);
    // Frees the id and sets it to 0; 0 and unknown ids are ignored.
    void unregisterMessage(std::int32_t& id);
    // For the application thread's message loop: invokes the handler bound
    // to id with the parameter as its flag; false when none is bound.  A
    // handler is unregistered on the application thread (or while no message
    // of its id can be delivered), since the call runs without a lock.
    bool runRegisteredMessage(std::int32_t id, std::intptr_t parameter);

    // Status entries of long operations.  On the application thread they
    // reach the entry operations below at once; on any other thread they
    // post the matching command, which the application's command handler
    // passes to runStatusCommand.  Ids are a running count, handed out at
    // once on every thread.
    std::int32_t beginStatus(const String& title, const String& text, const StatusFlagsRef& flags);
    void setStatusValue(std::int32_t id, std::int32_t value, const StatusFlagsRef& flags);
    void setStatusText(std::int32_t id, const String& text);
    void endStatus(std::int32_t id);
    // Runs a posted status command and frees its record; false (record left
    // alone) for any other command.
    bool runStatusCommand(std::int32_t command, std::intptr_t parameter);

    // Whether the caller runs on the application thread: by default the
    // thread recorded as the main thread.
    virtual bool isApplicationThread();

    // Formats the text into a buffer of MessageBufferSize units (a longer
    // text is cut) and shows it in the application's error box; returns
    // when the box is closed.
    static constexpr int MessageBufferSize = 520;
    template <class... A>
    void showMessage(const char16_t* format, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        vshowMessage(format, list);
    }
    void vshowMessage(const char16_t* format, FormatArgList& args);

protected:
    ApplicationBaseSeam();
    virtual ~ApplicationBaseSeam();
    ApplicationBaseSeam(const ApplicationBaseSeam&) = delete;
    ApplicationBaseSeam& operator=(const ApplicationBaseSeam&) = delete;

    // The status entry operations of the application, on its own thread.
    virtual void showStatus(std::int32_t id, const String& title, const String& text,
                            const StatusFlagsRef& flags);
    virtual void showStatusValue(std::int32_t id, std::int32_t value, const StatusFlagsRef& flags);
    virtual void showStatusText(std::int32_t id, const String& text);
    virtual void removeStatus(std::int32_t id);

    // The error box, titled with the application's product name.  Without a
    // window (the base default) the text goes to the debug output, stderr.
    virtual void showErrorBox(const char16_t* text);

private:
    ApplicationState* state_;
    std::uint64_t serial_;
};

}  // namespace os
