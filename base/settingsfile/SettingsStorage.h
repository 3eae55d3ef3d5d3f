// The storage interface through which every typed setting reads and writes
// its value.  The settings file (SettingsFile.h) is its one implementation;
// the settings registry owns the instance.
//
// "tag" is optional: for the read and store operations it selects one element
// of a list key; for the parse operations it is an out parameter receiving the
// line's tag (without it the whole text is the value).
#pragma once

#include <cstdint>

namespace os {

class ByteBuffer;
class Path;
class Setting;
class String;
template <class T>
class Vector;

class SettingsStorage {
public:
    virtual ~SettingsStorage() = default;

    // Look the key up (a load pass over the pending lines) and convert the
    // value found; false when nothing was found or it does not convert.
    virtual bool readUInt64(const String& key, std::uint64_t& value, const String* tag = nullptr) = 0;
    virtual bool readBinary(const String& key, ByteBuffer& value, const String* tag = nullptr) = 0;
    virtual bool readString(const String& key, String& value, const String* tag = nullptr) = 0;
    virtual bool readPath(const String& key, Path& value, const String* tag = nullptr) = 0;
    virtual bool readInt32(const String& key, std::int32_t& value, const String* tag = nullptr) = 0;

    // Convert a value text handed to a setting's load.
    virtual bool parseUInt64(const String& key, std::uint64_t& value, const String& text,
                             String* tag = nullptr) = 0;
    virtual bool parseBinary(const String& key, ByteBuffer& value, const String& text,
                             String* tag = nullptr) = 0;
    virtual bool parseString(const String& key, String& value, const String& text, String* tag = nullptr) = 0;
    virtual bool parsePath(const String& key, Path& value, const String& text, String* tag = nullptr) = 0;
    virtual bool parseInt32(const String& key, std::int32_t& value, const String& text,
                            String* tag = nullptr) = 0;

    // Make one changed value permanent.
    virtual bool storeUInt64(const String& key, std::uint64_t value, const String* tag = nullptr) = 0;
    virtual bool storeBinary(const String& key, const ByteBuffer& value, const String* tag = nullptr) = 0;
    virtual bool storeString(const String& key, const String& value, const String* tag = nullptr) = 0;
    virtual bool storePath(const String& key, const Path& value, const String* tag = nullptr) = 0;
    virtual bool storeInt32(const String& key, std::int32_t value, const String* tag = nullptr) = 0;

    // Append the line (with its "\r\n") for a value to line.
    virtual bool writeUInt64(const String& key, std::uint64_t value, String& line,
                             const String* tag = nullptr) = 0;
    virtual bool writeBinary(const String& key, const ByteBuffer& value, String& line,
                             const String* tag = nullptr) = 0;
    virtual bool writeString(const String& key, const String& value, String& line,
                             const String* tag = nullptr) = 0;
    virtual bool writePath(const String& key, const Path& value, String& line,
                           const String* tag = nullptr) = 0;
    virtual bool writeInt32(const String& key, std::int32_t value, String& line,
                            const String* tag = nullptr) = 0;

    // Called by a setting whose value equals its default.
    virtual bool writeDefaultUInt64(const String& key, std::uint64_t value, String& line,
                                    const String* tag = nullptr) = 0;
    virtual bool writeDefaultBinary(const String& key, const ByteBuffer& value, String& line,
                                    const String* tag = nullptr) = 0;
    virtual bool writeDefaultString(const String& key, const String& value, String& line,
                                    const String* tag = nullptr) = 0;
    virtual bool writeDefaultPath(const String& key, const Path& value, String& line,
                                  const String* tag = nullptr) = 0;
    virtual bool writeDefaultInt32(const String& key, std::int32_t value, String& line,
                                   const String* tag = nullptr) = 0;

    virtual bool save() = 0;
    virtual bool load() = 0;
    virtual bool saveIfDue() = 0;
    virtual bool backup() = 0;
    virtual bool loadProfileOrBackup(const String& name) = 0;
    virtual bool deleteStore() = 0;
    virtual bool saveProfile(const String& name) = 0;
    virtual bool loadProfile(const String& name) = 0;
    virtual bool deleteProfile(const String& name) = 0;
    virtual bool renameProfile(const String& oldName, const String& newName) = 0;
    // Deletes every file of the profile but the one of keepVersion (the
    // name is matched literally); the count deleted, or -1 on failure.
    virtual std::int32_t removeOtherProfileVersions(const String& name, std::uint32_t keepVersion) = 0;
    // Appends the profile names in ascending order.
    virtual bool listProfiles(Vector<String>& names) = 0;
    virtual bool beginEntries(const String& key, String& line) = 0;
    virtual bool removeKey(const String& key) = 0;
    virtual bool removeKeysWithPrefix(const String& prefix) = 0;
    virtual std::uint32_t version() const = 0;
    virtual bool upgradeVersion(std::uint32_t version) = 0;
    virtual bool dropRetainedEntries() = 0;
    virtual std::uint32_t saveCount() const = 0;
    virtual void settingRegistered(Setting& setting) = 0;
    virtual void settingUnregistered(Setting& setting) = 0;
};

}  // namespace os
