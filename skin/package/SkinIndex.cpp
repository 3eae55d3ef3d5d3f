// The image index: which file of the package serves each image number for
// the chosen resolutions, built by classifying the package's file names.
#include <algorithm>
#include <string>
#include <vector>

#include "app/route/LaneImages.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "skin/package/SkinResources.h"

namespace skin {

namespace {

using graphics::SkinImageBlock;

// Turns the package's list of file names into tables that answer an image number with the file
// that serves it. loadSkin reads the list when it is empty and runs either the splash pass or the
// full pass. The full pass collects the POI numbers first, because icon and background slots are
// positions in that sorted list, then hands each file from a selected folder to classify, which
// places it by folder rank and day or night variant. Afterwards findEntry walks the blocks in
// number order to get from an image number back to a slot. Flags are the exception: they are kept
// sorted by name, and their position in that order is their number within the block.
std::int32_t first(SkinImageBlock block) { return graphics::skinImageBlockFirst(block); }

// Block sizes cap the tables, so a file number from a hostile package
// cannot grow a table beyond its block.  Map elements run to the largest
// number a vector image can carry.
std::size_t capOf(SkinImageBlock block) {
    // Every other block ends where the next enumerator's block begins, so the enumerators must
    // stay in the order of their numbers. Map elements take the limit from the 16-bit range
    // instead.
    if (block == SkinImageBlock::MapElements)
        return static_cast<std::size_t>(
            std::max<std::int32_t>(0, 32768 - first(SkinImageBlock::MapElements)));
    return static_cast<std::size_t>(first(static_cast<SkinImageBlock>(static_cast<std::int32_t>(block) + 1)) -
                                    first(block));
}

// -1 ranks after every folder.
bool lowerIndex(std::int32_t a, std::int32_t b) {
    // The cast turns -1 into 4294967295, so folder 0 beats -1 and -1 beats nothing. Equal indices
    // are not lower, which is what lets callers decide ties.
    return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
}

// The length is tested first, so a position past the end is simply not a digit and callers need no
// check of their own.
bool isDigit(const os::String& text, std::uint32_t pos) {
    return pos < text.length() && *text.charAt(pos) >= u'0' && *text.charAt(pos) <= u'9';
}

// The number after prefix when text begins with it ("%d" reading: an
// optional sign, then digits, the rest ignored).
bool numberAfter(const os::String& text, const char16_t* prefix, std::int32_t& out,
                 std::uint32_t* end = nullptr) {
    os::String p(prefix);
    if (!text.startsWith(p)) return false;
    std::uint32_t pos = p.length();
    bool negative = false;
    if (pos < text.length() && (*text.charAt(pos) == u'-' || *text.charAt(pos) == u'+')) {
        negative = *text.charAt(pos) == u'-';
        ++pos;
    }
    // A prefix or sign without a digit behind it is no number, and out keeps its old value.
    if (!isDigit(text, pos)) return false;
    std::int64_t value = 0;
    while (isDigit(text, pos)) {
        value = value * 10 + (*text.charAt(pos) - u'0');
        // The test runs after each digit, so the 64-bit value cannot overflow however long the
        // digit run is. 2147483647 passes and 2147483648 is refused.
        if (value > 0x7FFFFFFF) return false;
        ++pos;
    }
    // For "tex3.png" with the prefix "tex", out becomes 3 and end becomes 4, the position of the
    // dot.
    out = static_cast<std::int32_t>(negative ? -value : value);
    if (end) *end = pos;
    return true;
}

// The place of a lane picture in the lane block; false for any other name.
bool lanePlace(const os::String& name, std::int32_t& place) {
    app::LaneDescriptor lane;
    if (!name.startsWith(u"mb_lanes_") || !app::parseLaneImageName(name, lane)) return false;
    place = app::laneImageId(lane, true);
    return true;
}

// Grows the table just far enough to hold the slot, so a table ends at its highest file number and
// may have empty slots between. The pointer is good only until the table grows again. Slots that
// are negative or at the cap give null, which the place functions ignore.
SkinEntry* slotOf(std::vector<SkinEntry>& table, std::int64_t slot, std::size_t cap) {
    if (slot < 0 || static_cast<std::uint64_t>(slot) >= cap) return nullptr;
    if (static_cast<std::size_t>(slot) >= table.size()) table.resize(static_cast<std::size_t>(slot) + 1);
    return &table[static_cast<std::size_t>(slot)];
}

// Keeps the slot's night alternate when a day file takes the slot.
void takeDay(SkinEntry& slot, const SkinEntry& file) {
    // The assignment below overwrites the whole entry, so the alternate has to be moved out first
    // and put back after it.
    std::unique_ptr<SkinEntry> night = std::move(slot.night);
    slot = file;
    slot.night = std::move(night);
}

// Tables whose slots take the file from the best folder, day or night alike.
void placePlain(SkinEntry* slot, const SkinEntry& file) {
    if (slot && lowerIndex(file.resolutionIndex, slot->resolutionIndex)) takeDay(*slot, file);
}

// Leaves the slot's own rank alone, so a slot that has only a night file can still take a day file
// from any folder. At equal rank the first night file stays.
void placeNight(SkinEntry& slot, const SkinEntry& file) {
    if (!slot.night || lowerIndex(file.resolutionIndex, slot.night->resolutionIndex))
        slot.night = std::make_unique<SkinEntry>(file);
}

// POI icons, backgrounds and balloons: night files become alternates.
void placeVariant(SkinEntry* slot, const SkinEntry& file, bool night) {
    if (!slot) return;
    if (night) {
        placeNight(*slot, file);
        return;
    }
    if (!lowerIndex(file.resolutionIndex, slot->resolutionIndex)) return;
    takeDay(*slot, file);
    // A night picture from a folder that ranks after the new day file's is dropped, so night
    // drawing gets the better folder's day picture. With night from folder 2, a day file from
    // folder 0 removes it, while a day file from folder 2 keeps it.
    if (slot->night && lowerIndex(file.resolutionIndex, slot->night->resolutionIndex)) slot->night.reset();
}

// Named images: a file from the slot's folder or a better one; a day file
// replaces the slot at an equal rank too.
void placeNamed(SkinEntry& slot, const SkinEntry& file, bool night) {
    // Only a strictly worse folder is turned away here. An equal rank goes on, so the later of two
    // day files from one folder wins, unlike in placeVariant.
    if (lowerIndex(slot.resolutionIndex, file.resolutionIndex)) return;
    if (night) {
        placeNight(slot, file);
        return;
    }
    takeDay(slot, file);
    if (slot.night && lowerIndex(file.resolutionIndex, slot.night->resolutionIndex)) slot.night.reset();
}

// Takes off the top folder so that the same flag compares equal across folders: "svg/flag_de.vgpb"
// gives "flag_de.vgpb". A name without a slash comes back whole.
os::String afterFirstSlash(const os::String& name) {
    int slash = name.find(u'/');
    return slash < 0 ? name : name.substr(static_cast<std::uint32_t>(slash) + 1);
}

// The one ordering for flags: sortFlags and the binary searches in addFlag and findFlag must all
// use it, or the searches miss entries.
bool flagLess(const SkinEntry& a, const SkinEntry& b) {
    return os::String::compare(afterFirstSlash(a.name), afterFirstSlash(b.name)) < 0;
}

// Every registered image of this file name, as slots of the sorted list.
template <class F>
void forEachRegistered(const os::String& fileName, F&& f) {
    const auto& list = graphics::ImageSpec::ms_registeredImages;
    std::int32_t at = graphics::ImageSpec::findRegistered(fileName.c_str(), fileName.length());
    if (at < 0) return;
    // Several image numbers may share one file name and stand side by side in the sorted list. The
    // walk only goes forward, so it needs the first of them as its start.
    for (std::uint32_t i = static_cast<std::uint32_t>(at); i < list.size(); ++i) {
        const graphics::ImageSpec* descriptor = list[i];
        // Skipped before the names are compared, so the no-image descriptor neither gets a file
        // nor ends the run.
        if (descriptor == &graphics::ImageSpec::noImage()) continue;
        if (os::String(descriptor->named.name).notEquals(fileName)) break;
        f(*descriptor);
    }
}

void appendUtf8(std::string& out, const os::String& text) { out += os::toUtf8String(text); }

}  // namespace

bool SkinResources::loadSkin(bool splashOnly) {
    if (!index_) return false;
    // The splash pass leaves the list in place for a full load after it. The full pass empties it,
    // so the next load reads the package again.
    if (entries_.empty()) readEntries();
    return splashOnly ? loadSplash() : loadFull();
}

bool SkinResources::loadFull() {
    // The POI numbers first: the icon and background slots follow them.
    poiNumbers_.resize(0);
    // Files from all folders count here, selected or not, so a POI's position does not depend on
    // which resolutions are chosen.
    for (const SkinEntry& entry : entries_) {
        int slash = entry.name.findLast(u'/');
        os::String fileName =
            slash < 0 ? entry.name : entry.name.substr(static_cast<std::uint32_t>(slash) + 1);
        std::int32_t n = 0;
        // The digit test keeps out "poi_bg-" names and also signed ones such as "poi-5.png", which
        // numberAfter alone would accept.
        if (isDigit(fileName, 3) && numberAfter(fileName, u"poi", n)) poiNumbers_.pushBack(n);
    }
    // One POI usually has a file in more than one folder. Numbers 30, 12, 12 become 12, 30, so
    // poi12 gets position 0 and poi30 position 1.
    std::sort(poiNumbers_.begin(), poiNumbers_.end());
    std::uint32_t unique =
        static_cast<std::uint32_t>(std::unique(poiNumbers_.begin(), poiNumbers_.end()) - poiNumbers_.begin());
    // The list is sorted, so going over the cap drops the highest numbers, and positionOf then
    // finds no place for their files.
    poiNumbers_.resize(
        std::min<std::uint32_t>(unique, static_cast<std::uint32_t>(capOf(SkinImageBlock::Poi))));
    // Both tables get their full size here, which is why classify can index them by position
    // without slotOf.
    index_->poiIcons.assign(poiNumbers_.size(), SkinEntry());
    index_->poiBackgrounds.assign(poiNumbers_.size(), SkinEntry());

    // The last folder is remembered so that the resolution is looked up only when the folder
    // changes, not for each file.
    os::String previous;
    bool haveFolder = false;
    std::int32_t resolution = -1;
    bool night = false;
    for (const SkinEntry& entry : entries_) {
        int slash = entry.name.findLast(u'/');
        if (slash < 0) continue;
        auto p = static_cast<std::uint32_t>(slash);
        if (p + 1 == entry.name.length()) {
            // An entry ending in its only slash is a top-level folder. Sorting the flags at this
            // point lets addFlag use the binary search until it next appends a flag.
            if (entry.name.find(u'/') == slash && !flagsSorted_) sortFlags();
            continue;
        }
        os::String folder = entry.name.substr(0, p);
        if (!haveFolder || folder.notEquals(previous)) {
            haveFolder = true;
            previous = folder;
            night = folder.endsWith(u"/night");
            // Six characters are "/night", so "800x480x32/night" is looked up as "800x480x32" and
            // shares the rank of its day folder.
            resolution = findResolution(night ? folder.substr(0, folder.length() - 6) : folder);
        }
        if (resolution < 0 || !resolutions_[static_cast<std::size_t>(resolution)]->selected) continue;
        SkinEntry file = entry;
        file.resolutionIndex = resolution;
        classify(file, entry.name.substr(p + 1), resolution, night);
    }

    entries_.clear();
    entries_.shrink_to_fit();
    roots_.shrink_to_fit();
    // The names were needed to sort files into slots. From here on these tables are addressed by
    // number, so the strings are let go, those of the night alternates too.
    auto release = [](std::vector<SkinEntry>& table) {
        for (SkinEntry& entry : table) {
            entry.name = os::String();
            if (entry.night) entry.night->name = os::String();
        }
    };
    ImageIndex& index = *index_;
    for (auto* table : {&index.named, &index.poiGroups, &index.poiBackgrounds, &index.poiBalloons,
                        &index.poiIcons, &index.waypoints, &index.warnings, &index.events, &index.textures,
                        &index.mapElements, &index.lanes})
        release(*table);
    // Flags keep their names because findFlag searches by them, but only the bare file name, as
    // that is what it compares with.
    for (SkinEntry& flag : index.flags) {
        int slash = flag.name.findLast(u'/');
        if (slash >= 0) flag.name = flag.name.substr(static_cast<std::uint32_t>(slash) + 1);
    }
    // Cutting the folders can change the order, for instance when "night/" stood in front of a
    // name, so the flags must be sorted again before findFlag is used.
    flagsSorted_ = false;
    sortFlags();
    return checkRequiredFiles();
}

void SkinResources::sortFlags() {
    std::stable_sort(index_->flags.begin(), index_->flags.end(), flagLess);
    flagsSorted_ = true;
}

// The branches are tried in order and the first match ends the search. Some prefixes, such as
// "tex", "map_elements" and "pm_warn_", claim a name even when its number is unusable, so such a
// file never reaches the named images. The resolution must be a valid index, which loadFull has
// checked.
void SkinResources::classify(const SkinEntry& file, const os::String& name, std::int32_t resolution,
                             bool night) {
    ImageIndex& index = *index_;
    std::int32_t n = 0;
    std::uint32_t end = 0;
    // Gives the rank of a POI number in the sorted list, or -1 when no icon file has that number.
    // A background without an icon is therefore left out.
    auto positionOf = [this](std::int32_t number) -> std::int64_t {
        auto it = std::lower_bound(poiNumbers_.begin(), poiNumbers_.end(), number);
        if (it == poiNumbers_.end() || *it != number) return -1;
        return it - poiNumbers_.begin();
    };
    if (numberAfter(name, u"poi_group-", n) && n >= 15000) {
        placePlain(slotOf(index.poiGroups, std::int64_t(n) - 15000, capOf(SkinImageBlock::PoiGroup)), file);
    } else if (numberAfter(name, u"poi_balloon-", n) && n >= 15000) {
        // Each balloon number owns two neighbouring slots, the "_p" picture in the odd one: 15002
        // goes to slot 4 and its "_p" file to slot 5. The sum is done in 64 bits because doubling
        // a large file number would overflow 32.
        std::int64_t slot = 2 * (std::int64_t(n) - 15000) + (name.findString(u"_p.png") >= 0 ? 1 : 0);
        placeVariant(slotOf(index.poiBalloons, slot, capOf(SkinImageBlock::PoiBalloon)), file, night);
    } else if (numberAfter(name, u"poi_bg-", n)) {
        std::int64_t at = positionOf(n);
        if (at >= 0) placeVariant(&index.poiBackgrounds[static_cast<std::size_t>(at)], file, night);
    } else if (isDigit(name, 3) && numberAfter(name, u"poi", n)) {
        std::int64_t at = positionOf(n);
        if (at >= 0) placeVariant(&index.poiIcons[static_cast<std::size_t>(at)], file, night);
    } else if (isDigit(name, 2) && numberAfter(name, u"wp", n)) {
        // File numbers start at 1 and slots at 0, so wp1 is slot 0 and wp0 is ignored. Textures
        // and map elements count the same way, while events start at 0.
        if (n >= 1) placePlain(slotOf(index.waypoints, std::int64_t(n) - 1, capOf(SkinImageBlock::Wp)), file);
    } else if (isDigit(name, 8) && numberAfter(name, u"pmevent_", n)) {
        placePlain(slotOf(index.events, n, capOf(SkinImageBlock::PmEvent)), file);
    } else if (name.startsWith(u"pm_warn_")) {
        // The rest after the number must be exactly ".png", so "pm_warn_7_x.png" is not taken for
        // warning 7. The numbers 0 to 46 fill the 47 slots.
        if (numberAfter(name, u"pm_warn_", n, &end) && name.substr(end).equals(u".png") && n >= 0 && n <= 46)
            placePlain(slotOf(index.warnings, n, 47), file);
    } else if (name.startsWith(u"flag_")) {
        addFlag(file, name);
    } else if (name.startsWith(u"tex")) {
        if (numberAfter(name, u"tex", n) && n >= 1)
            placePlain(slotOf(index.textures, std::int64_t(n) - 1, capOf(SkinImageBlock::Texture)), file);
    } else if (name.startsWith(u"map_elements")) {
        if (numberAfter(name, u"map_elements", n) && n >= 1)
            placePlain(slotOf(index.mapElements, std::int64_t(n) - 1, capOf(SkinImageBlock::MapElements)),
                       file);
    } else if (name.equals(u"day.skin")) {
        resolutions_[static_cast<std::size_t>(resolution)]->day = file;
    } else if (name.equals(u"night.skin")) {
        resolutions_[static_cast<std::size_t>(resolution)]->night = file;
    } else if (name.equals(u"brushes.png")) {
        resolutions_[static_cast<std::size_t>(resolution)]->brushes = file;
    } else if (std::int32_t place = 0; lanePlace(name, place)) {
        // A lane picture takes the place its directions and route variant
        // give it in the lane block, where the lanes gauge looks for it by
        // number.  The gauge's strip and bar pictures, also "mb_lanes_", are
        // named images.
        placeVariant(slotOf(index.lanes, place, capOf(SkinImageBlock::Lanes)), file, night);
    } else {
        forEachRegistered(name, [&](const graphics::ImageSpec& descriptor) {
            // A negative id becomes a huge value in this cast, so the one bounds test below
            // rejects both ends.
            auto id = static_cast<std::size_t>(descriptor.named.id);
            if (id < index.named.size()) placeNamed(index.named[id], file, night);
        });
    }
}

void SkinResources::addFlag(const SkinEntry& file, const os::String& fileName) {
    auto& flags = index_->flags;
    SkinEntry* found = nullptr;
    // After a sort the names can be searched by halves. Once a flag has been appended the order no
    // longer holds, and the list is scanned from the front until the next sort.
    if (flagsSorted_) {
        auto it = std::lower_bound(flags.begin(), flags.end(), file, flagLess);
        if (it != flags.end() && afterFirstSlash(it->name).equals(afterFirstSlash(file.name))) found = &*it;
    } else {
        os::String tail = fileName.length() > 4 ? fileName.substr(4) : fileName;
        for (SkinEntry& flag : flags) {
            if (flag.name.endsWith(tail)) {
                found = &flag;
                break;
            }
        }
    }
    if (found) {
        // At equal rank the flag already there stays.
        if (lowerIndex(file.resolutionIndex, found->resolutionIndex)) *found = file;
        return;
    }
    // A full block takes no new flags, though the replacement above still works for those it
    // already has.
    if (flags.size() >= capOf(SkinImageBlock::Flag)) return;
    flags.push_back(file);
    flagsSorted_ = false;
}

// Fills only the named slots whose file name contains the splash text, and reports success even
// when none was found. hasMissingImages with splashOnly set is the check for that.
bool SkinResources::loadSplash() {
    const os::String& splash = graphics::kSplashText;
    ImageIndex& index = *index_;
    for (const SkinEntry& entry : entries_) {
        int at = entry.name.findString(splash);
        if (at < 0) continue;
        os::String folder = entry.name.substr(0, static_cast<std::uint32_t>(at));
        bool night = folder.endsWith(u"/night/");
        if (night) folder = folder.substr(0, folder.length() - 7);
        std::int32_t resolution = findResolution(folder);
        if (resolution < 0) continue;
        const ResolutionEntry& r = *resolutions_[static_cast<std::size_t>(resolution)];
        if (!r.selected || r.width == 0) continue;
        SkinEntry file = entry;
        file.resolutionIndex = resolution;
        forEachRegistered(entry.name.substr(static_cast<std::uint32_t>(at)),
                          [&](const graphics::ImageSpec& descriptor) {
                              auto id = static_cast<std::size_t>(descriptor.named.id);
                              if (id >= index.named.size()) return;
                              SkinEntry& slot = index.named[id];
                              // As in placeNamed, a worse folder is refused and an equal one may
                              // replace.
                              if (lowerIndex(slot.resolutionIndex, resolution)) return;
                              if (night) {
                                  // Here an equal rank replaces the night file too, so the last
                                  // one in the list wins, where placeNight would keep the first.
                                  if (!slot.night || !lowerIndex(slot.night->resolutionIndex, resolution))
                                      slot.night = std::make_unique<SkinEntry>(file);
                              } else {
                                  takeDay(slot, file);
                              }
                          });
    }
    return true;
}

// Without an index everything counts as missing. Otherwise the first required image without a file
// settles the answer, and the splash check looks only at names containing the splash text.
bool SkinResources::hasMissingImages(bool splashOnly) const {
    if (!index_) return true;
    const auto& named = index_->named;
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        if (descriptor == &graphics::ImageSpec::noImage() || !descriptor->named.required) continue;
        if (splashOnly && os::String(descriptor->named.name).findString(graphics::kSplashText) < 0) continue;
        auto id = static_cast<std::size_t>(descriptor->named.id);
        if (id >= named.size() || !named[id].present()) return true;
    }
    if (!splashOnly) {
        // These four texture files are required by number as they are not in the registered list
        // checked above. Slots count from 0, so tex3 is looked for in slot 2.
        for (std::size_t n : {3, 17, 22, 40}) {
            if (n - 1 >= index_->textures.size() || !index_->textures[n - 1].present()) return true;
        }
    }
    return false;
}

