#include "base/system/Registry.h"

#include "base/text/WideChar.h"
#include "platform/DisplayOrientation.h"
#include "platform/RegistryStore.h"

namespace os {

// --- Registry::Key --------------------------------------------------------------------

Registry::Key::Key(Handle root, const char16_t* path) { open(root, path); }

std::uint32_t Registry::Key::open(Handle root, const char16_t* path) {
    close();
    platform::RegKey key = 0;
    const std::uint32_t error = platform::regOpenKey(root, path, &key);
    handle_ = error ? 0 : key;
    owns_ = true;
    return error;
}

std::uint32_t Registry::Key::create(Handle root, const char16_t* path) {
    close();
    platform::RegKey key = 0;
    const std::uint32_t error = platform::regCreateKey(root, path, &key);
    handle_ = error ? 0 : key;
    owns_ = true;
    return error;
}

void Registry::Key::close() {
    if (handle_ != 0 && owns_) platform::regCloseKey(handle_);
    handle_ = 0;
}

std::uint32_t Registry::Key::readDword(const char16_t* name, std::uint32_t& value) const {
    std::uint32_t data = 0;
    std::uint32_t size = sizeof data;
    const std::uint32_t error = platform::regQueryValue(handle_, name, nullptr, &data, &size);
    if (error == 0) value = data;
    return error;
}

std::uint32_t Registry::Key::readString(const char16_t* name, char16_t* buffer,
                                        std::uint32_t capacity) const {
    if (!buffer || capacity == 0) return 87;
    std::uint32_t size = capacity * 2;
    const std::uint32_t error = platform::regQueryValue(handle_, name, nullptr, buffer, &size);
    if (error) {
        buffer[0] = 0;
        return error;
    }
    // A stored text need not carry its terminator; a caller must never read
    // past what was stored.
    std::uint32_t units = size / 2;
    if (units < capacity) {
        buffer[units] = 0;
    } else if (buffer[capacity - 1] != 0) {
        buffer[0] = 0;
        return ErrorMoreData;
    }
    return 0;
}

std::uint32_t Registry::Key::writeDword(const char16_t* name, std::uint32_t value) {
    return platform::regSetValue(handle_, name, TypeDword, &value, sizeof value);
}

std::uint32_t Registry::Key::writeString(const char16_t* name, const char16_t* text) {
    static const char16_t empty[1] = {0};
    if (!text) text = empty;
    const std::uint32_t bytes = (wcslen16(text) + 1) * 2;
    return platform::regSetValue(handle_, name, TypeSz, text, bytes);
}

// --- FileAssociations -----------------------------------------------------------------

FileAssociations::FileAssociations(const String& extension, const String& typeName, const String& description,
                                   const String& iconPath, std::int32_t iconIndex) {
    record_.extension = extension;
    record_.typeName = typeName;
    record_.description = description;
    record_.iconPath = iconPath;
    record_.iconIndex = iconIndex;
    ownTypeName_ = typeName;
}

namespace {

// Class names (ProgIDs) are at most 255 characters.
constexpr std::uint32_t kClassNameCapacity = 256;

// The part after the last backslash.
const char16_t* fileNamePart(const char16_t* path) {
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p)
        if (*p == u'\\') name = p + 1;
    return name;
}

// True when the key's default value is missing or empty.  A text too long
// for the buffer is there, so it is not missing.
bool defaultIsEmpty(const Registry::Key& key) {
    char16_t text[2];
    const std::uint32_t read = key.readString(nullptr, text, 2);
    return read == 0 ? text[0] == 0 : read != Registry::ErrorMoreData;
}

}  // namespace

bool FileAssociations::registerFileType() {
    Registry::Key extensionKey;
    if (extensionKey.create(Registry::ClassesRoot, record_.extension.c_str()) != 0) return false;

    // The class is ours when the extension named none or already named ours;
    // another program's class gets only what it lacks.
    // A class name longer than the buffer is still another program's claim:
    // the extension is then left alone rather than renamed to ours.
    bool ownClass = true;
    char16_t current[kClassNameCapacity];
    const std::uint32_t read = extensionKey.readString(nullptr, current, kClassNameCapacity);
    if (read == Registry::ErrorMoreData) return false;
    if (read != 0 || current[0] == 0) {
        record_.typeName = ownTypeName_;
        extensionKey.writeString(nullptr, record_.typeName.c_str());
    } else {
        // A class name is one key: a value with a backslash would lead the
        // writes below into other keys, up to the root itself.
        for (const char16_t* p = current; *p; ++p)
            if (*p == u'\\') return false;
        // Compared with the name asked for, not with what an earlier call
        // found, so that a second call never takes the other class for ours.
        ownClass = wcsicmp16(current, ownTypeName_.c_str()) == 0;
        record_.typeName = String(current);
    }

    Registry::Key classKey;
    if (classKey.create(Registry::ClassesRoot, record_.typeName.c_str()) != 0) return false;

    if (record_.description.length() != 0 && defaultIsEmpty(classKey))
        classKey.writeString(nullptr, record_.description.c_str());

    Registry::Key shell, open, command;
    if (shell.create(classKey.handle(), u"Shell") == 0 && open.create(shell.handle(), u"Open") == 0 &&
        command.create(open.handle(), u"Command") == 0) {
        // Our own class follows the program when it moves; another program's
        // command is taken over only when it has none.
        if (ownClass || defaultIsEmpty(command)) {
            const String text = String::format(u"\"%s\" \"%%1\"", record_.programPath);
            command.writeString(nullptr, text.c_str());
        }
    }

    if (record_.iconIndex != -1) {
        Registry::Key icon;
        char16_t value[270];
        std::uint32_t read = 1;
        if (icon.create(classKey.handle(), u"DefaultIcon") == 0 &&
            (read = icon.readString(nullptr, value, 270)) != Registry::ErrorMoreData) {
            // (A value too long to read is a path we do not know: it stays.)
            if (read != 0) value[0] = 0;
            for (char16_t* p = value; *p; ++p) {
                if (*p == u',') {
                    *p = 0;
                    break;
                }
            }
            // An icon of another program's file stays; ours is rewritten, so
            // that it follows the program to another folder.
            if (value[0] == 0 ||
                wcsicmp16(fileNamePart(value), fileNamePart(record_.iconPath.c_str())) == 0) {
                const String text = String::format(u"%s,-%d", record_.iconPath, record_.iconIndex);
                icon.writeString(nullptr, text.c_str());
            }
        }
    }
    // The keys close in reverse order of opening as they go out of scope.
    return true;
}

// --- Screen orientation ---------------------------------------------------------------

std::uint32_t screenOrientation() {
    platform::DisplayMode mode;
    mode.size = platform::kDisplayModeSize;
    mode.fields = platform::kDisplayFieldOrientation;
    if (platform::changeDisplaySettings(mode, platform::kDisplayTestOnly) !=
        platform::kDisplayChangeSuccessful)
        return 5;
    switch (mode.orientation) {
    case 0:
    case 1:
    case 2:
    case 4:
        return mode.orientation;
    default:
        return 5;
    }
}

}  // namespace os
