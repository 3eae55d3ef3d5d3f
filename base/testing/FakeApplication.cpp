/*
 * Plays the application's part in tests: it records what is posted to it and runs the messages
 * only when the test asks. Each post goes into history_, which is kept for checks, and into
 * pending_, from which deliver runs it or a take function hands its record to the test. Running a
 * status command leads to the show functions, which note their arguments in statusCalls_. One
 * mutex guards these lists, so any thread may post while the test waits or looks.
 */
#include "base/testing/FakeApplication.h"

#include <chrono>

#include "base/text/String.h"
#include "base/threads/SystemThread.h"

namespace os::testing {

namespace {

// Copies by length, so the recorded text doesn't depend on the String and keeps any zero
// characters inside it.
std::u16string toStd(const String& text) { return std::u16string(text.c_str(), text.length()); }

}  // namespace

FakeApplication::FakeApplication() : applicationThread_(currentThreadId()) {}

// Frees what was neither delivered nor taken. history_ holds the same pointers without owning
// them, so freeing through it too would delete records twice. No lock is taken: posting must have
// ended by now.
FakeApplication::~FakeApplication() {
    for (const PostedMessage& message : pending_) freeRecord(message);
}

// The parameter is a record's address for these ids only, and the id alone tells its type. Other
// messages may carry plain numbers, so the default leaves them alone. A new command with a heap
// record needs its case here.
void FakeApplication::freeRecord(const PostedMessage& message) {
    switch (message.id) {
    case CommandOutOfMemory:
        delete reinterpret_cast<OutOfMemoryReport*>(message.parameter);
        break;
    case CommandThreadCrash:
        delete reinterpret_cast<ThreadCrashReport*>(message.parameter);
        break;
    case CommandErrorMessage:
        delete reinterpret_cast<ErrorMessageReport*>(message.parameter);
        break;
    case CommandBeginStatus:
    case CommandUpdateStatus:
    case CommandEndStatus:
        delete reinterpret_cast<StatusCommand*>(message.parameter);
        break;
    default:
        break;
    }
}

void FakeApplication::postMessage(std::int32_t id, std::intptr_t parameter) {
    std::lock_guard<std::mutex> lock(mutex_);
    history_.push_back({id, parameter});
    pending_.push_back({id, parameter});
    // Wakes all waiters, since each may wait for a different id or count.
    posted_.notify_all();
}

bool FakeApplication::isApplicationThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return currentThreadId() == applicationThread_;
}

void FakeApplication::becomeApplicationThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    applicationThread_ = currentThreadId();
}

std::vector<PostedMessage> FakeApplication::posted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return history_;
}

std::vector<std::int32_t> FakeApplication::postedIds() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::int32_t> ids;
    for (const PostedMessage& message : history_) ids.push_back(message.id);
    return ids;
}

// Counts in history_, so posts made before the call or already delivered count too; a count of 0
// returns at once. False means a minute passed without enough posts.
bool FakeApplication::waitForPosts(std::int32_t id, std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return posted_.wait_for(lock, std::chrono::minutes(1), [&] {
        std::size_t seen = 0;
        for (const PostedMessage& message : history_) seen += message.id == id ? 1 : 0;
        return seen >= count;
    });
}

// Takes the oldest message that can be run. With a crash report followed by a status command
// pending, it returns the status command and leaves the report for takeThreadCrash.
bool FakeApplication::popPending(PostedMessage& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        // Commands whose records the test takes stay where they are.
        if (it->id == CommandOutOfMemory || it->id == CommandThreadCrash || it->id == CommandErrorMessage)
            continue;
        message = *it;
        pending_.erase(it);
        return true;
    }
    return false;
}

bool FakeApplication::deliverOne() {
    PostedMessage message;
    if (!popPending(message)) return false;
    // Runs after popPending has released the mutex: handlers may post or call the show functions,
    // which lock it again and would deadlock. What isn't a status command goes to the registered
    // handlers.
    if (!runStatusCommand(message.id, message.parameter)) runRegisteredMessage(message.id, message.parameter);
    return true;
}

// Also runs messages that handlers post meanwhile and counts them, so a handler that keeps posting
// to itself would keep this from returning.
std::size_t FakeApplication::deliver() {
    std::size_t delivered = 0;
    while (deliverOne()) ++delivered;
    return delivered;
}

// Removes the oldest message with this id, which passes ownership of its record to the caller.
// Without one, parameter stays unchanged.
bool FakeApplication::takePending(std::int32_t id, std::intptr_t& parameter) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->id != id) continue;
        parameter = it->parameter;
        pending_.erase(it);
        return true;
    }
    return false;
}

// Null when none is pending. The cast relies on the id, as in freeRecord; the entry has left
// pending_, so the destructor won't free the record again.
std::unique_ptr<OutOfMemoryReport> FakeApplication::takeOutOfMemory() {
    std::intptr_t parameter = 0;
    if (!takePending(CommandOutOfMemory, parameter)) return nullptr;
    return std::unique_ptr<OutOfMemoryReport>(reinterpret_cast<OutOfMemoryReport*>(parameter));
}

std::unique_ptr<ThreadCrashReport> FakeApplication::takeThreadCrash() {
    std::intptr_t parameter = 0;
    if (!takePending(CommandThreadCrash, parameter)) return nullptr;
    return std::unique_ptr<ThreadCrashReport>(reinterpret_cast<ThreadCrashReport*>(parameter));
}

std::unique_ptr<ErrorMessageReport> FakeApplication::takeErrorMessage() {
    std::intptr_t parameter = 0;
    if (!takePending(CommandErrorMessage, parameter)) return nullptr;
    return std::unique_ptr<ErrorMessageReport>(reinterpret_cast<ErrorMessageReport*>(parameter));
}

std::vector<StatusCall> FakeApplication::statusCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return statusCalls_;
}

void FakeApplication::clearStatusCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    statusCalls_.clear();
}

std::vector<std::u16string> FakeApplication::errorBoxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return errorBoxes_;
}

void FakeApplication::showErrorBox(const char16_t* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    errorBoxes_.emplace_back(text);
}

void FakeApplication::showStatus(std::int32_t id, const String& title, const String& text,
                                 const StatusFlagsRef& flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    statusCalls_.push_back({StatusCall::Begin, id, 0, toStd(title), toStd(text), flags});
}

void FakeApplication::showStatusValue(std::int32_t id, std::int32_t value, const StatusFlagsRef& flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    statusCalls_.push_back({StatusCall::Value, id, value, {}, {}, flags});
}

void FakeApplication::showStatusText(std::int32_t id, const String& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    statusCalls_.push_back({StatusCall::Text, id, 0, {}, toStd(text), nullptr});
}

void FakeApplication::removeStatus(std::int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    statusCalls_.push_back({StatusCall::End, id, 0, {}, {}, nullptr});
}

// The count rises before the pump wakes, so a thread it wakes already sees the new number. The
// inner block ends the lock first, so EventPump::wake runs without mutex_ held.
void CountingPump::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wakes_;
    }
    EventPump::wake();
}

std::uint32_t CountingPump::wakes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wakes_;
}

}  // namespace os::testing