// Returns a pointer into the tables, valid until they are next changed. The entry may be an empty
// slot, so callers that need a file must also ask present().
SkinEntry* SkinResources::findEntry(std::int32_t id) {
    if (!index_ || id < 0) return nullptr;
    ImageIndex& index = *index_;
    struct Group {
        SkinImageBlock next;
        std::vector<SkinEntry>* table;
    };
    // Each table with the block that follows it; the named images come first.
    const Group groups[] = {
        {SkinImageBlock::PmWarn, &index.named},
        {SkinImageBlock::PoiGroup, &index.warnings},
        {SkinImageBlock::Poi, &index.poiGroups},
        {SkinImageBlock::PoiBg, &index.poiIcons},
        {SkinImageBlock::PoiBalloon, &index.poiBackgrounds},
        {SkinImageBlock::Wp, &index.poiBalloons},
        {SkinImageBlock::PmEvent, &index.waypoints},
        {SkinImageBlock::Flag, &index.events},
        {SkinImageBlock::Lanes, &index.flags},
        {SkinImageBlock::Texture, &index.lanes},
        {SkinImageBlock::MapElements, &index.textures},
    };
    // base trails one block behind the comparison. If a block began at 100 and the next at 160, id
    // 103 would stop there with base 100 and give slot 3. The groups must be listed in number
    // order for this to work, and an id beyond them all falls to the map elements.
    std::int32_t base = 0;
    std::vector<SkinEntry>* table = &index.mapElements;
    for (const Group& group : groups) {
        std::int32_t next = first(group.next);
        if (id < next) {
            table = group.table;
            break;
        }
        base = next;
    }
    auto slot = static_cast<std::size_t>(id - base);
    // Tables reach only as far as their highest file, so a valid number can lie past the end.
    if (slot >= table->size()) return nullptr;
    SkinEntry& entry = (*table)[slot];
    graphics::SkinHolderSeam* holder = graphics::SkinHolderSeam::current();
    // The variant is chosen at each lookup, so switching between day and night needs no new index.
    // Without a holder or an alternate the day entry serves.
    if (holder && holder->isNight() && entry.night) return entry.night.get();
    return &entry;
}

