/*
 * Looks up translations in an MO catalogue that stays on disk, fetching words and strings as they
 * are needed. read opens the file, checks header and tables and compiles the plural rule; lookup
 * then builds a search key and hands it to findHashed or, when the catalogue has no hash table, to
 * findSorted. Both load their strings through readString, and all bytes of the file come in
 * through readAt, which holds the bounds check against size_. readString and checkHashTable share
 * buffer_, so its contents last until the next call of either.
 */
#include "base/text/MOFile.h"

#include <cstring>

#include "base/calculator/Calculator.h"
#include "base/streams/BlockCache.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/CharClass.h"
#include "base/text/Encoding.h"

namespace os {

namespace {

constexpr std::uint32_t kMagic = 0x950412DEu;
// The first "Plural-Forms:" part is scanned into a buffer of this many
// units, terminator included.
constexpr std::uint32_t kFirstPartUnits = 16;

[[noreturn]] void damaged() { throw MOFileFormatException(u"Wrong MO file format"); }

// Builds the value from unsigned bytes, so neither the host's byte order nor a signed char affects
// it: DE 12 04 95 gives 0x950412DE.
std::uint32_t littleEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

// gettext's string hash over the bytes before the terminator.
std::uint32_t hashBytes(const char* bytes, std::size_t count) {
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Without the cast a UTF-8 byte of 0x80 or more would be subtracted where char is signed.
        // For "ab" h goes from 0x61 to 0x610 + 0x62 = 0x672.
        h = (h << 4) + static_cast<unsigned char>(bytes[i]);
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0) {
            // The top four bits are folded into bits 4 to 7 and then cleared. h thus stays below
            // 2^28, and the next shift by 4 pushes no bit out.
            h = h ^ (g >> 24);
            h = h & 0x0FFFFFFFu;
        }
    }
    return h;
}

}  // namespace

MOFile::MOFile() : plural_(new Calculator()) {}

MOFile::~MOFile() {
    close();
    delete plural_;
}

// May be called with nothing open and more than once. The stream goes before the source that
// opened it. plural_ keeps its program until read replaces it.
void MOFile::close() {
    delete stream_;
    stream_ = nullptr;
    delete source_;
    source_ = nullptr;
    size_ = 0;
    count_ = 0;
    sourceTable_ = translationTable_ = hashTable_ = hashSize_ = 0;
}

void MOFile::read(const String& path) {
    close();
    try {
        // The file block cache keeps blocks by path; a catalogue replaced on
        // disk (an update) must not be read through the old file's blocks.
        Cache::instance().invalidate(path);
        source_ = new FileStreamSource(path);
        stream_ = source_->openStream(0, 0);
        size_ = stream_->size();

        const std::uint32_t magic = readWord(0);
        const std::uint32_t revision = readWord(4);
        // A byte-swapped magic number is refused here too, since readWord assembles little-endian
        // words only.
        if (magic != kMagic || revision != 0) damaged();
        count_ = readWord(8);
        sourceTable_ = readWord(12);
        translationTable_ = readWord(16);
        hashSize_ = readWord(20);
        hashTable_ = readWord(24);

        // An entry is two words, length and offset. The product and the sums below need 64 bits: a
        // count of 0x20000000 makes 0x100000000 bytes, which 32 bits would turn into 0.
        const std::uint64_t tableBytes = 8 * std::uint64_t(count_);
        if (sourceTable_ + tableBytes > size_ || translationTable_ + tableBytes > size_) damaged();
        if (hashSize_ != 0) checkHashTable();

        plural_->clear();
        // The default rule goes in first, so it holds when the catalogue has no entries or its
        // header has no usable plural line.
        plural_->compile(String(u"n != 1"));
        if (count_ > 0) readHeaderPluralForms(readString(translationTable_, 0));
    } catch (...) {
        // Whatever failed, the half-opened catalogue is dropped and the same exception goes on to
        // the caller.
        close();
        throw;
    }
}

