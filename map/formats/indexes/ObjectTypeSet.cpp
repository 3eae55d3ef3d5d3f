#include "map/formats/indexes/ObjectTypeSet.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace map {

namespace {

constexpr std::uint32_t kCodesPerKind = 0x10000;
constexpr std::uint32_t kTableBits = 3 * kCodesPerKind;
// Overwrites an entry that an update drops until the vector is compacted;
// no live entry has kind 4.
constexpr ObjectTypeSet::Entry kRemoved{kEndKey, 0};

bool isRemoved(const ObjectTypeSet::Entry& e) { return e.key.kind == kEndKey.kind; }

bool pairBelow(const ObjectKey& a, const ObjectKey& b) {
    return a.kind < b.kind || (a.kind == b.kind && a.typeCode < b.typeCode);
}

bool samePair(const ObjectKey& a, const ObjectKey& b) { return a.kind == b.kind && a.typeCode == b.typeCode; }

int countClass(std::int64_t n) { return n == 0 ? 0 : n == 1 ? 1 : 2; }

}  // namespace

struct ObjectTypeSet::Tally {
    bool added = false;
    bool removed = false;
    bool failed = false;
};

ObjectTypeSet::ObjectTypeSet() = default;

ObjectTypeSet::ObjectTypeSet(const ObjectTypeSet& other) : ObjectTypeSet() { *this = other; }

ObjectTypeSet& ObjectTypeSet::operator=(const ObjectTypeSet& other) {
    if (this == &other) return *this;
    if (!entries_.assign(other.entries_)) throw std::bad_alloc();
    std::copy(std::begin(other.counts_), std::end(other.counts_), counts_);
    allTypes_ = other.allTypes_;
    table_ = os::BitSet();
    resetIteration();
    return *this;
}

ObjectTypeSet::~ObjectTypeSet() = default;

void ObjectTypeSet::clear() {
    std::fill(std::begin(counts_), std::end(counts_), 0);
    entries_.resize(0);
    entries_.shrinkToFit();
    table_ = os::BitSet();
    resetIteration();
    allTypes_ = false;
}

void ObjectTypeSet::setAll() {
    clear();
    std::fill(std::begin(counts_), std::end(counts_), static_cast<std::int32_t>(kCodesPerKind));
    allTypes_ = true;
}

bool ObjectTypeSet::isAll() const { return allTypes_ && entries_.isEmpty(); }

bool ObjectTypeSet::hasKind(std::int32_t kind, std::int32_t* folded) const {
    kind = fold(kind);
    if (folded != nullptr) *folded = kind;
    return validKind(kind) && counts_[kind] != 0;
}

int ObjectTypeSet::kindCountClass(std::int32_t kind) const {
    kind = fold(kind);
    return validKind(kind) ? countClass(counts_[kind]) : 0;
}

int ObjectTypeSet::totalCountClass() const {
    return countClass(std::int64_t{counts_[0]} + counts_[1] + counts_[2]);
}

bool ObjectTypeSet::contains(std::int32_t kind, std::uint16_t code) const {
    kind = fold(kind);
    // Codes 74 and 75 of kind 2 stay out of a plain all-types set.
    if (isAll()) return !(kind == 2 && (code == 74 || code == 75));
    if (entries_.isEmpty()) return false;
    if (entries_.size() == 1 && !allTypes_) {
        const Entry& e = entries_[0];
        return e.key.kind == kind && e.key.typeCode == code && e.value != 0;
    }
    // No entry has another kind: the default answers for it.
    if (!validKind(kind)) return allTypes_;
    if (table_.isNull()) buildTable();
    return table_.test(static_cast<std::uint32_t>(kind) * kCodesPerKind + code) != 0;
}

void ObjectTypeSet::buildTable() const {
    os::BitSet table = os::BitSet::create(kTableBits);
    if (allTypes_) table.setRange(0, kTableBits, true);
    // An excluded subtype leaves its code's bit alone: a code with any
    // included subtype counts as contained.
    for (const Entry& e : entries_) {
        if (e.value != 0 || e.key.subtype == 0)
            table.set(static_cast<std::uint32_t>(e.key.kind) * kCodesPerKind + e.key.typeCode, e.value != 0);
    }
    table_ = std::move(table);
}

void ObjectTypeSet::equalRange(std::int32_t kind, std::uint16_t code, std::uint32_t& from,
                               std::uint32_t& to) const {
    const ObjectKey key{kind, code, 0};
    const Entry* begin = entries_.begin();
    const Entry* low = std::lower_bound(begin, entries_.end(), key, [](const Entry& e, const ObjectKey& k) {
        return pairBelow(e.key, k);
    });
    const Entry* high = std::upper_bound(low, entries_.end(), key, [](const ObjectKey& k, const Entry& e) {
        return pairBelow(k, e.key);
    });
    from = static_cast<std::uint32_t>(low - begin);
    to = static_cast<std::uint32_t>(high - begin);
}