const SkinEntry* SkinResources::imageEntry(std::int32_t id) const {
    // The cast only shares the lookup; findEntry itself changes nothing in the index.
    return const_cast<SkinResources*>(this)->findEntry(id);
}

os::InputStream* SkinResources::openFile(std::int32_t imageId) {
    // The no-image number is refused before the lookup, since findEntry would treat it like any
    // other number.
    if (!reader_ || imageId == graphics::ImageSpec::noImage().named.id) return nullptr;
    return openEntry(findEntry(imageId));
}

bool SkinResources::hasImage(std::int32_t imageId) {
    if (!reader_ || imageId == graphics::ImageSpec::noImage().named.id) return false;
    const SkinEntry* entry = findEntry(imageId);
    return entry && entry->present();
}

// Returns the place within the flag block, not a full image number, or -1. The code is lowered
// first, so "DE" looks for "flag_de.vgpb", and flags with another extension are not found. The
// list must be sorted, as loadFull leaves it.
std::int32_t SkinResources::findFlag(const os::String& code) {
    if (!index_) return -1;
    os::String name(u"flag_");
    name.append(code.lowerCopy());
    name.append(u".vgpb");
    SkinEntry key;
    key.name = name;
    const auto& flags = index_->flags;
    auto it = std::lower_bound(flags.begin(), flags.end(), key, flagLess);
    if (it == flags.end() || !it->name.equals(name)) return -1;
    return static_cast<std::int32_t>(it - flags.begin());
}

// Writes one line for each named image that has a file, made of the size of the folder it came
// from and its name, such as "800x480x32/ds_warning.png". Night alternates are not listed.
void SkinResources::writeImageIndex(const os::String& path) {
    std::string text;
    if (index_) {
        for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
            if (descriptor == &graphics::ImageSpec::noImage()) continue;
            auto id = static_cast<std::size_t>(descriptor->named.id);
            if (id >= index_->named.size()) continue;
            const SkinEntry& entry = index_->named[id];
            if (!entry.present()) continue;
            // An index of -1 turns into a huge value here and is skipped by the test below.
            auto r = static_cast<std::size_t>(entry.resolutionIndex);
            if (r >= resolutions_.size()) continue;
            const ResolutionEntry& res = *resolutions_[r];
            text += std::to_string(res.width) + "x" + std::to_string(res.height) + "x" +
                    std::to_string(res.depth) + "/";
            appendUtf8(text, os::String(descriptor->named.name));
            text += '\n';
        }
    }
    try {
        os::FileOutputStream out(path, true);
        out.write(text.data(), static_cast<std::uint32_t>(text.size()));
        out.close();
    } catch (const os::Exception&) {
        // The dump is for people; a folder that takes no file leaves none.
    }
}

}  // namespace skin
