// What the list and map settings share: holding the registry's value lock
// for a setting, and the strict number forms of their tags and texts.
#pragma once

#include <cstdint>

namespace os {

class RWLock;
class Setting;
class String;

// The registry's value lock taken shared for the life of the object.  A
// setting that outlived its registry has no lock left to take and none to
// share with.
class ItemValueReadLock {
public:
    explicit ItemValueReadLock(const Setting& setting);
    ~ItemValueReadLock();
    ItemValueReadLock(const ItemValueReadLock&) = delete;
    ItemValueReadLock& operator=(const ItemValueReadLock&) = delete;

private:
    RWLock* lock_;
};

// The same lock, taken exclusively.
class ItemValueWriteLock {
public:
    explicit ItemValueWriteLock(const Setting& setting);
    ~ItemValueWriteLock();
    ItemValueWriteLock(const ItemValueWriteLock&) = delete;
    ItemValueWriteLock& operator=(const ItemValueWriteLock&) = delete;

private:
    RWLock* lock_;
};

// Room for at least more units behind the text, growing the buffer in
// steps: a string grows to exactly what an append needs, so a list of many
// items appended one by one would otherwise copy its text once per item.
void makeRoom(String& text, std::uint32_t more);

// Decimal digits only, nothing before or after them, and a value that fits
// in 32 bits.
bool parseItemUInt32(const String& text, std::uint32_t& value);
// An optional minus and decimal digits, nothing else, in the int32 range:
// the one field of the "%d" text form, read as the scalar kinds read it.
bool parseItemInt32(const String& text, std::int32_t& value);

}  // namespace os
