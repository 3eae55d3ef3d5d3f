/*
 * Implements the bit set as a handle to a heap record, which in turn points to a separate array of
 * 64-bit words. Assignment builds a complete second set and swaps pointers, leaving the old
 * storage to the temporary's destructor. Counting, searching and combining run over whole words
 * without masking the tail, so they rely on zeros past the bit count; resize and flipAll restore
 * those through maskLastWord. Growth happens before any word is merged, so a refused allocation
 * can't leave a half-combined set.
 */
#include "base/collections/BitSet.h"

#include <bit>
#include <cstring>

#include "base/memory/Memory.h"

namespace os {

struct BitSet::Storage {
    std::uint64_t* words;
    std::uint64_t bitCount;
    std::uint64_t wordCount;  // always (bitCount + 63) / 64
    std::uint64_t capacity;   // words allocated: a power of two, at least 2
};

namespace {

constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

// Rounds up: 0 bits need 0 words, 64 need 1 and 65 need 2. The 64-bit parameter keeps the + 63
// from wrapping for counts near the 32-bit limit.
std::uint64_t wordsFor(std::uint64_t bits) { return (bits + 63) / 64; }

std::uint64_t* allocateWords(std::uint64_t count) {
    return static_cast<std::uint64_t*>(
        Memory::allocate(static_cast<std::size_t>(count) * sizeof(std::uint64_t)));
}

// Clears the bits of the last used word at and above the bit count; with no
// bits at all, word 0.
template <class Storage>
void maskLastWord(Storage* s) {
    // With no bits wordCount is 0, so wordCount - 1 would wrap. Word 0 can still be written
    // because the capacity is at least 2.
    if (s->bitCount == 0) {
        s->words[0] = 0;
        return;
    }
    const unsigned used = static_cast<unsigned>(s->bitCount % 64);
    // For 10 bits the mask is 0x3FF. A remainder of 0 means the last word is full; the mask would
    // then be 0 and wipe it, hence the test.
    if (used != 0) s->words[s->wordCount - 1] &= (std::uint64_t{1} << used) - 1;
}

}  // namespace

BitSet BitSet::create(std::uint32_t n) {
    const std::uint64_t wordCount = wordsFor(n);
    std::uint64_t capacity = 2;
    while (capacity < wordCount) capacity *= 2;
    auto* s = static_cast<Storage*>(Memory::allocate(sizeof(Storage)));
    try {
        // The record is a raw allocation that no destructor looks after, so it is freed by hand
        // when the words are refused.
        s->words = allocateWords(capacity);
    } catch (...) {
        Memory::free(s);
        throw;
    }
    // Zeroes the whole capacity, not just the words in use, because resize later takes spare words
    // into use without clearing them.
    std::memset(s->words, 0, static_cast<std::size_t>(capacity) * sizeof(std::uint64_t));
    s->bitCount = n;
    s->wordCount = wordCount;
    s->capacity = capacity;
    return BitSet(s);
}

BitSet::BitSet(const BitSet& other) {
    const Storage* o = other.storage_;
    if (!o) return;
    auto* s = static_cast<Storage*>(Memory::allocate(sizeof(Storage)));
    try {
        s->words = allocateWords(o->capacity);
    } catch (...) {
        Memory::free(s);
        throw;
    }
    // Copies the full capacity so that the spare words of the copy are initialised too.
    std::memcpy(s->words, o->words, static_cast<std::size_t>(o->capacity) * sizeof(std::uint64_t));
    s->bitCount = o->bitCount;
    s->wordCount = o->wordCount;
    s->capacity = o->capacity;
    storage_ = s;
}

BitSet::~BitSet() {
    if (!storage_) return;
    Memory::free(storage_->words);
    Memory::free(storage_);
}

void BitSet::swapCopy(const BitSet& other) {
    // The copy comes first: if it throws, this set is untouched, and assigning a set to itself
    // works. The old storage goes when copy leaves scope.
    BitSet copy(other);
    swap(copy);
}

void BitSet::swap(BitSet& other) noexcept {
    Storage* s = storage_;
    storage_ = other.storage_;
    other.storage_ = s;
}

int BitSet::resize(std::uint32_t n) {
    if (!storage_) {
        *this = create(n);
        return 1;
    }
    Storage* s = storage_;
    const std::uint64_t oldWords = s->wordCount;
    const std::uint64_t newWords = wordsFor(n);
    // Growing to 5 words gives bit_floor(5) << 1 = 8, and growing to exactly 4 also gives 8, where
    // create would allocate 4.
    if (newWords > s->capacity) {
        // Allocated before anything changes, so a refusal leaves the set whole.
        const std::uint64_t capacity = std::bit_floor(newWords) << 1;
        std::uint64_t* words = allocateWords(capacity);
        std::memcpy(words, s->words, static_cast<std::size_t>(s->capacity) * sizeof(std::uint64_t));
        std::memset(words + s->capacity, 0,
                    static_cast<std::size_t>(capacity - s->capacity) * sizeof(std::uint64_t));
        Memory::free(s->words);
        s->words = words;
        s->capacity = capacity;
    } else if (newWords < oldWords) {
        // The dropped words stay allocated, so they are zeroed now; a later growth within the
        // capacity would otherwise bring old bits back.
        std::memset(s->words + newWords, 0,
                    static_cast<std::size_t>(oldWords - newWords) * sizeof(std::uint64_t));
    }
    s->bitCount = n;
    s->wordCount = newWords;
    maskLastWord(s);
    return 1;
}

void BitSet::set(std::uint32_t i, bool value) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (value)
        storage_->words[i / 64] |= bit;
    else
        storage_->words[i / 64] &= ~bit;
}

