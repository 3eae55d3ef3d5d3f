// The device registry on Linux: a small key store kept in one file of the
// data folder, "\registry.dat" (a device path, so it follows the device
// root).
//
// Keys form a tree under the predefined roots; key and value names are
// compared without regard to case, as on the device, and keep the case they
// were created with.  Names are UTF-16; a null or empty value name is the
// key's default value.  Values hold a type and raw bytes (REG_SZ is UTF-16
// with its terminator, as the caller wrote it).
//
// Every change is written at once: the whole store goes to a temporary file
// that then replaces the old one, so a crash never leaves half a store.  A
// damaged line of the file is skipped; the rest is kept.
//
// Results are the device's error codes: 0 success, 2 not found, 6 bad
// handle, 87 bad parameter, 234 more data, 1009 the store cannot be written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using RegKey = std::uintptr_t;

constexpr RegKey kRegClassesRoot = 0x80000000u;
constexpr RegKey kRegCurrentUser = 0x80000001u;
constexpr RegKey kRegLocalMachine = 0x80000002u;
constexpr RegKey kRegUsers = 0x80000003u;

constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

constexpr std::uint32_t kRegErrorNotFound = 2;
constexpr std::uint32_t kRegErrorInvalidHandle = 6;
constexpr std::uint32_t kRegErrorInvalidParameter = 87;
constexpr std::uint32_t kRegErrorMoreData = 234;
constexpr std::uint32_t kRegErrorBadDatabase = 1009;

// parent is a root or an open key; an empty or null path opens parent again.
std::uint32_t regOpenKey(RegKey parent, const char16_t* path, RegKey* key);
// Opens the key, creating it and any missing key above it.
std::uint32_t regCreateKey(RegKey parent, const char16_t* path, RegKey* key);
// Roots need no closing; closing them does nothing.
std::uint32_t regCloseKey(RegKey key);

// type and size may be null.  With data null only the type and size are
// given.  A value larger than *size fails with 234 and sets *size to the
// size needed.
std::uint32_t regQueryValue(RegKey key, const char16_t* name, std::uint32_t* type, void* data,
                            std::uint32_t* size);
std::uint32_t regSetValue(RegKey key, const char16_t* name, std::uint32_t type, const void* data,
                          std::uint32_t size);

// Forgets what was read, so that the next call reads the file again (tests
// use it to see what a fresh process would find).  Open keys stay open.
void regDiscardCache();

}  // namespace platform
