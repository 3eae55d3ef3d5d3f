/*
 * Reads the keyboard layouts a skin offers, keeps those the language and sheet settings let
 * through, and hands them out by kind and index. load() reads a group of files on first demand;
 * loadEntries fetches the bytes, readFile parses them through Reader, and store files each
 * finished layout. reset() drops it all when a watched setting changes or memory runs short, then
 * tells the listeners. Work on the set runs under the memory holder's mutex through SetWork, which
 * nests, so one thread must be able to lock that mutex repeatedly. Layout pointers stay valid only
 * until the next reset.
 */
#include "ui/keyboard/KeyboardLayoutSet.h"

#include <algorithm>
#include <cstring>

#include "base/settingsfile/SettingsRegistry.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/skin/SkinProvider.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"

namespace ui {

namespace {

// Not owned: whoever installs a set keeps it alive, and the set's destructor clears this pointer.
KeyboardLayoutSet* installedSet = nullptr;
// The fallback set that current() creates when none is installed. Being local to the function, the
// pointer is ready at the first call, whatever the order in which statics are built.
std::unique_ptr<KeyboardLayoutSet>& ownSet() {
    static std::unique_ptr<KeyboardLayoutSet> set;
    return set;
}

[[noreturn]] void damaged() { throw os::IOException(u"Keyboard layout file is damaged"); }

// Every read is checked against the bytes that remain.
class Reader {
public:
    // The bytes are not copied and must outlive the reader.
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return pos_ >= size_; }
    // Compares with what is left instead of adding n to pos_, so a huge n cannot wrap around. pos_
    // never passes size_, which keeps the subtraction valid.
    void need(std::size_t n) const {
        if (size_ - pos_ < n) damaged();
    }
    std::uint32_t u8() {
        need(1);
        return data_[pos_++];
    }
    // Low byte first: the bytes 09 04 read as 0x0409.
    std::uint32_t u16() {
        need(2);
        const std::uint32_t v = data_[pos_] | (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8);
        pos_ += 2;
        return v;
    }
    std::uint32_t u32() {
        // Read in a statement of its own, because the order of two calls within one expression is
        // not fixed and the halves could swap.
        const std::uint32_t low = u16();
        return low | (u16() << 16);
    }
    // Takes over the bit pattern as it is, so infinities and NaN can come out; sizeIndex replaces
    // those when the cell is set.
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    os::String text() {
        const std::uint32_t n = u8();
        need(static_cast<std::size_t>(n) * 2);
        // The length is one byte, at most 255 units, so the buffer is always large enough.
        char16_t units[256];
        for (std::uint32_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(u16());
        return os::String(units, n);
    }
    // Only looks and does not move on. With fewer bytes left than the tag has, the answer is no
    // instead of an error.
    bool startsWith(const char* tag) const {
        const std::size_t n = std::strlen(tag);
        return size_ - pos_ >= n && std::memcmp(data_ + pos_, tag, n) == 0;
    }
    void skip(std::size_t n) {
        need(n);
        pos_ += n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The generated layout is made in code and never read, so a file that names its kind is not
// accepted.
bool isStoredKind(std::uint32_t kind) {
    return kind == KeyboardLayout::kAlphabetic || kind == KeyboardLayout::kSpecial2 ||
           kind == KeyboardLayout::kSpecial3 || kind == KeyboardLayout::kOther;
}

// Memory releases come from whichever thread ran short; the registry asks
// only while no keyboard keeps the holder busy and nobody holds its lock.
class LayoutMemoryHolder final : public os::CacheBase {
public:
    explicit LayoutMemoryHolder(KeyboardLayoutSet& set) : os::CacheBase(1), set_(set) {}
    // The registry asks only while the holder looked idle, and raises the
    // busy count itself around the call, so that one count is its own.  A
    // keyboard may have gone busy between the registry's check and its
    // tryLock: anything above that one count means the set is in use, and
    // nothing is released.
    std::uint32_t release(std::uint32_t) override {
        if (busyCount() > 1) return 0;
        // Taken first, because reset empties the pool of shared keys. The result is an estimate
        // that counts the key objects but not their strings, sheets or layouts.
        const std::size_t before = set_.sharedKeyCount();
        set_.reset();
        return static_cast<std::uint32_t>(before * sizeof(KeyboardKey));
    }

private:
    KeyboardLayoutSet& set_;
};

// Keeps a release from another thread off the set while a call works on it.
class SetWork {
public:
    // The busy count changes only under the mutex, so it is raised after locking and lowered
    // before unlocking. Nested objects each add one and take one back. Without a holder nothing is
    // locked.
    explicit SetWork(const KeyboardLayoutSet& set) : holder_(set.memoryHolder()) {
        if (!holder_) return;
        holder_->mutex().lock();
        holder_->raiseBusy();
    }
    ~SetWork() {
        if (!holder_) return;
        holder_->lowerBusy();
        holder_->mutex().unlock();
    }
    // A copy would lower the count and unlock the mutex a second time.
    SetWork(const SetWork&) = delete;
    SetWork& operator=(const SetWork&) = delete;

private:
    os::CacheBase* holder_;
};

}  // namespace

// Keys that neither precedes count as the same and are shared. Using chars(true) makes a key with
// no shifted characters equal to one whose shifted characters repeat the plain ones. Both keys are
// dereferenced unchecked, so null must stay out of the pool.
bool KeyboardLayoutSet::KeyOrder::operator()(const KeyRef& a, const KeyRef& b) const {
    if (a->type() != b->type()) return a->type() < b->type();
    if (const int c = os::String::compare(a->plainChars(), b->plainChars())) return c < 0;
    if (const int c = os::String::compare(a->chars(true), b->chars(true))) return c < 0;
    return os::String::compare(a->plainLabel(), b->plainLabel()) < 0;
}

// The two settings are the ones readFile filters by. The memory holder is registered last, since
// from then on another thread can reach the set through it.
KeyboardLayoutSet::KeyboardLayoutSet() {
    settings::Settings& s = settings::Settings::instance();
    s.registry().addListener(this, s.KbrdLangs);
    s.registry().addListener(this, s.KbrdSheetSwitch);
    listening_ = true;
    memory_ = os::MemoryPressure::instance().addHolder(new LayoutMemoryHolder(*this));
}

// Listening and the memory holder end first, so neither can start a reset on a set that is going
// away.
KeyboardLayoutSet::~KeyboardLayoutSet() {
    if (listening_) settings::Settings::instance().removeListenerFromAll(this);
    os::MemoryPressure::instance().remove(memory_);
    // With this null, the reset below finds no holder and runs without locking.
    memory_ = nullptr;
    reset();
    if (installedSet == this) installedSet = nullptr;
}

// An installed set takes precedence. The set's own fallback stays alive behind it and is used
// again after setCurrent(nullptr).
KeyboardLayoutSet& KeyboardLayoutSet::current() {
    if (installedSet) return *installedSet;
    auto& own = ownSet();
    if (!own) own = std::make_unique<KeyboardLayoutSet>();
    return *own;
}

void KeyboardLayoutSet::setCurrent(KeyboardLayoutSet* set) { installedSet = set; }

os::CacheBase* KeyboardLayoutSet::memoryHolder() const {
    return memory_ ? os::MemoryPressure::holderOf(memory_) : nullptr;
}

// Layouts are filtered while being read, so a new setting only takes effect by dropping them; the
// next load reads the files again.
void KeyboardLayoutSet::settingsChanged(const os::List<os::Setting*>&) { reset(); }

// Does nothing when the group is already loaded. Kinds other than generated and alphabetic all
// lead to the "other" files, so asking for one of the special kinds loads the whole group.
void KeyboardLayoutSet::load(std::int32_t kind) {
    const SetWork work(*this);
    if (kind == KeyboardLayout::kGenerated) {
        if (!generated_) generated_ = std::make_unique<FilteredKeyboardLayout>();
        return;
    }
    // Without a skin there is nothing to read yet: a keyboard made before
    // the skin came must not leave the set loaded with no layouts.
    if (Toolkit::skinProvider() == nullptr) return;
    if (kind == KeyboardLayout::kAlphabetic) {
        if (alphabeticLoaded_) return;
        // Set before reading: if a file throws, later calls do not try again until reset clears
        // the flag.
        alphabeticLoaded_ = 1;
        loadEntries(true);
        return;
    }
    if (othersLoaded_) return;
    othersLoaded_ = 1;
    loadEntries(false);
}

void KeyboardLayoutSet::loadEntries(bool alphabetic) {
    graphics::SkinProvider* provider = Toolkit::skinProvider();
    if (!provider) return;
    const os::String kindName(alphabetic ? u"alpha" : u"other");
    // Files are numbered from 0 without gaps, as the first number that cannot be opened ends the
    // search.
    for (std::int32_t n = 0;; ++n) {
        std::unique_ptr<os::InputStream> stream(provider->openKeyboardLayout(kindName, n));
        if (!stream) break;
        const std::uint64_t size = stream->size();
        // Checked before the buffer is allocated, so a wrong size cannot claim a huge block.
        if (size > kMaxFileBytes) damaged();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::size_t got = 0;
        // A read may deliver less than asked for, so it repeats until the buffer is full or
        // nothing more comes.
        while (got < bytes.size()) {
            const std::uint32_t r =
                stream->read(bytes.data() + got, static_cast<std::uint32_t>(bytes.size() - got));
            if (r == 0) break;
            got += r;
        }
        // Cut to what really arrived; otherwise the reader would take the zeros at the end for
        // file content.
        bytes.resize(got);
        readFile(bytes.data(), bytes.size(), alphabetic);
    }
}

// The special and generated kinds count as 1 even before they are loaded, so layout() can still
// return null for them. The other two report only what has been loaded so far.
std::int32_t KeyboardLayoutSet::count(std::int32_t kind) const {
    const SetWork work(*this);
    switch (kind) {
    case KeyboardLayout::kAlphabetic:
        return static_cast<std::int32_t>(alphabetic_.size());
    case KeyboardLayout::kOther:
        return static_cast<std::int32_t>(others_.size());
    case KeyboardLayout::kSpecial2:
    case KeyboardLayout::kSpecial3:
    case KeyboardLayout::kGenerated:
        return 1;
    default:
        return 0;
    }
}

// Loads nothing itself, and ignores the index for kinds with a single layout. The set keeps
// ownership: a KeyboardLayoutUse holds off memory releases, but a settings change still resets the
// set.
KeyboardLayout* KeyboardLayoutSet::layout(std::int32_t index, std::int32_t kind) const {
    const SetWork work(*this);
    switch (kind) {
    case KeyboardLayout::kAlphabetic:
        return index >= 0 && static_cast<std::size_t>(index) < alphabetic_.size()
                   ? alphabetic_[static_cast<std::size_t>(index)].get()
                   : nullptr;
    case KeyboardLayout::kOther:
        return index >= 0 && static_cast<std::size_t>(index) < others_.size()
                   ? others_[static_cast<std::size_t>(index)].get()
                   : nullptr;
    case KeyboardLayout::kSpecial2:
        return kind2_.get();
    case KeyboardLayout::kSpecial3:
        return kind3_.get();
    case KeyboardLayout::kGenerated:
        return generated_.get();
    default:
        return nullptr;
    }
}

// The lock spans loading and copying, so no release can empty the list in between. The caller gets
// a copy that outlasts a reset.
std::vector<std::uint16_t> KeyboardLayoutSet::languages() {
    const SetWork work(*this);
    load(KeyboardLayout::kAlphabetic);
    return languages_;
}

std::vector<os::String> KeyboardLayoutSet::layoutNames() {
    const SetWork work(*this);
    load(KeyboardLayout::kAlphabetic);
    return names_;
}

// Null is ignored and a listener is kept once, so a repeated call does not lead to a second
// notice.
void KeyboardLayoutSet::addListener(KeyboardLayoutListener* listener) {
    const SetWork work(*this);
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void KeyboardLayoutSet::removeListener(KeyboardLayoutListener* listener) {
    const SetWork work(*this);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Everything is emptied and both loaded flags are cleared before the first listener is told, so a
// listener may load again at once but must no longer use its old layout pointers.
void KeyboardLayoutSet::reset() {
    const SetWork work(*this);
    alphabetic_.clear();
    others_.clear();
    kind2_.reset();
    kind3_.reset();
    generated_.reset();
    shared_.clear();
    languages_.clear();
    names_.clear();
    languageSet_.clear();
    nameSet_.clear();
    alphabeticLoaded_ = 0;
    othersLoaded_ = 0;
    // A listener may remove itself while it hears of the change.
    const std::vector<KeyboardLayoutListener*> listeners = listeners_;
    // reset also runs in the destructor, where an escaping exception would end the program.
    try {
        // Walks the copy but checks the live list: if A removes B during its notice, B is skipped.
        // A listener added meanwhile is not told this time.
        for (KeyboardLayoutListener* l : listeners)
            if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->layoutsChanged();
    } catch (...) {
        // A failing keyboard ends the notice; the set itself is consistent.
    }
}

// Returns the pooled key equal to this one, or adds this one, so an "a" key found in ten layouts
// exists once. Image keys carry their own image and stay separate, as do language and symbols
// keys. A shared key must not be relabelled: the text would change in every layout using it, and
// the label is part of the pool's order.
KeyRef KeyboardLayoutSet::shareKey(KeyRef key) {
    const SetWork work(*this);
    if (!key || key->isImageKey() || key->type() == kKeyLanguage || key->type() == kKeySymbols) return key;
    auto [it, inserted] = shared_.insert(key);
    return inserted ? key : *it;
}

// Lists grow in reading order, which sets the index layout() takes. A special kind has one place,
// so a later layout replaces an earlier one.
void KeyboardLayoutSet::store(std::unique_ptr<KeyboardLayout> layout) {
    switch (layout->kind()) {
    case KeyboardLayout::kAlphabetic:
        alphabetic_.push_back(std::move(layout));
        break;
    case KeyboardLayout::kOther:
        others_.push_back(std::move(layout));
        break;
    case KeyboardLayout::kSpecial2:
        kind2_ = std::move(layout);
        break;
    case KeyboardLayout::kSpecial3:
        kind3_ = std::move(layout);
        break;
    default:
        break;
    }
}

void KeyboardLayoutSet::readFile(const std::uint8_t* data, std::size_t size, bool alphabetic) {
    const SetWork work(*this);
    if (!alphabetic) {
        readFile(data, size, false, os::String(), os::String());
        return;
    }
    settings::Settings& s = settings::Settings::instance();
    os::String languages = s.KbrdLangs.get();
    // The symbols layouts carry language 0xFFFF, written "ffff" in hex. Adding it lets them pass
    // whatever languages are chosen.
    languages.append(os::String(u" ffff"));
    readFile(data, size, true, languages, s.KbrdSheetSwitch.get());
}

// Layouts carry no length to skip by, so a rejected one is still read field by field to reach the
// next. When a read throws, layouts already stored stay and the unfinished one is discarded.
void KeyboardLayoutSet::readFile(const std::uint8_t* data, std::size_t size, bool alphabetic,
                                 const os::String& languageFilter, const os::String& nameFilter) {
    const SetWork work(*this);
    Reader in(data, size);
    std::int32_t version = 1;
    // A file without the tag is version 1 and begins directly with the layout count.
    if (in.startsWith("KBRD")) {
        in.skip(4);
        version = static_cast<std::int32_t>(in.u32());
    }
    // A newer format is passed over quietly, and an empty file simply holds no layouts; neither
    // counts as damage.
    if (version >= 6) return;
    if (in.atEnd()) return;
    const std::uint32_t layoutCount = in.u16();
    for (std::uint32_t l = 0; l < layoutCount; ++l) {
        const std::uint32_t kind = in.u8();
        const std::uint16_t language = static_cast<std::uint16_t>(in.u16());
        const os::String name = in.text();
        // Collected before filtering, so the lists also name languages and layouts the present
        // settings reject. The sets drop repeats while the vectors keep the order of first
        // appearance.
        if (kind == KeyboardLayout::kAlphabetic) {
            if (language != 0 && language != KeyboardLayout::kSymbolsLanguage &&
                languageSet_.insert(language).second)
                languages_.push_back(language);
            if (!name.isEmpty() && nameSet_.emplace(name.c_str(), name.length()).second)
                names_.push_back(name);
        }
        const bool accepted =
            isStoredKind(kind) &&
            KeyboardLayout::matchesFilter(language, name, alphabetic ? languageFilter : os::String(),
                                          alphabetic ? nameFilter : os::String());
        auto layout = std::make_unique<KeyboardLayout>(static_cast<std::int32_t>(kind), language, name);
        const std::uint32_t keyCount = in.u16();
        for (std::uint32_t k = 0; k < keyCount; ++k) {
            const std::uint32_t keyClass = in.u8();
            const std::int32_t type = static_cast<std::int32_t>(in.u8());
            const os::String chars = in.text();
            const os::String shifted = in.text();
            const os::String label = in.text();
            if (!accepted) continue;
            KeyRef key;
            if (keyClass == 0)
                key = shareKey(std::make_shared<KeyboardKey>(type, chars, shifted, label));
            else if (keyClass == 1)
                key = std::make_shared<KeyboardImageKey>(type, chars, label);
            // Keys keep the order of the file, which the cell indices below refer to. They must
            // all be added before the cells, because setCell checks each index against them.
            layout->addKey(std::move(key));
        }
        const std::uint32_t sheetCount = in.u16();
        for (std::uint32_t s = 0; s < sheetCount; ++s) {
            const std::uint32_t rowCount = in.u16();
            for (std::uint32_t r = 0; r < rowCount; ++r) {
                const std::uint32_t cellCount = in.u16();
                for (std::uint32_t c = 0; c < cellCount; ++c) {
                    // Stored in 16 bits: the upper half of the file's value is dropped.
                    const std::int32_t index = static_cast<std::int16_t>(in.u32() & 0xFFFF);
                    // Each factor has a flag byte in front and follows only if that is not zero: a
                    // plain cell takes 6 bytes, one with both factors 14.
                    const float width = in.u8() ? in.f32() : 1.0f;
                    const float height = in.u8() ? in.f32() : 1.0f;
                    if (accepted)
                        layout->setCell(static_cast<std::int32_t>(s), static_cast<std::int32_t>(r),
                                        static_cast<std::int32_t>(c), index, width, height);
                }
            }
        }
        if (version >= 2) {
            const std::uint32_t entries = in.u16();
            for (std::uint32_t e = 0; e < entries; ++e) {
                KeyboardHeightEntry entry;
                entry.aspect = static_cast<std::int32_t>(in.u32());
                // From version 3 on, aspect 0 marks an entry for one exact screen, and its size
                // comes before the percent.
                if (version >= 3 && entry.aspect == 0) {
                    entry.screenWidth = static_cast<std::int32_t>(in.u32());
                    entry.screenHeight = static_cast<std::int32_t>(in.u32());
                }
                entry.percent = static_cast<std::int32_t>(in.u32());
                if (accepted) layout->heightTable().push_back(entry);
            }
        }
        if (!accepted) continue;
        // Has to precede any chooseSheet call, which skips sheets whose extent is still zero.
        layout->computeExtents();
        store(std::move(layout));
    }
}

// --- KeyboardLayoutUse -------------------------------------------------------------------

KeyboardLayoutUse::KeyboardLayoutUse(KeyboardLayoutSet& set) : holder_(set.memoryHolder()) {
    // The mutex is held only for this change, but the count stays raised for the object's
    // lifetime, and that keeps a memory release from emptying the set. Several uses add up.
    if (!holder_) return;
    os::MutexLock lock(holder_->mutex());
    holder_->raiseBusy();
}

KeyboardLayoutUse::~KeyboardLayoutUse() {
    if (!holder_) return;
    // Under the mutex, as every change of the busy count is.
    os::MutexLock lock(holder_->mutex());
    // Once the last use is gone, a release may drop the layouts, so pointers taken from the set
    // must not be used beyond this point.
    holder_->lowerBusy();
}

}  // namespace ui
