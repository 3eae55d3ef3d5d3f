// os::SettingsFile: the settings storage kept as a UTF-8 text file of
// "key = value" lines in the settings folder.  Only values that differ from
// their defaults are written; lines no registered setting claims survive a
// save; a padded copy follows every save; a backup and named profiles hold
// copies of the whole file.
//
// A save writes "settings.NNN.ini.tmp" and renames it over the main file, so
// an interrupted save leaves the previous file whole.  A main file that is
// missing, holds no line or is damaged (control bytes that neither the
// writer nor an editor puts there) gives way to the copy, else to the
// backup (see readLinesOfStore); a start that so found nothing to load
// keeps a backup that holds lines.  A main or credentials file that exists but cannot be
// read makes the store unreadable: the load reports which file and why (a
// fatal error for the application), and nothing is written, deleted or
// restored over the store for the rest of the run.  Text and path values
// escape '%', control characters and a blank at either end as "%XX", so a
// value can neither break its line nor lose its blanks to the trimming of
// the reader.  Integer values are read only when the whole text is a number
// in range.  Profile names are checked before they become file names.
//
// Secret settings (Setting::isSecret: login and session tokens) are written
// to "credentials.ini" beside the main file instead, in the same line form,
// through a temporary file created for the owner alone (mode 0600) and
// renamed over it.  The backup, the copy and the profiles are copies of the
// main file, so no secret reaches them.  Files written before that may still
// hold one: the first load looks through the main file, the backup, the
// copy, the files of other versions and the profiles, takes a secret the
// store holds no value for, writes the credentials file and then removes the
// secret lines from those files.
//
// A store of version 0 is an installation from before numbered files: it
// reads "settings.ini" (UTF-16) and writes nothing until upgradeVersion gives
// it a version and file names.  Profiles of version 0 are UTF-16 text too.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/collections/List.h"
#include "base/collections/StringMap.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace os {

class Exception;
class IOException;
class SettingsRegistry;

class SettingsFile : public SettingsStorage {
public:
    // Picks the highest numbered file not above the requested version (see
    // the .cpp), creating the folder when needed.
    static SettingsFile* openLatest(const Path& folder, std::uint32_t requestedVersion,
                                    SettingsRegistry& registry);

    SettingsFile(const Path& folder, SettingsRegistry& registry, std::uint32_t version);
    ~SettingsFile() override;

    bool readUInt64(const String& key, std::uint64_t& value, const String* tag = nullptr) override;
    bool readBinary(const String& key, ByteBuffer& value, const String* tag = nullptr) override;
    bool readString(const String& key, String& value, const String* tag = nullptr) override;
    bool readPath(const String& key, Path& value, const String* tag = nullptr) override;
    bool readInt32(const String& key, std::int32_t& value, const String* tag = nullptr) override;

    bool parseUInt64(const String& key, std::uint64_t& value, const String& text,
                     String* tag = nullptr) override;
    bool parseBinary(const String& key, ByteBuffer& value, const String& text,
                     String* tag = nullptr) override;
    bool parseString(const String& key, String& value, const String& text, String* tag = nullptr) override;
    bool parsePath(const String& key, Path& value, const String& text, String* tag = nullptr) override;
    bool parseInt32(const String& key, std::int32_t& value, const String& text,
                    String* tag = nullptr) override;

    bool storeUInt64(const String& key, std::uint64_t value, const String* tag = nullptr) override;
    bool storeBinary(const String& key, const ByteBuffer& value, const String* tag = nullptr) override;
    bool storeString(const String& key, const String& value, const String* tag = nullptr) override;
    bool storePath(const String& key, const Path& value, const String* tag = nullptr) override;
    bool storeInt32(const String& key, std::int32_t value, const String* tag = nullptr) override;

    bool writeUInt64(const String& key, std::uint64_t value, String& line,
                     const String* tag = nullptr) override;
    bool writeBinary(const String& key, const ByteBuffer& value, String& line,
                     const String* tag = nullptr) override;
    bool writeString(const String& key, const String& value, String& line,
                     const String* tag = nullptr) override;
    bool writePath(const String& key, const Path& value, String& line, const String* tag = nullptr) override;
    bool writeInt32(const String& key, std::int32_t value, String& line,
                    const String* tag = nullptr) override;

    bool writeDefaultUInt64(const String& key, std::uint64_t value, String& line,
                            const String* tag = nullptr) override;
    bool writeDefaultBinary(const String& key, const ByteBuffer& value, String& line,
                            const String* tag = nullptr) override;
    bool writeDefaultString(const String& key, const String& value, String& line,
                            const String* tag = nullptr) override;
    bool writeDefaultPath(const String& key, const Path& value, String& line,
                          const String* tag = nullptr) override;
    bool writeDefaultInt32(const String& key, std::int32_t value, String& line,
                           const String* tag = nullptr) override;

    bool save() override;
    bool load() override;
    bool saveIfDue() override;
    bool backup() override;
    bool loadProfileOrBackup(const String& name) override;
    bool deleteStore() override;
    bool saveProfile(const String& name) override;
    bool loadProfile(const String& name) override;
    bool deleteProfile(const String& name) override;
    bool renameProfile(const String& oldName, const String& newName) override;
    std::int32_t removeOtherProfileVersions(const String& name, std::uint32_t keepVersion) override;
    bool listProfiles(Vector<String>& names) override;
    bool beginEntries(const String& key, String& line) override;
    bool removeKey(const String& key) override;
    bool removeKeysWithPrefix(const String& prefix) override;
    std::uint32_t version() const override { return version_.load(std::memory_order_acquire); }
    // Inside an update batch the version and file names change at once and
    // the batch's end saves, so a migration writes its store once.
    bool upgradeVersion(std::uint32_t version) override;
    bool dropRetainedEntries() override;
    std::uint32_t saveCount() const override { return saveCount_.load(std::memory_order_acquire); }
    void settingRegistered(Setting& setting) override;
    void settingUnregistered(Setting& setting) override;

