#include "base/system/ApplicationBaseSeam.h"

#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "base/collections/Vector.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/text/Printf.h"
#include "base/text/String.h"
#include "base/text/Utf.h"
#include "base/text/WideChar.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"

namespace os {

struct ApplicationState {
    // The application thread looks a handler up for every registered
    // message, one per GPS fix among them, so it reads a copy of the slots
    // without the mutex.  A table that grows is replaced, never freed while
    // the application lives, so that a lookup that loaded the old one still
    // reads valid slots; growing by half keeps all of them within three
    // times the newest.
    struct Table {
        std::uint32_t capacity = 0;
        std::unique_ptr<std::atomic<Functor*>[]> slots;
    };

    Mutex mutex;
    // Slot i holds the handler of id FirstRegisteredMessage - i; null is free.
    Vector<Functor*> handlers;
    // Every table made, the current one last; changed under the mutex.
    std::vector<std::unique_ptr<Table>> tables;
    std::atomic<Table*> current{nullptr};
    std::atomic<std::int32_t> lastStatusId{0};

    // Under the mutex.  False when there was no memory for a larger table.
    bool publish(std::uint32_t slot, Functor* handler) {
        Table* table = current.load(std::memory_order_relaxed);
        if (table == nullptr || slot >= table->capacity) {
            std::uint32_t capacity = table != nullptr ? table->capacity + table->capacity / 2 : 16;
            if (capacity <= slot) capacity = slot + 1;
            try {
                auto larger = std::make_unique<Table>();
                larger->capacity = capacity;
                larger->slots.reset(new std::atomic<Functor*>[capacity]);
                for (std::uint32_t i = 0; i < capacity; ++i) {
                    Functor* kept = table != nullptr && i < table->capacity
                                        ? table->slots[i].load(std::memory_order_relaxed)
                                        : nullptr;
                    larger->slots[i].store(kept, std::memory_order_relaxed);
                }
                tables.push_back(std::move(larger));
            } catch (const std::bad_alloc&) {
                return false;
            }
            table = tables.back().get();
            current.store(table, std::memory_order_release);
        }
        table->slots[slot].store(handler, std::memory_order_release);
        return true;
    }

    // Under the mutex: the slot is emptied in every table, old ones too.
    void withdraw(std::uint32_t slot) {
        for (const std::unique_ptr<Table>& table : tables)
            if (slot < table->capacity) table->slots[slot].store(nullptr, std::memory_order_release);
    }

