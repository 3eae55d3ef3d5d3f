/*
 * Opens a pack folder as a zip pack or a folder pack, whose constructor lists the sounds, sorts
 * them and loads the rules. Each lookup by name is a binary search in that sorted list, and
 * durations are measured through openSound on first request and stored beside the sound. Composing
 * and whole-item durations go to the rules, which are handed the pack itself. After construction
 * only the stored durations change, so the list is searched without a lock and lock_ guards the
 * durations. PackRulesFile reaches the rule file alone, without listing any sounds.
 */
#include "voice/packs/InstalledVoicePack.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CachedFileStreams.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/streams/ZipReader.h"
#include "base/system/Exception.h"
#include "base/threads/Mutex.h"
#include "voice/player/SoundFileReader.h"

namespace voice {

namespace {

constexpr std::uint32_t kRulesBlock = 4096;

// Of two files of one sound, the Speex one is played.
int extensionRank(const os::String& extension) {
    // The lower rank is preferred. Files of other extensions get 2 and stay in the list, behind a
    // playable file of the same name.
    const os::String lower = extension.lowerCopy();
    if (lower.equals(os::String(u"spx"))) return 0;
    if (lower.equals(os::String(u"wav"))) return 1;
    return 2;
}

// The name without its extension and the extension, after the last "\".
void splitName(const os::String& name, os::String& base, os::String& extension) {
    // A dot counts only behind the last "\", so a dot in a folder name is no extension.
    // "Sounds\Bell.wav" has slash 6 and dot 11 and gives "Sounds\Bell" and "wav"; the folder part
    // stays in the base.
    const int slash = name.findLast(u'\\');
    const int dot = name.findLast(u'.');
    if (dot > slash) {
        base = name.substr(0, static_cast<std::uint32_t>(dot));
        extension = name.substr(static_cast<std::uint32_t>(dot) + 1);
    } else {
        base = name;
        extension = os::String();
    }
}

// A sound of a pack: where it lies is the pack's business.
struct PackSound {
    os::String name;
    int rank = 2;
    // Empty until measured. 0 and -1 are results too, so neither could mark a sound as not yet
    // measured.
    std::optional<std::int32_t> duration;
};

// Orders by name and then by rank, with the comparison findSound uses. "Turn.wav" and "turn.spx"
// tie by name, so the Speex file (0) stands before the WAV file (1) and is the one a search meets
// first.
bool soundBefore(const PackSound& a, const PackSound& b) {
    const int byName = os::String::compareLocale(a.name, b.name);
    return byName != 0 ? byName < 0 : a.rank < b.rank;
}

// The first sound of that name (the preferred file of it), or npos.
template <class Sound>
std::size_t findSound(const std::vector<Sound>& sounds, const os::String& name) {
    auto it =
        std::lower_bound(sounds.begin(), sounds.end(), name, [](const Sound& sound, const os::String& key) {
            return os::String::compareLocale(sound.name, key) < 0;
        });
    // lower_bound stops at the first name not less than the key, which may be a different name or
    // the end, so equality is tested here.
    if (it == sounds.end() || os::String::compareLocale(it->name, name) != 0)
        return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(it - sounds.begin());
}

// A pack of loose files. The names are listed once, at opening, but soundPath looks for the files
// again on each call, so a file deleted later is no longer found.
class FolderVoicePack final : public InstalledVoicePack {
public:
    explicit FolderVoicePack(const os::String& folder) : InstalledVoicePack(folder) {
        rules_ = VoiceRules::fromFile(os::Path(folder).join(os::String(u"vmconfig.cfg")).text());
        os::RefPtr<os::DirectoryIterator> it =
            os::DirectoryIterator::openIn(os::Path(folder), os::String(u"*"), false);
        for (os::Path file = it->next(); !file.isEmpty(); file = it->next()) {
            if (!it->isFile()) continue;
            FolderSound sound;
            splitName(file.fileName(), sound.name, sound.extension);
            sound.rank = extensionRank(sound.extension);
            // Every file is listed, even the rule file; soundPath later lets only "spx" and "wav"
            // through.
            sounds_.push_back(std::move(sound));
        }
        std::sort(sounds_.begin(), sounds_.end(), soundBefore);
    }

