// Who a voice pack is, and how its folder tells it: the identity kept in the
// "VoicePackId" setting, the registry's entry record with its order, the
// tests that recognise a pack folder, and a path that removes itself.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace voice {

// The sound format of a pack.
inline constexpr std::int32_t kPackKindNone = 0;
inline constexpr std::int32_t kPackKindSpx = 1;
inline constexpr std::int32_t kPackKindWav = 2;

struct VoicePackIdentity {
    // A Windows language identifier.
    std::uint16_t languageId = 0;
    os::String name;
    // The pack's stable identifier (from the list or the pack's header);
    // empty when parsed from a folder name.
    os::String voiceId;
    std::int32_t kind = kPackKindNone;

    // "%.4x~%ls" of the language id and the name.
    os::String toText() const;

    // "0419~Name (WAV)": language id, name without the suffix, and the kind
    // of the suffix.  False for a name without "~" or with a language part
    // that is no hexadecimal number.
    static bool fromFolderName(const os::String& folderName, VoicePackIdentity& out, os::String& displayName);
    // "[language] name" when the locale table names the language, else the
    // name alone.
    static os::String displayName(const VoicePackIdentity& identity);
    // "", "(SPX)" or "(WAV)"; "" for any other kind.
    static const char16_t* kindSuffix(std::int32_t kind);
    // The language name the locale table gives for the id (empty for none).
    static os::String languageName(std::uint16_t languageId);
};

class VoicePackFolder {
public:
    // "voices.zip" exists in the folder.
    static bool hasArchive(const os::String& folder);
    // "voices.zip" or "vmconfig.cfg" exists in the folder.
    static bool isVoicePack(const os::String& folder);
    // kPackKindWav when any "*.wav" lies in the folder, else kPackKindSpx
    // for any "*.spx", else kPackKindNone.
    static std::int32_t soundKind(const os::String& folder);
};

struct VoicePackEntry {
    VoicePackEntry() = default;
    VoicePackEntry(const VoicePackIdentity& identity, const os::String& displayName, const os::String& folder,
                   bool installed);

    VoicePackIdentity identity;
    os::String displayName;
    os::String folder;
    bool installed = false;
    std::int32_t version = 0;
    bool updateAvailable = false;
    bool builtIn = false;
    bool isDefault = false;

    // Installed before not installed, then by language name, then by voice
    // id.
    static int compare(const VoicePackEntry& a, const VoicePackEntry& b);
};

// Removes its path (a file, or a folder with everything under it) when it
// goes, unless kept.
class ScopedPathRemover {
public:
    explicit ScopedPathRemover(const os::String& path) : path_(path) {}
    ~ScopedPathRemover();
    ScopedPathRemover(const ScopedPathRemover&) = delete;
    ScopedPathRemover& operator=(const ScopedPathRemover&) = delete;

    void keep() { remove_ = false; }

private:
    os::String path_;
    bool remove_ = true;
};

}  // namespace voice
