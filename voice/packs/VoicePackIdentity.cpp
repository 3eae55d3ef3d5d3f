/*
 * Converts between folder names such as "0419~Anna (WAV)" and pack identities, looks into folders
 * for the files that mark a pack, and orders registry entries. Parsing splits at the "~", reads
 * the language as hexadecimal, cuts the kind suffix from the name and then builds the display name
 * from the finished identity. Language names come from the locale table, both for display and for
 * sorting.
 */
#include "voice/packs/VoicePackIdentity.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/Locale.h"
#include "base/text/LocaleEntry.h"

namespace voice {

namespace {

// Indexed by the kPackKind constants, so the order has to follow their values 0, 1 and 2.
const char16_t* const kKindSuffixes[] = {u"", u"(SPX)", u"(WAV)"};

// Without trailing spaces and control characters.
os::String trimmedRight(const os::String& text) {
    // Characters below 33 are the space and the control characters. Text made only of these
    // becomes empty.
    std::uint32_t n = text.length();
    while (n > 0 && *text.charAt(n - 1) < 33) --n;
    return text.substr(0, n);
}

bool anyMatch(const os::String& folder, const char16_t* pattern) {
    return os::Path(folder).join(os::String(pattern)).anyMatch();
}

}  // namespace

// The kind and the voice id are not part of the text.
os::String VoicePackIdentity::toText() const { return os::String::format(u"%.4x~%ls", languageId, name); }

const char16_t* VoicePackIdentity::kindSuffix(std::int32_t kind) {
    return kind >= kPackKindNone && kind <= kPackKindWav ? kKindSuffixes[kind] : kKindSuffixes[0];
}

bool VoicePackIdentity::fromFolderName(const os::String& folderName, VoicePackIdentity& out,
                                       os::String& displayName) {
    // The first "~" divides; later ones belong to the name.
    const int tilde = folderName.find(u'~');
    if (tilde < 0) return false;
    std::uint32_t language = 0;
    // An empty language part, as in "~Anna", fails here too. Until this point out is untouched, so
    // a failed call leaves it as it was.
    if (folderName.substr(0, static_cast<std::uint32_t>(tilde)).scan(u"%x", &language) != 1) return false;
    os::String name = folderName.substr(static_cast<std::uint32_t>(tilde) + 1);
    std::int32_t kind = kPackKindNone;
    for (std::int32_t k = kPackKindSpx; k <= kPackKindWav; ++k) {
        const os::String suffix(kKindSuffixes[k]);
        if (name.endsWith(suffix)) {
            kind = k;
            // "Anna (WAV)" loses 5 characters and then the space before them. A suffix in the
            // middle of a name is left alone.
            name = trimmedRight(name.substr(0, name.length() - suffix.length()));
        }
    }
    // Only the low 16 bits are kept: "10419" gives 0x0419.
    out.languageId = static_cast<std::uint16_t>(language);
    out.name = name;
    out.voiceId = os::String();
    out.kind = kind;
    // Reads out, so it comes after the fields are set.
    displayName = VoicePackIdentity::displayName(out);
    return true;
}

os::String VoicePackIdentity::languageName(std::uint16_t languageId) {
    return os::Locale::findByLangId(languageId).englishName;
}

os::String VoicePackIdentity::displayName(const VoicePackIdentity& identity) {
    const os::String language = languageName(identity.languageId);
    if (language.isEmpty()) return identity.name;
    return os::String::format(u"[%ls] %ls", language, identity.name);
}

bool VoicePackFolder::hasArchive(const os::String& folder) {
    return os::File::isFile(os::Path(folder).join(os::String(u"voices.zip")));
}

bool VoicePackFolder::isVoicePack(const os::String& folder) {
    return hasArchive(folder) || os::File::isFile(os::Path(folder).join(os::String(u"vmconfig.cfg")));
}

std::int32_t VoicePackFolder::soundKind(const os::String& folder) {
    // WAV is asked first, so a folder holding both formats counts as WAV.
    if (anyMatch(folder, u"*.wav")) return kPackKindWav;
    if (anyMatch(folder, u"*.spx")) return kPackKindSpx;
    return kPackKindNone;
}

VoicePackEntry::VoicePackEntry(const VoicePackIdentity& identity, const os::String& displayName,
                               const os::String& folder, bool installed)
    : identity(identity), displayName(displayName), folder(folder), installed(installed) {}

int VoicePackEntry::compare(const VoicePackEntry& a, const VoicePackEntry& b) {
    if (a.installed != b.installed) return a.installed ? -1 : 1;
    const int byLanguage = os::String::compare(VoicePackIdentity::languageName(a.identity.languageId),
                                               VoicePackIdentity::languageName(b.identity.languageId));
    if (byLanguage != 0) return byLanguage;
    return os::String::compare(a.identity.voiceId, b.identity.voiceId);
}

ScopedPathRemover::~ScopedPathRemover() {
    // An empty path removes nothing.
    if (remove_ && !path_.isEmpty()) os::File::remove(os::Path(path_), true);
}

}  // namespace voice
