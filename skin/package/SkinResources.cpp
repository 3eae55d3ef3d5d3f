// The package side of the skin: the archive, its root files, the resolution
// folders and the switch between packages and screens.
#include "skin/package/SkinResources.h"

#include <algorithm>
#include <new>

#include "base/files/File.h"
#include "base/streams/Stream.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "settings/SkinResolutionRanking.h"

namespace skin {

namespace {

// The root files a package cannot do without, each non-empty.
const char16_t* const kRequiredRootFiles[] = {
    u"kbrd_layouts_alpha.dat",
    u"kbrd_layouts_other.dat",
    u"Font.ttf",
    u"FontBD.ttf",
    u"aura.y3o",
    u"cursor.y3o",
    u"sky.y3o",
};

// Reads an unsigned decimal number at pos; false when there is no digit or
// it overflows int32.
bool readNumber(const os::String& text, std::uint32_t& pos, std::int32_t& out) {
    std::uint32_t n = text.length();
    bool negative = false;
    // One leading sign is accepted, so "-12" gives -12. pos moves past what was read even when the
    // result is false.
    if (pos < n && (*text.charAt(pos) == u'-' || *text.charAt(pos) == u'+')) {
        negative = *text.charAt(pos) == u'-';
        ++pos;
    }
    std::int64_t value = 0;
    std::uint32_t start = pos;
    while (pos < n && *text.charAt(pos) >= u'0' && *text.charAt(pos) <= u'9') {
        value = value * 10 + (*text.charAt(pos) - u'0');
        // Tested after each digit, so value stays far inside 64 bits however long the text is.
        // 2147483647 passes; 2147483648 fails at its last digit, with a minus sign too.
        if (value > 0x7FFFFFFF) return false;
        ++pos;
    }
    if (pos == start) return false;
    out = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

// The one order for roots_: sorting and both binary searches must use it, or present files would
// not be found.
bool lessByName(const SkinEntry& a, const SkinEntry& b) { return os::String::compare(a.name, b.name) < 0; }

}  // namespace

// The night alternate is owned through a unique_ptr, so a copy gets its own duplicate and neither
// entry depends on the other's lifetime.
SkinEntry::SkinEntry(const SkinEntry& other)
    : os::ZipEntry(other),
      night(other.night ? std::make_unique<SkinEntry>(*other.night) : nullptr),
      resolutionIndex(other.resolutionIndex) {}

SkinEntry& SkinEntry::operator=(const SkinEntry& other) {
    if (this != &other) {
        os::ZipEntry::operator=(other);
        night = other.night ? std::make_unique<SkinEntry>(*other.night) : nullptr;
        resolutionIndex = other.resolutionIndex;
    }
    return *this;
}

// Puts the registered images in order before a package is loaded; imageSetChecksum() sorts them
// again for itself.
SkinResources::SkinResources() { graphics::ImageSpec::sortRegisteredImages(); }

// The holder is released while reader_ and index_ still exist, so it can let go of what it took
// from them.
SkinResources::~SkinResources() {
    resolutions_.clear();
    releaseSkin();
    reader_.reset();
    index_.reset();
}

void SkinResources::releaseSkin() {
    if (graphics::SkinHolderSeam* holder = graphics::SkinHolderSeam::current()) holder->release();
}

// Without a current holder this is false, and a full load() then fails.
bool SkinResources::holderReloads() {
    graphics::SkinHolderSeam* holder = graphics::SkinHolderSeam::current();
    return holder != nullptr && holder->reload(*this);
}

// packagePath_ is left alone: openArchive() sets it directly afterwards.
void SkinResources::dropState() {
    entries_.clear();
    roots_.clear();
    resolutions_.clear();
    index_.reset();
    releaseSkin();
    reader_.reset();
}

// The new archive is opened and tested before anything is dropped, so a package without entries
// leaves the loaded skin in place.
bool SkinResources::openArchive(const os::String& path) {
    std::unique_ptr<os::ZipReader> reader(os::ZipReader::open(path));
    if (!reader->hasEntries()) return false;
    dropState();
    reader_ = std::move(reader);
    packagePath_ = path;
    return true;
}

void SkinResources::readEntries() {
    entries_.clear();
    if (!reader_) return;
    std::uint32_t count = reader_->beginEntries();
    entries_.reserve(count);
    SkinEntry entry;
    while (reader_->readEntry(entry)) {
        entries_.push_back(entry);
        // A fresh entry for each round, so no field of one record carries over into the next.
        entry = SkinEntry();
    }
    reader_->endEntries();
}

// Sorts the archive's entries into root files and folders. Root files are appended, so roots_ must
// be empty on entry, as dropState() leaves it.
void SkinResources::scanNightFolders() {
    os::String previous;
    bool first = true;
    for (const SkinEntry& entry : entries_) {
        int slash = entry.name.findLast(u'/');
        if (slash < 0) {
            roots_.push_back(entry);
            continue;
        }
        // A name ending in a slash is the record of a folder itself, with no file to note.
        if (static_cast<std::uint32_t>(slash) + 1 == entry.name.length()) continue;
        os::String folder = entry.name.substr(0, static_cast<std::uint32_t>(slash));
        // Files of one folder mostly follow each other, so this saves parsing its name again. A
        // folder that turns up later is still not added twice, as findResolution() looks for it
        // first.
        if (!first && folder.equals(previous)) continue;
        first = false;
        previous = folder;
        // "800x480x32/night" loses its last 6 characters and counts as "800x480x32": day and night
        // share one resolution.
        if (folder.endsWith(u"/night")) folder = folder.substr(0, folder.length() - 6);
        findResolution(folder);
    }
    sortRoots();
}

// Root files are found by halving.
void SkinResources::sortRoots() { std::stable_sort(roots_.begin(), roots_.end(), lessByName); }

// Returns the index of the folder's resolution, adding it if new, or -1 for a name of another
// form. "800x480x32" gives 800, 480 and 32; text after the depth is ignored. Names starting with
// "svg" all share one entry of width 0. chooseResolution() reorders the list, so an index does not
// outlast it.
std::int32_t SkinResources::findResolution(const os::String& folder) {
    std::int32_t width = 0, height = 0, depth = 0;
    if (!folder.startsWith(u"svg")) {
        std::uint32_t pos = 0;
        if (!readNumber(folder, pos, width)) return -1;
        if (pos >= folder.length() || *folder.charAt(pos) != u'x') return -1;
        ++pos;
        if (!readNumber(folder, pos, height)) return -1;
        if (pos >= folder.length() || *folder.charAt(pos) != u'x') return -1;
        ++pos;
        if (!readNumber(folder, pos, depth)) return -1;
    }
    for (std::size_t i = 0; i < resolutions_.size(); ++i) {
        const ResolutionEntry& r = *resolutions_[i];
        if (width == 0 ? r.width == 0 : (r.width == width && r.height == height && r.depth == depth))
            return static_cast<std::int32_t>(i);
    }
    auto entry = std::make_unique<ResolutionEntry>();
    entry->width = width;
    entry->height = height;
    entry->depth = depth;
    resolutions_.push_back(std::move(entry));
    return static_cast<std::int32_t>(resolutions_.size() - 1);
}

// Ranks the folders for the screen and marks the usable ones. True needs a usable folder with a
// width: vector pictures alone do not carry a skin.
bool SkinResources::chooseResolution(const graphics::ScreenTriple& screen) {
    auto rank = [this](const graphics::ScreenTriple& triple) {
        std::vector<settings::ResolutionFolder> folders(resolutions_.size());
        os::Vector<settings::ResolutionFolder*> order;
        // order holds pointers into folders, which therefore must not grow after this loop.
        for (std::size_t i = 0; i < resolutions_.size(); ++i) {
            folders[i].width = resolutions_[i]->width;
            folders[i].height = resolutions_[i]->height;
            folders[i].depth = resolutions_[i]->depth;
            order.pushBack(&folders[i]);
        }
        settings::rankResolutions(triple.width, triple.height, triple.depth, order);
        std::vector<std::unique_ptr<ResolutionEntry>> ranked;
        ranked.reserve(resolutions_.size());
        bool sized = false;
        for (settings::ResolutionFolder* folder : order) {
            // The distance from the start of folders gives the old index, and with it the entry to
            // move to its new rank.
            auto& entry = resolutions_[static_cast<std::size_t>(folder - folders.data())];
            entry->selected = folder->usable ? 1 : 0;
            if (entry->selected && entry->width != 0) sized = true;
            ranked.push_back(std::move(entry));
        }
        resolutions_ = std::move(ranked);
        return sized;
    };
    if (rank(screen)) {
        // Remembered as the screen to rank for again when a later one fails.
        lastGood_ = screen;
        return true;
    }
    // Leave the folders ranked for a screen that worked, so what is loaded
    // stays usable, but the new screen has failed.
    if (!(lastGood_ == screen) && lastGood_.width != 0) rank(lastGood_);
    return false;
}

// All zeros as long as no index is built.
graphics::ScreenTriple SkinResources::loadedScreen() const {
    return index_ ? index_->screen : graphics::ScreenTriple{};
}

bool SkinResources::sameScreen(const graphics::ScreenTriple& screen) const {
    return index_ && index_->screen == screen;
}

// Returns 0 for failure, 1 when this package and screen are already fully loaded and 2 after
// loading. Most failures empty packagePath_, so that the next call does not take the package for
// current and opens it afresh.
int SkinResources::load(const os::String& path, const graphics::ScreenTriple& screen, bool splashOnly) {
    if (!os::File::exists(path)) return 0;
    bool current = !packagePath_.isEmpty() && path.equals(packagePath_);
    // After a splash-only load splash_ is 1, so the same package and screen go on to the full
    // load, reusing the index already made.
    if (current && splash_ == 0 && sameScreen(screen)) return 1;
    if (!current) {
        if (!openArchive(path)) return 0;
        // A hit restores the full state even when only the splash was asked for, so the holder
        // reloads here in both cases.
        if (readCache(screen)) {
            if (holderReloads()) return 2;
            packagePath_ = os::String();
            return 0;
        }
        readEntries();
        scanNightFolders();
    } else if (index_ && !sameScreen(screen)) {
        if (readCache(screen)) {
            if (holderReloads()) return 2;
            packagePath_ = os::String();
            return 0;
        }
        // Built for another screen and with no cache for the new one: it is made again below, from
        // the archive that is already open.
        index_.reset();
    }
    if (!index_) {
        index_ = std::make_unique<ImageIndex>();
        // One slot for each registered image number. readCache() demands the same sizes for this
        // table and the 47 warnings.
        index_->named.resize(static_cast<std::size_t>(graphics::ImageSpec::ms_nextImageNumber));
        index_->warnings.resize(47);
        index_->screen = screen;
        if (splashOnly) lastGood_ = screen;
    }
    // The order matters: folders are ranked before images are loaded from them, and the holder
    // reloads last, once no image is missing. A splash-only load leaves the holder alone.
    if (chooseResolution(screen) && loadSkin(splashOnly) && !hasMissingImages(splashOnly) &&
        (splashOnly || holderReloads())) {
        splash_ = splashOnly ? 1 : 0;
        if (!splashOnly) {
            poiNumbers_.shrinkToFit();
            // Reached after a full load only, so a cache file does not hold a splash-only index.
            writeCache();
        }
        return 2;
    }
    packagePath_ = os::String();
    return 0;
}

// Wraps load() so that an os::Exception or lack of memory becomes a plain 0, and tells the
// listeners after a 2.
int SkinResources::switchSkin(const os::String& path, const graphics::ScreenTriple& screen, bool splashOnly) {
    os::Stopwatch watch(true);
    // Settled before load(), which changes packagePath_; path may even be that same string, as in
    // reloadForScreen().
    bool samePackage = !packagePath_.isEmpty() && path.equals(packagePath_);
    int result = 0;
    try {
        result = load(path, screen, splashOnly);
    } catch (const os::Exception&) {
        packagePath_ = os::String();
        result = 0;
    } catch (const std::bad_alloc&) {
        packagePath_ = os::String();
        result = 0;
    }
    if (result == 2) {
        // The keyboard is reset for another package, not for another screen of the same one.
        if (!samePackage && keyboardReset_) keyboardReset_();
        if (skinChanged_) skinChanged_();
    }
    if (!splashOnly) loadTime_ = static_cast<std::int32_t>(watch.elapsed());
    return result;
}

int SkinResources::reloadForScreen(const graphics::ScreenTriple& screen) {
    return switchSkin(packagePath_, screen, false);
}

int SkinResources::switchPackage(const os::String& path) {
    if (!index_) return 0;
    // A copy, because load() may destroy index_ while the screen is still in use.
    graphics::ScreenTriple screen = index_->screen;
    return switchSkin(path, screen, false);
}

// The names are lowered before the search, so "Font.ttf" is looked up as "font.ttf". A file that
// is there but empty fails as well.
bool SkinResources::checkRequiredFiles() const {
    if (!reader_ || roots_.empty() || resolutions_.empty()) return false;
    for (const char16_t* name : kRequiredRootFiles) {
        os::String lower(name);
        lower.toLower();
        const SkinEntry* entry = findRoot(lower);
        if (!entry || !entry->present()) return false;
    }
    return true;
}

// The search stops at the first name not below the wanted one, which for a missing file is its
// neighbour, hence the test for equality. The pointer holds until roots_ changes.
const SkinEntry* SkinResources::findRoot(const os::String& lowerName) const {
    SkinEntry key;
    key.name = lowerName;
    auto it = std::lower_bound(roots_.begin(), roots_.end(), key, lessByName);
    if (it == roots_.end() || !it->name.equals(lowerName)) return nullptr;
    return &*it;
}

// Null stands for each kind of failure: no archive, no entry, an empty entry unless evenEmpty is
// set, or an exception while opening.
os::InputStream* SkinResources::openEntry(SkinEntry* entry, bool evenEmpty) {
    if (!reader_ || !entry) return nullptr;
    if (!evenEmpty && !entry->present()) return nullptr;
    try {
        return reader_->openEntry(*entry);
    } catch (const os::Exception&) {
        return nullptr;
    }
}

os::InputStream* SkinResources::openRootFile(const os::String& name) {
    os::String lower = name.lowerCopy();
    return openEntry(const_cast<SkinEntry*>(findRoot(lower)));
}

// Opens the nth root file, counted from 0, whose name starts with "kbrd_layouts_" and name.
// Sorting puts such files side by side, so the search finds the first and n steps on from it; a
// step past the last gives null.
os::InputStream* SkinResources::openKeyboardLayout(const os::String& name, std::int32_t n) {
    if (n < 0) return nullptr;
    os::String prefix(u"kbrd_layouts_");
    prefix.append(name);
    SkinEntry key;
    key.name = prefix;
    auto it = std::lower_bound(roots_.begin(), roots_.end(), key, lessByName);
    if (it == roots_.end() || !it->name.startsWith(prefix)) return nullptr;
    std::size_t at = static_cast<std::size_t>(it - roots_.begin()) + static_cast<std::size_t>(n);
    if (at >= roots_.size() || !roots_[at].name.startsWith(prefix)) return nullptr;
    // Empty layouts are opened too, unlike other root files.
    return openEntry(&roots_[at], true);
}

// Takes the first file in rank order. The walk ends at the first folder not selected, so it counts
// on usable folders being ranked first. A missing night file is not replaced by the day one.
os::InputStream* SkinResources::openSkinFile(bool day) {
    for (auto& resolution : resolutions_) {
        if (!resolution->selected) break;
        SkinEntry& entry = day ? resolution->day : resolution->night;
        if (entry.present()) return openEntry(&entry);
    }
    return nullptr;
}

os::InputStream* SkinResources::openBrushes() {
    for (auto& resolution : resolutions_) {
        if (!resolution->selected) break;
        if (resolution->brushes.present()) return openEntry(&resolution->brushes);
    }
    return nullptr;
}

// The best usable folder with a real size; the vector folder, of width 0, is passed over. On
// false, out is unchanged.
bool SkinResources::primaryResolution(graphics::ScreenTriple& out) const {
    for (const auto& resolution : resolutions_) {
        if (resolution->selected && resolution->width != 0) {
            out = {resolution->width, resolution->height, resolution->depth};
            return true;
        }
    }
    return false;
}

// Lists the sized folders in their present rank, usable or not. False means the list could not
// grow, and out then holds the part before that.
bool SkinResources::resolutions(os::Vector<graphics::ScreenTriple>& out) const {
    out.resize(0);
    for (const auto& resolution : resolutions_) {
        if (resolution->width == 0) continue;
        if (!out.pushBack({resolution->width, resolution->height, resolution->depth})) return false;
    }
    return true;
}

}  // namespace skin
