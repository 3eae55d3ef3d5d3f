/*
 * Finds the voice packs on the device, adds those offered by a downloaded list, and keeps the
 * chosen one open for its readers. The constructor scans the voice folders, opens the pack named
 * by the settings or a default for the language, and then listens for changes of the two pack
 * settings. A choice goes through select, which opens the pack and writes both settings, and the
 * change handlers compare with the open pack first so that such a write does not reopen it.
 * Callers name packs by index, and an index holds only until the list is scanned, merged or sorted
 * again. The open pack is guarded by a read-write lock, and a reader must pair lockRead with
 * unlockRead.
 */
#include "voice/packs/VoicePackRegistry.h"

#include <algorithm>
#include <utility>

#include "app/content/ContentFolders.h"
#include "base/collections/List.h"
#include "base/collections/StringHashMap.h"
#include "base/collections/Vector.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "settings/Settings.h"
#include "voice/packs/InstalledVoicePack.h"
#include "voice/packs/VoicePackList.h"
#include "voice/rules/VoiceRules.h"

namespace voice {

namespace {

// The primary language of a Windows language identifier.
constexpr std::uint16_t kPrimaryLanguageMask = 0x3FF;

// The fallback stands in only for a missing key. A key that is present with an empty value gives
// the empty text, which is how a header can clear the voice id taken from the folder name.
os::String headerValue(const os::HashMap<os::String, os::String>& values, const char16_t* key,
                       const os::String& fallback) {
    const os::String* value = values.find(os::String(key));
    return value ? *value : fallback;
}

// Only the first text is lowered, so the second must be given in lower case or nothing will match.
bool equalsNoCase(const os::String& a, const char16_t* b) { return a.lowerCopy().equals(os::String(b)); }

// Can be called repeatedly on one entry, because a name that already ends with the suffix is left
// alone. With the suffix "(SPX)", "Anna" becomes "Anna (SPX)" once and then stays so.
void appendKindSuffix(VoicePackEntry& entry) {
    if (entry.identity.kind != kPackKindSpx && entry.identity.kind != kPackKindWav) return;
    const os::String suffix(VoicePackIdentity::kindSuffix(entry.identity.kind));
    if (!entry.displayName.endsWith(suffix))
        entry.displayName = entry.displayName.concatChar(u' ').concat(suffix);
}

}  // namespace

os::Path VoicePackRegistry::defaultBuiltInFolder() {
    return os::Path::applicationFolder().join(os::String(u"wav"));
}

// The scan must come first, since onVoicePackChanged does nothing while the list is empty. The
// listeners are added last, so the settings written by this first selection are not reported back
// to a registry still being built.
VoicePackRegistry::VoicePackRegistry(const os::Path& builtInFolder) : builtInFolder_(builtInFolder) {
    scan();
    onVoicePackChanged();
    settings::Settings& values = settings::Settings::instance();
    values.registry().addListener(this, values.VoicePack);
    values.registry().addListener(this, values.VoicePackId);
    listening_ = true;
}

// Stops the notifications before the lists they use are cleared. The write lock then waits for any
// reader between lockRead and unlockRead before the open pack is released.
VoicePackRegistry::~VoicePackRegistry() {
    if (listening_) settings::Settings::instance().removeListenerFromAll(this);
    entries_.clear();
    defaults_.clear();
    os::WriteLock lock(lock_);
    current_.reset();
}

// Rebuilds the list from nothing, so entries and update marks from mergeList are lost and the list
// must be merged again. The open pack is not touched.
void VoicePackRegistry::scan() {
    entries_.clear();
    defaults_.clear();
    downloadFolder_ = os::Path();
    os::Vector<os::Path> folders;
    app::ContentFolders::voiceFolders(folders);
    for (std::uint32_t i = 0; i < folders.size(); ++i) {
        const os::Path& folder = folders[i];
        // The built-in folder is left for the end, even if it is among the voice folders. It is
        // thus read once, marked as built in, and never picked as the download folder.
        if (folder.equals(builtInFolder_) || !os::File::isDirectory(folder)) continue;
        scanFolder(folder, false);
        // The first writable folder wins. With none, the path stays empty.
        if (downloadFolder_.isEmpty() && os::File::isWritableFolder(folder)) downloadFolder_ = folder;
    }
    // Scanned last, a built-in pack replaces an earlier one with the same voice id when its
    // version is equal or newer.
    if (!builtInFolder_.isEmpty() && os::File::isDirectory(builtInFolder_)) scanFolder(builtInFolder_, true);
}

// Adds the packs directly under one folder, keeping one entry for each voice id across all folders
// scanned so far. The folder name gives a first identity, which the pack's header may then
// override.
void VoicePackRegistry::scanFolder(const os::Path& folder, bool builtIn) {
    os::RefPtr<os::DirectoryIterator> it = os::DirectoryIterator::openIn(folder, os::String(u"*"), true);
    for (os::Path sub = it->next(); !sub.isEmpty(); sub = it->next()) {
        if (!VoicePackFolder::isVoicePack(sub.text())) continue;
        VoicePackIdentity identity;
        os::String display;
        if (!VoicePackIdentity::fromFolderName(sub.fileName(), identity, display)) continue;
        VoicePackEntry entry(identity, display, sub.text(), true);
        entry.builtIn = builtIn;
        readPackHeader(sub.text(), entry);
        // Neither the folder name nor the header told the kind, so it is taken from the pack's
        // folder itself.
        if (entry.identity.kind == kPackKindNone)
            entry.identity.kind = VoicePackFolder::soundKind(sub.text());
        const std::int32_t listed = findByVoiceId(entry.identity.voiceId);
        if (listed >= 0) {
            // Only an older pack is dropped; on a tie the later one found wins. With version 3
            // listed, a new 2 is skipped and a new 3 takes its place.
            if (entry.version < entries_[static_cast<std::size_t>(listed)].version) continue;
            entries_.erase(entries_.begin() + listed);
        }
        addEntry(std::move(entry));
    }
    sortEntries();
}

// Fills the entry from the pack's header and returns whether the header was read. A missing or
// broken header is no error: the entry keeps what the folder name gave and still gets a voice id
// and a display name.
bool VoicePackRegistry::readPackHeader(const os::String& folder, VoicePackEntry& entry) {
    os::HashMap<os::String, os::String> values;
    bool read = false;
    std::unique_ptr<PackRulesFile> file;
    try {
        file = PackRulesFile::open(folder);
    } catch (const os::Exception&) {
        file.reset();
    }
    if (file && file->stream()) {
        try {
            read = readRulesHeader(*file->stream(), values);
        } catch (const os::Exception&) {
            // Ranks below the 0 that a readable header without a version gets, so a pack with a
            // broken header loses to any readable copy with the same voice id.
            entry.version = -1;
            read = false;
        }
    }
    VoicePackIdentity& identity = entry.identity;
    const os::String langid = headerValue(values, u"langid", os::String());
    const os::String format = headerValue(values, u"format", os::String());
    if (read) {
        identity.name = headerValue(values, u"name", identity.name);
        identity.voiceId = headerValue(values, u"voice_id", identity.voiceId);
        std::uint32_t version = 0;
        // The variable starts at 0 and stays so if the text is not a number.
        headerValue(values, u"version", os::String(u"0")).scan(u"%u", &version);
        entry.version = static_cast<std::int32_t>(version);
        entry.isDefault = equalsNoCase(headerValue(values, u"default", os::String(u"false")), u"true");
        if (equalsNoCase(format, u"spx")) identity.kind = kPackKindSpx;
        if (equalsNoCase(format, u"wav")) identity.kind = kPackKindWav;
        std::uint32_t language = 0;
        // The header writes the language in hexadecimal: "419" gives 0x0419. Text that does not
        // parse leaves the language from the folder name.
        if (!langid.isEmpty() && langid.scan(u"%x", &language) == 1)
            identity.languageId = static_cast<std::uint16_t>(language);
        if (identity.kind == kPackKindNone) identity.kind = VoicePackFolder::soundKind(folder);
    }
    if (identity.voiceId.isEmpty()) {
        if (read) {
            // Joins the header's own texts as they stand, in lower case: "0419", "Anna" and "SPX"
            // give "0419_anna_spx". A missing format leaves the last part empty.
            identity.voiceId = os::String::format(u"%ls_%ls_%ls", langid, identity.name, format).lowerCopy();
        } else {
            // A pack without a readable header still needs an identifier of
            // its own, or any two such packs would be taken for one.
            if (identity.kind == kPackKindNone) identity.kind = VoicePackFolder::soundKind(folder);
            // Indexed by the kind's value, so the order must follow the kPackKind constants and a
            // new kind needs a name here.
            static const char16_t* const kKindNames[] = {u"", u"spx", u"wav"};
            identity.voiceId = os::String::format(u"%.4x_%ls_%ls", identity.languageId, identity.name,
                                                  kKindNames[identity.kind])
                                   .lowerCopy();
        }
    }
    // Has to come after the name and kind are settled. It also replaces any suffix that addEntry
    // had put on the name.
    entry.displayName = VoicePackIdentity::displayName(identity);
    return read;
}

// Keeps names distinct when packs share language and name: if "Anna" is listed as SPX and a WAV
// "Anna" arrives, both display names get their kind suffix. The entry goes to the end, so callers
// sort once they have added all of theirs.
void VoicePackRegistry::addEntry(VoicePackEntry entry) {
    if (entry.identity.kind == kPackKindSpx || entry.identity.kind == kPackKindWav) {
        bool found = false;
        for (VoicePackEntry& listed : entries_) {
            if (listed.identity.languageId != entry.identity.languageId ||
                !listed.identity.name.equals(entry.identity.name))
                continue;
            found = true;
            appendKindSuffix(listed);
        }
        if (found) appendKindSuffix(entry);
    }
    // Stores the identity, not an index, because sorting and erasing move entries. The last
    // default pack added for a language replaces an earlier one.
    if (entry.isDefault) defaults_[entry.identity.languageId] = entry.identity;
    entries_.push_back(std::move(entry));
}

// Entries that compare equal keep their order. Indexes obtained before this call may afterwards
// name other packs.
void VoicePackRegistry::sortEntries() {
    std::stable_sort(entries_.begin(), entries_.end(), [](const VoicePackEntry& a, const VoicePackEntry& b) {
        return VoicePackEntry::compare(a, b) < 0;
    });
}

// Brings the entries in line with a downloaded list. Packs offered by an earlier list are removed
// first, so merging twice does not double them, and installed packs stay even if the list lacks
// them.
void VoicePackRegistry::mergeList(const VoicePackList& list) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const VoicePackEntry& e) { return !e.installed; }),
                   entries_.end());
    for (std::int32_t i = 0; i < list.size(); ++i) {
        const VoicePackIdentity identity = list.identityOf(i);
        // Held in 64 bits so that a full unsigned list version and the -1 of a broken header
        // compare correctly: -1 is less than 0 here, whereas as an unsigned 32-bit number it would
        // be the largest.
        const std::int64_t version = list.entry(i)->version;
        const std::int32_t found = findByVoiceId(identity.voiceId);
        if (found < 0) {
            // The folder is the place the pack would take once downloaded; the false marks it as
            // not installed yet.
            VoicePackEntry entry(identity, VoicePackIdentity::displayName(identity),
                                 downloadFolder_.join(identity.toText()).text(), false);
            entry.version = static_cast<std::int32_t>(version);
            addEntry(std::move(entry));
        } else {
            VoicePackEntry& listed = entries_[static_cast<std::size_t>(found)];
            // Assigned in both cases, so an old mark is cleared too. Installed 6 against listed 7
            // gives true, 7 against 7 gives false.
            listed.updateAvailable = listed.version < version;
        }
    }
    sortEntries();
}