    // save, then the main file copied to target (an existing target is
    // deleted first, a folder with its contents).  False without a copy when
    // the save fails: the main file may still hold what the save was to
    // take out of it.
    bool copyTo(const Path& target);
    // The source copied over the main file and loaded again; on failure the
    // backup takes the main file's place and the result is false.
    bool restoreFrom(const Path& source);

    const Path& mainPath() const { return mainPath_; }
    const Path& backupPath() const { return backupPath_; }
    const Path& copyPath() const { return copyPath_; }
    const Path& credentialsPath() const { return credentialsPath_; }
    // A store file that exists could not be read: nothing may be written
    // into its folder for the rest of the run.
    bool isUnreadable() const { return unreadable_; }
    // For the messages of files kept beside the store: why a file
    // operation failed, in words, and where a path lies on the host.
    static String reasonOf(const IOException& e);
    static String hostNameOf(const Path& path);
    // Retained lines of the main file and of the credentials file.
    std::uint32_t pendingCount() const;

    // Not empty, at most MaxProfileNameLength units, no control characters,
    // separators ("\\", "/", ":"), wildcards ("*", "?"), characters files
    // cannot carry ("\"", "<", ">", "|"), no "..", and no blank or "." at
    // either end.
    static constexpr std::uint32_t MaxProfileNameLength = 64;
    static bool isValidProfileName(const String& name);

    // The value forms of text and path values.
    // inTag: the text is an item's tag, where a ']' would end the tag early
    // and is escaped too.
    static String escapeValue(const String& text, bool inTag = false);
    static String unescapeValue(const String& text, bool inTag = false);

private:
    // One running lookup: the parse operations that the load pass calls
    // record the first value of the sought key and tag.
    struct Lookup {
        String key;
        String tag;
        bool found = false;
        String value;
    };

    // Applies one line; false, with the line untouched, when it has no "="
    // or no setting claims its key.  A line a setting claims is cut down to
    // its value in place.  The caller holds the registry's list lock.
    bool applyLine(String& line);
    void applyPending();
    void loadLocked();
    void readFile();
    // The lines of the main file (else the file standing in for it) and of
    // the credentials file applied, under the list lock; the file whose
    // lines were applied.
    Path readLinesOfStore();
    bool saveFiltered(const String& filter, bool prefixMode);
    void writeFile(const String& filter, bool prefixMode);
    void writeCredentials(const String& text);
    void updateCopy();
    // The secret settings' lines and the retained secret lines.
    String secretText();
    // See the top of this file: secrets left in the clear leave the files.
    // loaded: the file whose lines the load applied.
    void moveSecretsOut(const Path& loaded);
    // utf16: the source is text of version 0.
    bool restoreFrom(const Path& source, bool utf16);
    // Records text as the running lookup's result when key and tag match.
    void recordFound(const String& key, const String* tag, const char16_t* text, std::uint32_t length);
    // A load pass under the lock; true with the value text of key (and tag)
    // when a setting registered since took it.
    bool lookup(const String& key, const String* tag, String& text);
    void reportFailure(const Exception& e);
    bool listProfileVersions(StringUIntMap& versions);
    // Deletes every version's copy of the profile: how many, or -1 when one
    // could not be deleted.
    // keepVersion, when given, names the one version file that stays.
    std::int32_t removeProfileFiles(const String& name, const std::uint32_t* keepVersion = nullptr);
    Path profilePath(const String& name, std::uint32_t version) const;

    mutable Mutex lock_;
    Path mainPath_;
    Path backupPath_;
    Path copyPath_;
    // Read, never written: the main file of a version-0 store.
    Path legacyPath_;
    Path credentialsPath_;
    std::atomic<std::uint32_t> version_;
    SettingsRegistry* registry_;
    Path folder_;
    Lookup* lookup_ = nullptr;
    // Marks the thread running lookup_ (see the .cpp): parse calls from
    // other threads never touch it.
    std::atomic<const void*> lookupThread_{nullptr};
    String profileExtension_;
    List<String> pending_;
    List<String> secretPending_;
    // What the credentials file holds, as far as this storage knows; a save
    // that would write the same text leaves the file alone.
    String credentialsText_;
    bool credentialsKnown_ = false;
    bool loaded_ = false;
    // A file of the store exists but could not be read: nothing is saved.
    bool unreadable_ = false;
    // The first load found no line (no main file, an empty one, or a
    // damaged one without a backup to stand in).
    bool loadedDefaults_ = false;
    // The main file gave way to a copy that exists but could not be read.
    bool copyUnreadable_ = false;
    // A line of a secret setting was applied (see readFile).
    bool loadedSecret_ = false;
    // Set by registrations from any thread.
    std::atomic<bool> settingsAdded_{false};
    std::atomic<std::uint32_t> saveCount_{0};
    std::uint32_t lastSaveTime_;
    // The length of the text the last save wrote.
    std::uint32_t lastTextLength_ = 0;
};

}  // namespace os