    Functor* lookup(std::uint32_t slot) const {
        const Table* table = current.load(std::memory_order_acquire);
        if (table == nullptr || slot >= table->capacity) return nullptr;
        return table->slots[slot].load(std::memory_order_acquire);
    }
};

namespace {

std::atomic<ApplicationBaseSeam*> gInstance{nullptr};
std::atomic<std::uint64_t> gLastSerial{0};

}  // namespace

ThreadCrashReport::~ThreadCrashReport() { delete exception; }

ErrorMessageReport::~ErrorMessageReport() { delete message; }

StatusCommand::~StatusCommand() {
    delete title;
    delete text;
}

ApplicationBaseSeam* ApplicationBaseSeam::instance() { return gInstance.load(std::memory_order_acquire); }

ApplicationBaseSeam::ApplicationBaseSeam()
    : state_(new ApplicationState), serial_(gLastSerial.fetch_add(1, std::memory_order_relaxed) + 1) {
    gInstance.store(this, std::memory_order_release);
}

ApplicationBaseSeam::~ApplicationBaseSeam() {
    ApplicationBaseSeam* self = this;
    gInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    delete state_;
}

std::int32_t ApplicationBaseSeam::registerMessage(Functor* handler) {
    MutexLock lock(state_->mutex);
    Vector<Functor*>& handlers = state_->handlers;
    std::uint32_t slot = 0;
    while (slot < handlers.size() && handlers[slot] != nullptr) ++slot;
    const std::int32_t id = FirstRegisteredMessage - static_cast<std::int32_t>(slot);
    // Without memory for the entry the id is handed out unbound: its
    // messages are dropped, where 0 would have run as a built-in command.
    if (slot == handlers.size() && !handlers.pushBack(nullptr)) return id;
    if (!state_->publish(slot, handler)) {
        while (!handlers.isEmpty() && handlers.back() == nullptr) handlers.popBack();
        return id;
    }
    handlers[slot] = handler;
    return id;
}

void ApplicationBaseSeam::unregisterMessage(std::int32_t& id) {
    if (id > FirstRegisteredMessage) {
        id = 0;
        return;
    }
    MutexLock lock(state_->mutex);
    const std::int64_t slot = static_cast<std::int64_t>(FirstRegisteredMessage) - id;
    Vector<Functor*>& handlers = state_->handlers;
    if (slot < handlers.size()) {
        handlers[static_cast<std::uint32_t>(slot)] = nullptr;
        state_->withdraw(static_cast<std::uint32_t>(slot));
        // Trailing free slots go, so the table stays as small as the ids in use.
        while (!handlers.isEmpty() && handlers.back() == nullptr) handlers.popBack();
    }
    id = 0;
}

bool ApplicationBaseSeam::runRegisteredMessage(std::int32_t id, std::intptr_t parameter) {
    if (id > FirstRegisteredMessage) return false;
    const std::int64_t slot = static_cast<std::int64_t>(FirstRegisteredMessage) - id;
    Functor* handler = slot <= 0xFFFFFFFF ? state_->lookup(static_cast<std::uint32_t>(slot)) : nullptr;
    if (handler == nullptr) return false;
    handler->invoke(id, parameter);
    return true;
}

bool ApplicationBaseSeam::isApplicationThread() { return Thread::isMainThread(); }

std::int32_t ApplicationBaseSeam::beginStatus(const String& title, const String& text,
                                              const StatusFlagsRef& flags) {
    const std::int32_t id = state_->lastStatusId.fetch_add(1, std::memory_order_relaxed) + 1;
    if (isApplicationThread()) {
        showStatus(id, title, text, flags);
    } else {
        auto record = std::make_unique<StatusCommand>();
        record->id = id;
        record->flags = flags;
        record->title = new String(title);
        record->text = new String(text);
        postMessage(CommandBeginStatus, reinterpret_cast<std::intptr_t>(record.release()));
    }
    return id;
}

void ApplicationBaseSeam::setStatusValue(std::int32_t id, std::int32_t value, const StatusFlagsRef& flags) {
    if (isApplicationThread()) {
        showStatusValue(id, value, flags);
        return;
    }
    auto record = std::make_unique<StatusCommand>();
    record->id = id;
    record->value = value;
    record->flags = flags;
    postMessage(CommandUpdateStatus, reinterpret_cast<std::intptr_t>(record.release()));
}

void ApplicationBaseSeam::setStatusText(std::int32_t id, const String& text) {
    if (isApplicationThread()) {
        showStatusText(id, text);
        return;
    }
    auto record = std::make_unique<StatusCommand>();
    record->id = id;
    record->text = new String(text);
    postMessage(CommandUpdateStatus, reinterpret_cast<std::intptr_t>(record.release()));
}

void ApplicationBaseSeam::endStatus(std::int32_t id) {
    if (isApplicationThread()) {
        removeStatus(id);
        return;
    }
    auto record = std::make_unique<StatusCommand>();
    record->id = id;
    postMessage(CommandEndStatus, reinterpret_cast<std::intptr_t>(record.release()));
}

bool ApplicationBaseSeam::runStatusCommand(std::int32_t command, std::intptr_t parameter) {
    if (command != CommandBeginStatus && command != CommandUpdateStatus && command != CommandEndStatus)
        return false;
    std::unique_ptr<StatusCommand> record(reinterpret_cast<StatusCommand*>(parameter));
    if (!record) return true;
    switch (command) {
    case CommandBeginStatus:
        showStatus(record->id, record->title ? *record->title : String::emptyString(),
                   record->text ? *record->text : String::emptyString(), record->flags);
        break;
    case CommandUpdateStatus:
        if (record->text != nullptr)
            showStatusText(record->id, *record->text);
        else
            showStatusValue(record->id, record->value, record->flags);
        break;
    default:
        removeStatus(record->id);
        break;
    }
    return true;
}

void ApplicationBaseSeam::showStatus(std::int32_t, const String&, const String&, const StatusFlagsRef&) {}
void ApplicationBaseSeam::showStatusValue(std::int32_t, std::int32_t, const StatusFlagsRef&) {}
void ApplicationBaseSeam::showStatusText(std::int32_t, const String&) {}
void ApplicationBaseSeam::removeStatus(std::int32_t) {}

void ApplicationBaseSeam::vshowMessage(const char16_t* format, FormatArgList& args) {
    char16_t text[MessageBufferSize];
    const int n = formatCore(text, MessageBufferSize, nullptr, format ? format : u"", args);
    // A cut or exactly fitting text has no terminator of its own.
    if (n < 0 || n >= MessageBufferSize) text[MessageBufferSize - 1] = 0;
    showErrorBox(text);
}

void ApplicationBaseSeam::showErrorBox(const char16_t* text) {
    writeUtf8(2, text, wcslen16(text));
    writeUtf8(2, u"\n", 1);
}

}  // namespace os