// Opens an installed pack and records its folder and identity text in the settings. Any other
// index, such as -1 or that of a pack not yet downloaded, selects nothing: the open pack is
// released and both settings are reset. The write lock waits for readers, so none loses the pack
// while using it.
bool VoicePackRegistry::select(std::int32_t index) {
    settings::Settings& values = settings::Settings::instance();
    os::WriteLock lock(lock_);
    current_.reset();
    const VoicePackEntry* chosen = entry(index);
    if (chosen != nullptr && chosen->installed) {
        current_ = openInstalledVoicePack(chosen->folder);
        values.VoicePack.set(chosen->folder);
        values.VoicePackId.set(chosen->identity.toText());
        return true;
    }
    values.VoicePack.reset();
    values.VoicePackId.reset();
    return false;
}

// Answers from the folder setting, not from the open pack. If no installed pack has that folder,
// the language's default is given, so the result can differ from what is open.
std::int32_t VoicePackRegistry::currentIndex() const {
    const std::int32_t byFolder = findInstalledByFolder(settings::Settings::instance().VoicePack.get());
    return byFolder >= 0 ? byFolder : defaultForLanguage();
}

// Tries the pack marked as default for the exact language, then the first installed pack of that
// language, then the first that shares its primary language. For 0x0C07, a 0x0407 pack fits the
// last step, as both give 0x007 under the mask. List order decides between equals.
std::int32_t VoicePackRegistry::defaultForLanguage() const {
    const auto language = static_cast<std::uint16_t>(settings::Settings::instance().SystemLanguage.get());
    const auto preferred = defaults_.find(language);
    if (preferred != defaults_.end()) {
        const std::int32_t index = findByVoiceId(preferred->second.voiceId);
        if (index >= 0) return index;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].installed && entries_[i].identity.languageId == language)
            return static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].installed &&
            (entries_[i].identity.languageId & kPrimaryLanguageMask) == (language & kPrimaryLanguageMask))
            return static_cast<std::int32_t>(i);
    return -1;
}