bool ObjectTypeSet::containsRange(const ObjectKey& key) const {
    std::uint32_t from = 0, to = 0;
    equalRange(fold(key.kind), key.typeCode, from, to);
    bool answer = allTypes_;
    for (std::uint32_t i = from; i < to; ++i) {
        const Entry& e = entries_[i];
        if (e.key.subtype == 0) {
            answer = e.value != 0;
            if (key.subtype == 0) return answer;
        } else if (e.key.subtype == key.subtype) {
            return e.value != 0;
        } else if (e.key.subtype > key.subtype) {
            break;
        }
    }
    return answer;
}

void ObjectTypeSet::apply(const ObjectKey& key, bool included, std::uint32_t from, std::uint32_t to,
                          Tally& tally) {
    const std::uint8_t value = included ? 1 : 0;
    const std::uint8_t fallback = allTypes_ ? 1 : 0;
    const bool wholeCode = key.subtype == 0;
    bool needed = !(value == fallback && (wholeCode || from == to));
    std::uint8_t codeValue = fallback;
    std::int32_t countChange = 0;
    const auto remove = [&](Entry& e) {
        countChange -= e.value;
        e = kRemoved;
        tally.removed = true;
    };
    for (std::uint32_t i = from; i < to; ++i) {
        Entry& e = entries_[i];
        if (isRemoved(e)) continue;
        if (!wholeCode && e.key.subtype > key.subtype) break;
        if (e.key.subtype == 0) {
            if (wholeCode) {
                needed = false;
                if (value == fallback) remove(e);
            } else {
                codeValue = e.value;
                if (codeValue == value) needed = false;
            }
        } else if (e.key.subtype == key.subtype) {
            needed = false;
            if (value == codeValue) remove(e);
        } else if (wholeCode) {
            // Setting a whole code drops its subtype exceptions; the first
            // becomes the code's own entry when one is needed.
            if (needed) {
                countChange += value - e.value;
                e.key.subtype = 0;
                e.value = value;
                needed = false;
            } else {
                remove(e);
            }
        }
    }
    if (!wholeCode && value == codeValue) needed = false;
    if (needed && !(!entries_.isEmpty() && entries_.back().key == key)) {
        if (entries_.pushBack(Entry{key, value})) {
            tally.added = true;
            countChange += value;
        } else {
            tally.failed = true;
        }
    }
    if (!allTypes_) counts_[key.kind] += countChange;
}

void ObjectTypeSet::compact(const Tally& tally) {
    if (tally.removed) {
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < entries_.size(); ++i) {
            if (!isRemoved(entries_[i])) entries_[kept++] = entries_[i];
        }
        entries_.resize(kept);
    }
    // Keys appended in ascending order after every other entry, as when a
    // set is filled from a sorted list, need no sort.
    if ((tally.added || tally.removed) && !std::is_sorted(entries_.begin(), entries_.end())) entries_.sort();
}

bool ObjectTypeSet::setType(std::int32_t kind, std::uint16_t code, std::uint16_t subtype, bool included) {
    kind = fold(kind);
    if (!validKind(kind) || code == 0xFFFF) return false;
    table_ = os::BitSet();
    std::uint32_t from = 0, to = 0;
    equalRange(kind, code, from, to);
    Tally tally;
    apply(ObjectKey{kind, code, subtype}, included, from, to, tally);
    compact(tally);
    return !tally.failed;
}

bool ObjectTypeSet::add(std::int32_t kind, std::uint16_t code, std::uint16_t subtype) {
    return setType(kind, code, subtype, true);
}

bool ObjectTypeSet::setTypes(os::Vector<ObjectKey>& list, bool included) {
    os::Vector<ObjectKey> keys(std::move(list));
    if (!std::is_sorted(keys.begin(), keys.end())) keys.sort();
    table_ = os::BitSet();
    // Keys are applied to the entries as they were; the ones this pass
    // appends lie beyond them.
    const std::uint32_t live = entries_.size();
    std::uint32_t from = 0;
    bool taken = true;
    bool afterWholeCode = false;
    ObjectKey wholeCode;
    Tally tally;
    for (const ObjectKey& key : keys) {
        if (!validKind(key.kind) || key.typeCode == 0xFFFF) {
            taken = false;
            continue;
        }
        if (afterWholeCode && samePair(key, wholeCode)) continue;
        afterWholeCode = key.subtype == 0;
        wholeCode = key;
        while (from < live && (isRemoved(entries_[from]) || pairBelow(entries_[from].key, key))) ++from;
        std::uint32_t to = from;
        while (to < live && (isRemoved(entries_[to]) || samePair(entries_[to].key, key))) ++to;
        apply(key, included, from, to, tally);
    }
    compact(tally);
    return taken && !tally.failed;
}