    std::int32_t soundDuration(const os::String& name) const override {
        const std::size_t at = findSound(sounds_, name);
        if (at == static_cast<std::size_t>(-1)) return 0;
        {
            os::MutexLock lock(lock_);
            if (sounds_[at].duration) return *sounds_[at].duration;
        }
        // Measured without the lock. Two threads may both measure one sound, and the later result
        // stays. The index remains valid because the list is not resized after construction. A
        // sound that cannot be opened is stored as 0 and not tried again.
        std::int32_t duration = 0;
        if (std::unique_ptr<os::InputStream> stream{openSound(name)}) duration = measureSound(*stream);
        os::MutexLock lock(lock_);
        sounds_[at].duration = duration;
        return duration;
    }

    os::String soundPath(const os::String& name) const override {
        const std::size_t at = findSound(sounds_, name);
        if (at == static_cast<std::size_t>(-1)) return os::String();
        const os::Path folder(folder_);
        // Speex is tried first, matching extensionRank. A listed name with neither file, such as
        // that of "note.txt", ends in the empty path.
        for (const char16_t* extension : {u".spx", u".wav"}) {
            const os::Path path = folder.join(sounds_[at].name.concat(os::String(extension)));
            if (os::File::isFile(path)) return path.text();
        }
        return os::String();
    }

    os::InputStream* openSound(const os::String& name) const override {
        const os::String path = soundPath(name);
        if (path.isEmpty()) return nullptr;
        try {
            return new os::FileSourceInputStream(path);
        } catch (const os::Exception&) {
            // The file may vanish or refuse to open after soundPath saw it; the caller gets null,
            // as for a missing sound. Otherwise the caller owns the stream.
            return nullptr;
        }
    }

    bool hasSound(const os::String& name) const override { return !soundPath(name).isEmpty(); }

private:
    struct FolderSound : PackSound {
        os::String extension;
    };
    // Mutable because the const soundDuration stores its results here.
    mutable std::vector<FolderSound> sounds_;
    mutable os::Mutex lock_;
};

// A pack whose sounds are entries of "voices.zip". Each sound keeps its entry, which openSound
// hands back to the shared reader.
class ZipVoicePack final : public InstalledVoicePack {
public:
    explicit ZipVoicePack(const os::String& folder)
        : InstalledVoicePack(folder),
          archive_(os::ZipReader::open(os::Path(folder).join(os::String(u"voices.zip")).text())) {
        if (archive_ && archive_->hasEntries()) {
            const std::uint32_t count = archive_->beginEntries();
            for (std::uint32_t i = 0; i < count; ++i) {
                ZipSound sound;
                // An unreadable entry ends the listing; the sounds read before it are kept.
                if (!archive_->readEntry(sound.entry)) break;
                os::String path = sound.entry.name;
                if (path.isEmpty() || path.endsWith(os::String(u"/"))) continue;
                // Names are asked for with "\" and splitName looks only for that, so
                // "Sounds/Bell.wav" is listed as "Sounds\Bell".
                for (std::uint32_t c = 0; c < path.length(); ++c)
                    if (*path.charAt(c) == u'/') *path.charAt(c) = u'\\';
                os::String extension;
                splitName(path, sound.name, extension);
                sound.rank = extensionRank(extension);
                sounds_.push_back(std::move(sound));
            }
            archive_->endEntries();
        }
        std::sort(sounds_.begin(), sounds_.end(), soundBefore);
        // Has to follow the sort, since openSound searches the list. The name carries no folder,
        // so only a "vmconfig" at the top of the archive is found.
        if (std::unique_ptr<os::InputStream> rules{openSound(os::String(u"vmconfig"))})
            rules_ = VoiceRules::fromStream(*rules);
        else
            rules_ = VoiceRules::builtIn();
    }

    ~ZipVoicePack() override {
        sounds_.clear();
        archive_.reset();
    }

    std::int32_t soundDuration(const os::String& name) const override {
        const std::size_t at = findSound(sounds_, name);
        if (at == static_cast<std::size_t>(-1)) return 0;
        {
            os::MutexLock lock(lock_);
            if (sounds_[at].duration) return *sounds_[at].duration;
        }
        // openSound takes lock_ itself, so the lock above ends with its block before measuring
        // starts, and the next one is taken after the stream is gone.
        std::int32_t duration = 0;
        if (std::unique_ptr<os::InputStream> stream{openSound(name)}) duration = measureSound(*stream);
        os::MutexLock lock(lock_);
        sounds_[at].duration = duration;
        return duration;
    }