// Rejects a hash table that a probe could loop in or leave: fewer than 3
// slots (the step is taken modulo S - 2), no empty slot, or a slot naming a
// source text that does not exist.
void MOFile::checkHashTable() {
    if (hashSize_ < 3 || hashTable_ + 4 * hashSize_ > size_) damaged();
    bool anyEmpty = false;
    constexpr std::uint64_t wordsPerRead = sizeof(buffer_) / 4;
    for (std::uint64_t i = 0; i < hashSize_;) {
        // The table is read in pieces of up to 1280 words, the size of buffer_; 3000 slots take
        // reads of 1280, 1280 and 440.
        const std::uint64_t n = hashSize_ - i < wordsPerRead ? hashSize_ - i : wordsPerRead;
        readAt(hashTable_ + 4 * i, buffer_, static_cast<std::uint32_t>(4 * n));
        for (std::uint64_t j = 0; j < n; ++j) {
            const std::uint32_t slot = littleEndian32(buffer_ + 4 * j);
            if (slot == 0)
                anyEmpty = true;
            else if (slot > count_)
                damaged();
        }
        i += n;
    }
    if (!anyEmpty) damaged();
}

void MOFile::readHeaderPluralForms(const String& header) {
    static const char16_t kTag[] = u"Plural-Forms:";
    const int at = header.findString(String(kTag));
    if (at < 0) return;
    const String rest = header.substr(static_cast<std::uint32_t>(at));

    char16_t first[kFirstPartUnits] = {};
    String second;
    // With fewer than two parts, as in "nplurals=1" without a semicolon, the default rule stays in
    // force.
    if (rest.scan(u"Plural-Forms: %l[^;];%l[^;\n]", first, &second) < 2) return;

    // A first part that did not fit its buffer would compile cut short into
    // another rule: refuse it as a part that does not compile.
    std::uint32_t start = sizeof(kTag) / sizeof(kTag[0]) - 1;
    while (start < rest.length() && isSpace(*rest.charAt(start))) ++start;
    const int semicolon = rest.find(u';', start);
    const bool fits = semicolon >= 0 && std::uint32_t(semicolon) - start < kFirstPartUnits;

    // Both parts are compiled behind the default rule, which makes three statements. A failure
    // clears the default as well, leaving none.
    if (!fits || !plural_->compile(String(first)) || !plural_->compile(second)) plural_->clear();
}

// A rule can compile and still fail for a given count, for instance by dividing by zero; that
// count then gets form 0.
std::int32_t MOFile::pluralIndex(std::int32_t count) {
    try {
        plural_->setVariable(String(u"n"), count);
        return plural_->evaluate();
    } catch (const CalculatorException&) {
        return 0;
    }
}

std::uint32_t MOFile::pluralStatementCount() const { return plural_->statementCount(); }

String MOFile::lookup(const char16_t* text, const char16_t* context, const char16_t* pluralText,
                      std::int32_t pluralIndex) {
    if (!stream_) throw IOException(u"IO Exception", -1);
    // The header is stored under the empty source text, so returning here keeps it from being
    // handed out as a translation.
    if (!text || !*text) return String();

    String key;
    if (context && *context) {
        key.assign(context);
        key.appendChar(u'\u0004');
        key.appendChars(text);
    } else {
        key.assign(text);
    }
    String full = key;
    // An empty plural text still adds the separator, unlike an empty context, which counts as
    // none.
    if (pluralText) {
        full.appendChar(u'\u0003');
        full.appendChars(pluralText);
    }

    // The hash covers the key without the plural text, while the comparison needs both: "%d file"
    // picks the slots, and the entry must read "%d file", U+0003, "%d files".
    const String translation = hashSize_ != 0 ? findHashed(key, full) : findSorted(full);
    if (!pluralText || translation.isEmpty()) return translation;
    return selectForm(translation, pluralIndex);
}