bool ObjectTypeSet::initFixedPointTypes() {
    clear();
    if (!entries_.reserve(5)) return false;
    for (std::uint16_t code : {256, 512, 768, 1024, 1280})
        entries_.pushBack(Entry{ObjectKey{0, code, 0xFFFF}, 1});
    counts_[0] += 5;
    entries_.sort();
    return true;
}

void ObjectTypeSet::resetIteration() {
    cursor_ = 0;
    current_ = kEndKey;
    runEnd_ = kEndKey;
    pending_.clear();
}

bool ObjectTypeSet::first(ObjectKey& key) {
    resetIteration();
    if (entries_.isEmpty()) {
        if (!allTypes_) return false;
        current_ = ObjectKey{0, 0, 0};
        key = current_;
        return true;
    }
    if (allTypes_) {
        current_ = ObjectKey{0, 0, 0};
        runEnd_ = entries_[0].key;
        if (current_ < runEnd_) {
            key = current_;
            return true;
        }
    }
    if (!takeRun()) return false;
    key = current_;
    return true;
}

bool ObjectTypeSet::next(ObjectKey& key) {
    if (current_ == kEndKey) return false;
    current_.increment();
    if (current_ == kEndKey) {
        runEnd_ = kEndKey;
        return false;
    }
    if (current_ < runEnd_) {
        key = current_;
        return true;
    }
    if (!takeRun()) return false;
    key = current_;
    return true;
}

bool ObjectTypeSet::firstRun(ObjectKey& key, ObjectKey& runEnd) {
    if (!first(key)) return false;
    runEnd = runEnd_;
    return true;
}

bool ObjectTypeSet::nextRun(ObjectKey& key, ObjectKey& runEnd) {
    if (!takeRun()) return false;
    key = current_;
    runEnd = runEnd_;
    return true;
}

// Steps the cursor over the entries that carry the run ending at last on:
// the same inclusion, and the next code (runs of whole codes) or the next
// subtype of the same code.  Answers the run's last key.
ObjectKey ObjectTypeSet::extendRun(ObjectKey last, bool included) {
    const std::uint32_t n = entries_.size();
    while (cursor_ < n) {
        const Entry& f = entries_[cursor_];
        const bool follows =
            last.subtype == 0
                ? f.key.kind == last.kind && f.key.subtype == 0 && f.key.typeCode == last.typeCode + 1u
                : samePair(f.key, last) && last.subtype != 0xFFFF && f.key.subtype == last.subtype + 1u;
        if ((f.value != 0) != included || !follows) break;
        last = f.key;
        ++cursor_;
    }
    return last;
}

// Runs that come out empty (a run of subtypes reaching the last one) are
// passed over, so that every run taken holds its first key.
bool ObjectTypeSet::takeRun() {
    const std::uint32_t n = entries_.size();
    for (;;) {
        if (!pending_.isEmpty()) {
            const Run run = pending_.front();
            pending_.popFront();
            current_ = run.from;
            runEnd_ = run.to;
            if (current_ < runEnd_) return true;
            continue;
        }
        if (cursor_ >= n) {
            current_ = kEndKey;
            runEnd_ = kEndKey;
            return false;
        }
        const Entry e = entries_[cursor_];
        current_ = e.key;
        if (e.value == 0) {
            // Past the excluded keys: a run of whole codes, or of
            // subtypes of one code.
            ++cursor_;
            const ObjectKey last = extendRun(e.key, false);
            current_ = last;
            current_.increment();
            if (allTypes_) {
                runEnd_ = kEndKey;
            } else {
                runEnd_ = ObjectKey{last.kind, last.typeCode, 0};
                runEnd_.increment();
            }
            if (cursor_ >= n || runEnd_ < entries_[cursor_].key) {
                if (current_ < runEnd_) return true;
                continue;
            }
            if (entries_[cursor_].value == 0) {
                runEnd_ = entries_[cursor_].key;
                if (current_ < runEnd_) return true;
                continue;
            }
            if (e.key.subtype == 0) current_ = entries_[cursor_].key;
        }
        const Entry x = entries_[cursor_];
        ++cursor_;
        const ObjectKey last = extendRun(x.key, true);
        if (x.key.subtype != 0) {
            runEnd_ = last;
            runEnd_.increment();
            if (allTypes_) {
                // The codes after this one follow once its subtypes are done.
                ObjectKey rest{x.key.kind, x.key.typeCode, 0};
                rest.increment();
                if (cursor_ >= n) {
                    if (rest != kEndKey) pending_.insert(pending_.firstPosition(), Run{rest, kEndKey});
                } else if (entries_[cursor_].value == 0 && rest < entries_[cursor_].key) {
                    pending_.insert(pending_.firstPosition(), Run{rest, entries_[cursor_].key});
                }
            }
        } else {
            if (cursor_ >= n || entries_[cursor_].value != 0) {
                runEnd_ = last;
                runEnd_.increment();
            } else {
                runEnd_ = entries_[cursor_].key;
            }
        }
        if (current_ < runEnd_) return true;
    }
}

}  // namespace map
