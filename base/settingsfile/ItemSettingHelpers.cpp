/*
 * Supplies the guards, buffer growth and number parsers for settings that hold many items. Each
 * lock class finds the registry's value lock through the setting when it is built and keeps the
 * pointer, so the registry has to outlive the guard. Both parsers run on one digit loop and write
 * their result only on success.
 */
#include "base/settingsfile/ItemSettingHelpers.h"

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/String.h"
#include "base/threads/RWLock.h"

namespace os {

namespace {

RWLock* valueLockOf(const Setting& setting) {
    SettingsRegistry* registry = setting.registry();
    return registry ? &registry->valueLock() : nullptr;
}

// Digits from position to the end, added to value; false on anything else,
// on no digit at all, or when the total passes limit.
bool accumulateDigits(const String& text, std::uint32_t position, std::uint64_t limit, std::uint64_t& value) {
    const std::uint32_t n = text.length();
    if (position >= n) return false;
    value = 0;
    for (std::uint32_t i = position; i < n; ++i) {
        const char16_t c = *text.charAt(i);
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        // Tested after each digit, so the next step starts from at most 4294967295 and its product
        // stays far inside 64 bits. With that limit 4294967295 passes and 4294967296 is refused.
        if (value > limit) return false;
    }
    return true;
}

}  // namespace

ItemValueReadLock::ItemValueReadLock(const Setting& setting) : lock_(valueLockOf(setting)) {
    if (lock_) lock_->lockRead();
}

ItemValueReadLock::~ItemValueReadLock() {
    if (lock_) lock_->unlockRead();
}

ItemValueWriteLock::ItemValueWriteLock(const Setting& setting) : lock_(valueLockOf(setting)) {
    if (lock_) lock_->lockWrite();
}

ItemValueWriteLock::~ItemValueWriteLock() {
    if (lock_) lock_->unlockWrite();
}

void makeRoom(String& text, std::uint32_t more) {
    const std::uint64_t needed = std::uint64_t(text.length()) + more;
    if (needed <= text.capacity()) return;
    // With capacity 100, length 90 and 20 more, 110 units are needed and 200 reserved. Doubling
    // gives way to the exact need once it would pass 0x7FFFFFFF.
    std::uint64_t room = std::uint64_t(text.capacity()) * 2;
    if (room < needed) room = needed;
    if (room > 0x7FFFFFFFu) room = needed;
    text.reserve(static_cast<std::uint32_t>(room));
}

bool parseItemUInt32(const String& text, std::uint32_t& value) {
    std::uint64_t v = 0;
    if (!accumulateDigits(text, 0, 0xFFFFFFFFull, v)) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

bool parseItemInt32(const String& text, std::int32_t& value) {
    if (text.isEmpty()) return false;
    const char16_t first = *text.charAt(0);
    const bool negative = first == u'-';
    const std::uint32_t start = negative ? 1 : 0;
    std::uint64_t v = 0;
    // A lone minus leaves no digits and fails. The negative limit is one higher and the negation
    // is done in 64 bits, so -2147483648 is accepted.
    if (!accumulateDigits(text, start, negative ? 0x80000000ull : 0x7FFFFFFFull, v)) return false;
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
    return true;
}

}  // namespace os