String MOFile::findHashed(const String& key, const String& full) {
    // A key too long for the buffer is hashed as the empty text.
    const std::size_t written = toUtf8(key, keyBuffer_, sizeof(keyBuffer_));
    const std::uint32_t h = hashBytes(keyBuffer_, written > 0 ? written - 1 : 0);

    const std::uint64_t slots = hashSize_;
    std::uint64_t index = h % slots;
    // The step lies between 1 and slots - 2. The modulo relies on checkHashTable having refused
    // tables of fewer than 3 slots.
    const std::uint64_t step = 1 + h % (slots - 2);
    for (std::uint64_t probe = 0; probe < slots; ++probe) {
        const std::uint32_t slot = readWord(hashTable_ + 4 * index);
        if (slot == 0) return String();
        // The slot is read from the file again, so it is checked again before slot - 1 serves as a
        // table index.
        if (slot > count_) damaged();
        if (readString(sourceTable_, slot - 1) == full) return readString(translationTable_, slot - 1);
        // Same as (index + step) % slots: with 7 slots, index 2 and step 5, 2 >= 7 - 5 holds and
        // the index becomes 0.
        if (index >= slots - step)
            index -= slots - step;
        else
            index += step;
    }
    // Every slot probed without reaching an empty one.
    damaged();
}

// A binary search, which needs the source table to be in the order of String::compare. The signed
// bounds let an empty catalogue start with hi = -1 and skip the loop.
String MOFile::findSorted(const String& full) {
    std::int64_t lo = 0;
    std::int64_t hi = std::int64_t(count_) - 1;
    while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        const int order = String::compare(readString(sourceTable_, static_cast<std::uint32_t>(mid)), full);
        if (order == 0) return readString(translationTable_, static_cast<std::uint32_t>(mid));
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return String();
}

String MOFile::selectForm(const String& translation, std::int32_t k) {
    const char16_t* text = translation.c_str();
    const std::uint32_t length = translation.length();
    std::uint32_t start = 0;
    if (k < 0) {
        // With "one", U+0003, "two" the last separator is at 3, so the form starts at 4; without a
        // separator the whole text is the only form.
        const int last = translation.findLast(u'\u0003');
        start = last < 0 ? 0 : std::uint32_t(last) + 1;
        return translation.substr(start);
    }
    for (std::int32_t form = 0; form < k; ++form) {
        const int separator = translation.find(u'\u0003', start);
        // No further separator means that form k does not exist, which gives the same empty string
        // as a form with no text.
        if (separator < 0) return String();
        start = std::uint32_t(separator) + 1;
    }
    std::uint32_t end = start;
    while (end < length && text[end] != u'\u0003') ++end;
    return String(end > start ? text + start : nullptr, end - start);
}

String MOFile::readString(std::uint64_t tableOffset, std::uint32_t index) {
    char entry[8];
    readAt(tableOffset + 8 * std::uint64_t(index), entry, sizeof(entry));
    const std::uint32_t length = littleEndian32(entry);
    const std::uint32_t offset = littleEndian32(entry + 4);
    if (length > kMaxStringBytes) damaged();
    // The offset of an empty string is not looked at, so it may hold any value.
    if (length == 0) return String();
    readAt(offset, buffer_, length);
    for (std::uint32_t i = 0; i < length; ++i) {
        // The NUL bytes between plural forms become U+0003 before decoding, which is the separator
        // that lookup and selectForm work with.
        if (buffer_[i] == 0) buffer_[i] = 3;
    }
    return fromUtf8(buffer_, length);
}

std::uint32_t MOFile::readWord(std::uint64_t position) {
    char word[4];
    readAt(position, word, sizeof(word));
    return littleEndian32(word);
}

void MOFile::readAt(std::uint64_t position, void* buffer, std::uint32_t count) {
    if (!stream_) throw IOException(u"IO Exception", -1);
    // Comparing position first keeps size_ - position from wrapping below zero; adding position
    // and count instead could overflow.
    if (position > size_ || count > size_ - position) damaged();
    stream_->seek(static_cast<std::int64_t>(position), kSeekBegin);
    auto* out = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    // A read may deliver fewer bytes than asked for, so the loop goes on until count is reached.
    // No bytes at all means the file ends before size_, and stopping there prevents an endless
    // loop.
    while (done < count) {
        const std::uint32_t n = stream_->read(out + done, count - done);
        if (n == 0) damaged();
        done += n;
    }
}

}  // namespace os
