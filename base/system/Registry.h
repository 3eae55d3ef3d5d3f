// Registry access, file associations and the screen's orientation.
//
// The registry holds the device's own keys (sound profile, drivers, clock,
// backlight, time zones) and the program's file associations.  Results are
// the registry's error codes (0 = success); nothing throws.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {

class Registry {
public:
    using Handle = std::uintptr_t;
    static constexpr Handle ClassesRoot = 0x80000000u;
    static constexpr Handle CurrentUser = 0x80000001u;
    static constexpr Handle LocalMachine = 0x80000002u;

    static constexpr std::uint32_t TypeSz = 1;
    static constexpr std::uint32_t TypeDword = 4;
    static constexpr std::uint32_t ErrorMoreData = 234;

    // One open key, closed with the object.
    class Key {
    public:
        Key() = default;
        // Opens the key; the handle stays 0 when that fails.
        Key(Handle root, const char16_t* path);
        ~Key() { close(); }
        Key(const Key&) = delete;
        Key& operator=(const Key&) = delete;

        std::uint32_t open(Handle root, const char16_t* path);
        // Opens the key, creating it when missing.
        std::uint32_t create(Handle root, const char16_t* path);
        void close();

        Handle handle() const { return handle_; }
        bool isOpen() const { return handle_ != 0; }

        // name null: the key's default value.
        std::uint32_t readDword(const char16_t* name, std::uint32_t& value) const;
        // Reads at most capacity characters, terminator included; the text
        // read is always terminated (a stored text that leaves no room for
        // the terminator fails with ErrorMoreData).
        std::uint32_t readString(const char16_t* name, char16_t* buffer, std::uint32_t capacity) const;
        std::uint32_t writeDword(const char16_t* name, std::uint32_t value);
        // A null or empty text stores an empty string.
        std::uint32_t writeString(const char16_t* name, const char16_t* text);

    private:
        Handle handle_ = 0;
        bool owns_ = false;
    };
};

struct FileAssociation {
    String programPath;
    String extension;  // ".img"
    String typeName;   // "imgfile"
    String description;
    String iconPath;
    std::int32_t iconIndex = -1;  // -1 leaves the icon as it is
};

// Makes the program the opener of one file type under HKEY_CLASSES_ROOT.
class FileAssociations {
public:
    FileAssociations(const String& extension, const String& typeName, const String& description,
                     const String& iconPath, std::int32_t iconIndex);

    void setProgramPath(const String& path) { record_.programPath = path; }
    const FileAssociation& record() const { return record_; }

    // True when the extension key and the class key could be opened or
    // created; false, with nothing written, also when the extension names a
    // class that cannot be read in full or whose name holds a backslash
    // (it would name another key).  An extension that already names another program's class
    // keeps it, and that class gets only what it lacks: a description, an
    // open command or an icon where it has none.  The program's own class
    // always gets the current command, and an icon of the program's file
    // name is rewritten with the current path.
    bool registerFileType();

private:
    FileAssociation record_;
    // The class name the program asked for; record_.typeName becomes the
    // class the extension names, which may be another program's.
    String ownTypeName_;
};

// The display's rotation: 0, 1, 2 or 4 (0, 90, 180, 270 degrees), or 5
// when the display cannot tell or gives another value.
std::uint32_t screenOrientation();

}  // namespace os
