// An application for tests: records every message posted to it, keeps the
// status entries it is shown, and delivers posted messages when told to, on
// the thread that asks (which stands for the application thread).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/system/ApplicationBaseSeam.h"
#include "base/threads/EventPump.h"

namespace os::testing {

struct PostedMessage {
    std::int32_t id;
    std::intptr_t parameter;
};

// One call of the status entry operations, as the application saw it.
struct StatusCall {
    enum Kind { Begin, Value, Text, End };
    Kind kind;
    std::int32_t id;
    std::int32_t value;    // Value only
    std::u16string title;  // Begin only
    std::u16string text;   // Begin and Text
    StatusFlagsRef flags;  // Begin and Value
};

class FakeApplication final : public ApplicationBaseSeam {
public:
    // The thread that builds the fake is its application thread.
    FakeApplication();
    // Frees the records of messages that were never delivered or taken.
    ~FakeApplication() override;

    void postMessage(std::int32_t id, std::intptr_t parameter) override;
    bool isApplicationThread() override;
    // Makes the calling thread the application thread.
    void becomeApplicationThread();

    // Every message posted so far, delivered or not, in posting order.
    std::vector<PostedMessage> posted();
    std::vector<std::int32_t> postedIds();
    // Waits until count messages with the id have been posted; false when
    // that has not happened after a minute (a hung test, not a measurement).
    bool waitForPosts(std::int32_t id, std::size_t count = 1);

    // Delivers the pending messages in order on the calling thread, as the
    // application's message loop would: registered ids go to their handlers,
    // status commands to the status entries; the records of other commands
    // stay for take*.  Messages posted meanwhile are delivered too.  Returns
    // how many were delivered.
    std::size_t deliver();
    // Delivers only the first pending message; false when none was pending.
    bool deliverOne();

    // Removes the first pending command of that kind and hands over its
    // record; null when there is none.
    std::unique_ptr<OutOfMemoryReport> takeOutOfMemory();
    std::unique_ptr<ThreadCrashReport> takeThreadCrash();
    std::unique_ptr<ErrorMessageReport> takeErrorMessage();

    std::vector<StatusCall> statusCalls();
    void clearStatusCalls();

    // The texts shown in the error box, in order.
    std::vector<std::u16string> errorBoxes();

protected:
    void showStatus(std::int32_t id, const String& title, const String& text,
                    const StatusFlagsRef& flags) override;
    void showStatusValue(std::int32_t id, std::int32_t value, const StatusFlagsRef& flags) override;
    void showStatusText(std::int32_t id, const String& text) override;
    void removeStatus(std::int32_t id) override;
    void showErrorBox(const char16_t* text) override;

private:
    bool popPending(PostedMessage& message);
    bool takePending(std::int32_t id, std::intptr_t& parameter);
    static void freeRecord(const PostedMessage& message);

    std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<PostedMessage> history_;
    std::vector<PostedMessage> pending_;
    std::vector<StatusCall> statusCalls_;
    std::vector<std::u16string> errorBoxes_;
    std::uint64_t applicationThread_;
};

// A pump that counts how often it was woken.
class CountingPump final : public EventPump {
public:
    void wake() override;
    std::uint32_t wakes();

private:
    std::mutex mutex_;
    std::uint32_t wakes_ = 0;
};

}  // namespace os::testing