    os::String soundPath(const os::String&) const override { return os::String(); }

    os::InputStream* openSound(const os::String& name) const override {
        const std::size_t at = findSound(sounds_, name);
        if (at == static_cast<std::size_t>(-1) || !archive_) return nullptr;
        // The reader is shared by all callers, so entries are opened one at a time. Reading from
        // the returned stream happens outside this lock.
        os::MutexLock lock(lock_);
        return archive_->openEntry(sounds_[at].entry);
    }

    // Any entry of that name counts, whatever its extension, unlike in a folder pack.
    bool hasSound(const os::String& name) const override {
        return archive_ && findSound(sounds_, name) != static_cast<std::size_t>(-1);
    }

private:
    struct ZipSound : PackSound {
        os::ZipEntry entry;
    };
    std::unique_ptr<os::ZipReader> archive_;
    mutable std::vector<ZipSound> sounds_;
    mutable os::Mutex lock_;
};

}  // namespace

InstalledVoicePack::~InstalledVoicePack() = default;

app::SoundFile* InstalledVoicePack::composeManeuver(const app::ManeuverSoundItem& item) const {
    // rules_ is used without a null test here and in the next three methods, so each derived
    // constructor has to set it.
    return rules_->composeManeuver(item, this);
}

app::SoundFile* InstalledVoicePack::composeWarning(const app::WarningSoundItem& item) const {
    return rules_->composeWarning(item, this);
}

std::int32_t InstalledVoicePack::maneuverDuration(const app::ManeuverSoundItem& item) const {
    return rules_->maneuverDuration(item, *this);
}

std::int32_t InstalledVoicePack::warningDuration(const app::WarningSoundItem& item) const {
    return rules_->warningDuration(item, *this);
}

std::unique_ptr<InstalledVoicePack> openInstalledVoicePack(const os::String& folder) {
    // The archive wins: loose sounds lying beside "voices.zip" are not looked at.
    if (os::File::isFile(os::Path(folder).join(os::String(u"voices.zip"))))
        return std::make_unique<ZipVoicePack>(folder);
    return std::make_unique<FolderVoicePack>(folder);
}

std::unique_ptr<PackRulesFile> PackRulesFile::open(const os::String& folder) {
    std::unique_ptr<PackRulesFile> file(new PackRulesFile());
    const os::Path archive = os::Path(folder).join(os::String(u"voices.zip"));
    if (os::File::isFile(archive)) {
        file->archive_ = os::ZipReader::open(archive.text());
        if (file->archive_ == nullptr || !file->archive_->hasEntries()) return file;
        const std::uint32_t count = file->archive_->beginEntries();
        os::ZipEntry entry;
        for (std::uint32_t i = 0; i < count && file->archive_->readEntry(entry); ++i) {
            // The file may lie at any depth and with either separator. "ruled/vmconfig.cfg" has
            // its slash at 5, so the name starts at 6; without a separator both searches give -1
            // and the name starts at 0.
            const int slash = std::max(entry.name.findLast(u'/'), entry.name.findLast(u'\\'));
            if (entry.name.substr(static_cast<std::uint32_t>(slash + 1))
                    .equals(os::String(u"vmconfig.cfg"))) {
                // The walk over the entries is ended before the found one is opened. The first
                // match wins.
                file->archive_->endEntries();
                file->stream_ = file->archive_->openEntry(entry);
                break;
            }
        }
        return file;
    }
    const os::Path rules = os::Path(folder).join(os::String(u"vmconfig.cfg"));
    // Tested first, so that a folder without rules leaves the stream null.
    if (os::File::isFile(rules))
        file->stream_ = new os::BufferedInputStream(new os::FileInputStream(rules.text()), kRulesBlock);
    return file;
}

PackRulesFile::~PackRulesFile() {
    // The stream may come from the archive, so it goes first.
    delete stream_;
    delete archive_;
}

}  // namespace voice