// Turns a listed pack into an installed one after its download. The list is not sorted again, so
// the index still names the same entry, although the header read here may change its name, version
// and voice id.
void VoicePackRegistry::setInstalled(std::int32_t index, const os::String& folderName) {
    if (index < 0 || index >= size()) return;
    VoicePackEntry& entry = entries_[static_cast<std::size_t>(index)];
    entry.installed = true;
    entry.updateAvailable = false;
    entry.folder = downloadFolder_.join(folderName).text();
    entry.builtIn = false;
    readPackHeader(entry.folder, entry);
}

// Relies on the marks set by mergeList, and counts the language's default as current when the
// folder setting matches no installed pack.
bool VoicePackRegistry::currentNeedsUpdate() const {
    const VoicePackEntry* current = entry(currentIndex());
    return current != nullptr && current->updateAvailable;
}

// Opens the pack the folder setting names. If that folder is not an installed pack, the language's
// default is selected and its folder written to the setting. With no entries, or no pack that
// fits, the settings and the open pack stay as they are.
void VoicePackRegistry::onVoicePackChanged() {
    if (entries_.empty()) return;
    const os::String folder = settings::Settings::instance().VoicePack.get();
    {
        // The block ends the read lock before select asks for the write lock, which could not be
        // granted while this one was held.
        os::ReadLock lock(lock_);
        if (current_ && current_->folder().equals(folder)) return;
    }
    const std::int32_t index = currentIndex();
    if (index >= 0) select(index);
}