int BitSet::test(std::uint32_t i) const {
    return static_cast<int>((storage_->words[i / 64] >> (i % 64)) & 1);
}

void BitSet::setRange(std::uint32_t first, std::uint32_t length, bool value) {
    if (length == 0) return;
    // Computed in 64 bits, since first + length may exceed 32. The early return matters here: with
    // first and length both 0 the subtraction would wrap.
    const std::uint64_t last = std::uint64_t{first} + length - 1;
    const std::uint64_t w0 = first / 64;
    const std::uint64_t w1 = last / 64;
    std::uint64_t* words = storage_->words;
    auto apply = [value](std::uint64_t& word, std::uint64_t mask) {
        if (value)
            word |= mask;
        else
            word &= ~mask;
    };
    const unsigned low = first % 64;
    const unsigned high = static_cast<unsigned>(last % 64);
    // Bits low..63 and 0..high of a word.
    const std::uint64_t fromLow = kAllBits << low;
    // For first 60 and length 10, last is 69: fromLow covers bits 60 to 63 of word 0, toHigh bits
    // 0 to 5 of word 1. Both shifts stay within 0 to 63.
    const std::uint64_t toHigh = kAllBits >> (63 - high);
    if (w0 == w1) {
        apply(words[w0], fromLow & toHigh);
        return;
    }
    apply(words[w0], fromLow);
    for (std::uint64_t w = w0 + 1; w < w1; ++w) words[w] = value ? kAllBits : 0;
    apply(words[w1], toHigh);
}

void BitSet::clear() {
    if (!storage_) return;
    std::memset(storage_->words, 0, static_cast<std::size_t>(storage_->wordCount) * sizeof(std::uint64_t));
}

void BitSet::flipAll() {
    if (!storage_) return;
    for (std::uint64_t w = 0; w < storage_->wordCount; ++w) storage_->words[w] = ~storage_->words[w];
    // The inversion also turned the unused bits of the last word into ones; count and findNext
    // would report them.
    maskLastWord(storage_);
}

std::uint32_t BitSet::size() const { return storage_ ? static_cast<std::uint32_t>(storage_->bitCount) : 0; }

std::uint32_t BitSet::count() const {
    if (!storage_) return 0;
    std::uint64_t total = 0;
    for (std::uint64_t w = 0; w < storage_->wordCount; ++w) total += std::popcount(storage_->words[w]);
    return static_cast<std::uint32_t>(total);
}

bool BitSet::any() const {
    if (!storage_) return false;
    for (std::uint64_t w = 0; w < storage_->wordCount; ++w)
        if (storage_->words[w] != 0) return true;
    return false;
}

bool BitSet::none() const { return !any(); }

int BitSet::findNext(std::uint32_t from, std::uint32_t& index) const {
    if (!storage_) return 0;
    std::uint64_t w = from / 64;
    if (w >= storage_->wordCount) return 0;
    // Hides the bits below from in the first word only; later words are searched whole. Searching
    // from 5 with bit 70 set finds nothing in word 0, then position 6 in word 1, giving 64 + 6.
    std::uint64_t word = storage_->words[w] & (kAllBits << (from % 64));
    while (word == 0) {
        if (++w >= storage_->wordCount) return 0;
        word = storage_->words[w];
    }
    index = static_cast<std::uint32_t>(w * 64 + static_cast<unsigned>(std::countr_zero(word)));
    return 1;
}

bool BitSet::intersects(const BitSet& other) const {
    if (!storage_ || !other.storage_) return false;
    const std::uint64_t common =
        storage_->wordCount < other.storage_->wordCount ? storage_->wordCount : other.storage_->wordCount;
    for (std::uint64_t w = 0; w < common; ++w)
        if ((storage_->words[w] & other.storage_->words[w]) != 0) return true;
    return false;
}

void BitSet::orWith(const BitSet& other) {
    const Storage* o = other.storage_;
    if (!o) return;
    if (!storage_) {
        swapCopy(other);
        return;
    }
    if (o->bitCount > storage_->bitCount) resize(static_cast<std::uint32_t>(o->bitCount));
    Storage* s = storage_;
    // After the growth this holds at least the other's words; the words
    // beyond the other's count keep their own bits.
    for (std::uint64_t w = 0; w < o->wordCount; ++w) s->words[w] |= o->words[w];
}

void BitSet::andWith(const BitSet& other) {
    if (!storage_) return;
    const Storage* o = other.storage_;
    if (!o) {
        clear();
        return;
    }
    // The added bits are zero and stay zero under the AND, so growing changes only the size.
    if (o->bitCount > storage_->bitCount) resize(static_cast<std::uint32_t>(o->bitCount));
    Storage* s = storage_;
    const std::uint64_t common = s->wordCount < o->wordCount ? s->wordCount : o->wordCount;
    for (std::uint64_t w = 0; w < common; ++w) s->words[w] &= o->words[w];
    for (std::uint64_t w = common; w < s->wordCount; ++w) s->words[w] = 0;
}

void BitSet::andCommon(const BitSet& other) {
    if (!storage_ || !other.storage_) return;
    const Storage* o = other.storage_;
    // Works on whole words: with a 70-bit other, bits 70 to 127 of this are cleared as well, while
    // those from 128 on are kept.
    const std::uint64_t common = storage_->wordCount < o->wordCount ? storage_->wordCount : o->wordCount;
    for (std::uint64_t w = 0; w < common; ++w) storage_->words[w] &= o->words[w];
}

std::uint64_t BitSet::wordCount() const { return storage_ ? storage_->wordCount : 0; }

std::uint64_t BitSet::capacity() const { return storage_ ? storage_->capacity : 0; }

}  // namespace os