// Several installed packs can share one identity text, so the kind decides: the first SPX match,
// else the last WAV match, else the last of another kind. With WAV at 2 and 4 and SPX at 5, 5 is
// chosen; without the SPX pack, 4. No match changes nothing.
void VoicePackRegistry::onVoicePackIdChanged() {
    const os::String text = settings::Settings::instance().VoicePackId.get();
    std::int32_t current = -1;
    {
        os::ReadLock lock(lock_);
        if (current_) current = findInstalledByFolder(current_->folder());
    }
    // Stops here when the open pack already has this text, as after select's own write, so the
    // pack is not opened again.
    if (current >= 0 && identityText(current).equals(text)) return;
    std::int32_t lastWav = -1;
    std::int32_t lastOther = -1;
    for (std::int32_t i = 0; i < size(); ++i) {
        const VoicePackEntry& candidate = entries_[static_cast<std::size_t>(i)];
        if (!candidate.installed || !candidate.identity.toText().equals(text)) continue;
        if (candidate.identity.kind == kPackKindSpx) {
            select(i);
            return;
        }
        if (candidate.identity.kind == kPackKindWav)
            lastWav = i;
        else
            lastOther = i;
    }
    if (lastWav >= 0)
        select(lastWav);
    else if (lastOther >= 0)
        select(lastOther);
}

// Settings are recognized by address. When both changed in one notice, they are handled in the
// order of the list, the second against the pack the first may have opened.
void VoicePackRegistry::settingsChanged(const os::List<os::Setting*>& changed) {
    settings::Settings& values = settings::Settings::instance();
    for (os::Setting* setting : changed) {
        if (setting == &values.VoicePack) onVoicePackChanged();
        if (setting == &values.VoicePackId) onVoicePackIdChanged();
    }
}

// The pointer leads into the vector, so it must not be kept across a change of the list. The
// getters below build on its null for an index out of range and return an empty value.
const VoicePackEntry* VoicePackRegistry::entry(std::int32_t index) const {
    return index >= 0 && index < size() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

std::uint16_t VoicePackRegistry::languageId(std::int32_t index) const {
    const VoicePackEntry* e = entry(index);
    return e ? e->identity.languageId : 0;
}

os::String VoicePackRegistry::name(std::int32_t index) const {
    const VoicePackEntry* e = entry(index);
    return e ? e->displayName : os::String();
}

os::String VoicePackRegistry::identityText(std::int32_t index) const {
    const VoicePackEntry* e = entry(index);
    return e ? e->identity.toText() : os::String();
}

os::String VoicePackRegistry::folder(std::int32_t index) const {
    const VoicePackEntry* e = entry(index);
    return e ? e->folder : os::String();
}

bool VoicePackRegistry::isInstalled(std::int32_t index) const {
    const VoicePackEntry* e = entry(index);
    return e && e->installed;
}

// Tells what the pack's own header says. Several packs of a language may say so, while defaults_
// holds one for each language.
bool VoicePackRegistry::isPreferred(std::int32_t index) const {
    const VoicePackEntry* e = entry(index);
    return e && e->isDefault;
}

bool VoicePackRegistry::hasUpdate(std::int32_t index) const {
    const VoicePackEntry* e = entry(index);
    return e && e->updateAvailable;
}

VoicePackIdentity VoicePackRegistry::downloadInfo(std::int32_t index) const {
    const VoicePackEntry* e = entry(index);
    return e ? e->identity : VoicePackIdentity();
}

// Compares the full display name, so a kind suffix added by addEntry must be part of the text.
std::int32_t VoicePackRegistry::indexOf(const os::String& name) const {
    for (std::int32_t i = 0; i < size(); ++i)
        if (entries_[static_cast<std::size_t>(i)].displayName.equals(name)) return i;
    return -1;
}

std::int32_t VoicePackRegistry::findInstalledByFolder(const os::String& folder) const {
    for (std::int32_t i = 0; i < size(); ++i) {
        const VoicePackEntry& e = entries_[static_cast<std::size_t>(i)];
        if (e.installed && e.folder.equals(folder)) return i;
    }
    return -1;
}

// Takes the first match in list order, without the preference for SPX that onVoicePackIdChanged
// has.
std::int32_t VoicePackRegistry::findInstalledByIdentityText(const os::String& text) const {
    for (std::int32_t i = 0; i < size(); ++i) {
        const VoicePackEntry& e = entries_[static_cast<std::size_t>(i)];
        if (e.installed && e.identity.toText().equals(text)) return i;
    }
    return -1;
}

// Looks at packs not installed as well, which lets mergeList recognize a listed pack in either
// state.
std::int32_t VoicePackRegistry::findByVoiceId(const os::String& voiceId) const {
    for (std::int32_t i = 0; i < size(); ++i)
        if (entries_[static_cast<std::size_t>(i)].identity.voiceId.equals(voiceId)) return i;
    return -1;
}

// The lock stays held after the return, even when the result is null, so unlockRead must follow in
// every case. The pointer may be used only until then; select and the destructor wait for it.
const app::VoicePack* VoicePackRegistry::lockRead() {
    lock_.lockRead();
    return current_.get();
}

void VoicePackRegistry::unlockRead() { lock_.unlockRead(); }

}  // namespace voice
