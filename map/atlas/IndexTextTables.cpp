/*
 * Writes and reads the atlas index's text blocks, in which a text is a run of alphabet indexes
 * closed by the index of value 0. The builders first collect texts, which grows the alphabet, and
 * then write; no text may be added between writing an alphabet and its texts, since a new value
 * can change the bit width of the codes. Offsets count codes, not bytes, and readIndexText turns
 * them into a bit position with the same width. The language table stands apart: it holds plain
 * numbers and a bit matrix of maps by languages.
 */
#include "map/atlas/IndexTextTables.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/streams/BitReader.h"
#include "base/streams/BitWriter.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"

namespace map {
namespace {

constexpr std::uint16_t kFallbackLanguage = 1033;
constexpr std::uint32_t kMaxTextLength = 1000000;

// Built from the explicit length, so a zero inside a text does not cut the key short. The standard
// library can hash a u16string, which itemOf_ needs.
std::u16string keyOf(const os::String& text) { return std::u16string(text.c_str(), text.length()); }

// Writes length + 1 codes, the terminator included; the offset sums in the write methods rely on
// that count.
void codeText(os::BitWriter& bits, const IndexAlphabet& alphabet, const os::String& text) {
    for (std::uint32_t i = 0; i < text.length(); ++i) alphabet.code(bits, *text.charAt(i));
    alphabet.code(bits, 0);
}

// Adds the terminator too, so that codeText finds an index for it. From an empty alphabet the text
// "ab" gives the values a, b, 0 with the indexes 0, 1, 2 and a width of 2.
void addText(IndexAlphabet& alphabet, const os::String& text) {
    for (std::uint32_t i = 0; i < text.length(); ++i) alphabet.add(*text.charAt(i));
    alphabet.add(0);
}

// Throws when fewer than n bytes are left, so that a damaged count never
// becomes a huge allocation.
void requireBytes(os::InputStream& stream, std::uint64_t n) {
    const std::int64_t at = stream.tell();
    const std::uint64_t size = stream.size();
    // The position is compared with the size before the subtraction, which would otherwise wrap to
    // a huge unsigned number and pass the check.
    if (at < 0 || static_cast<std::uint64_t>(at) > size || size - static_cast<std::uint64_t>(at) < n) {
        throw os::EOFException();
    }
}

bool sameNames(const os::LocalizedNames& a, const os::LocalizedNames& b) {
    if (a.size() != b.size()) return false;
    for (std::uint32_t i = 0; i < a.size(); ++i) {
        if (a[i].language != b[i].language || a[i].name.notEquals(b[i].name)) return false;
    }
    return true;
}

}  // namespace

// --- alphabet ---

void IndexAlphabet::add(std::uint32_t value) {
    if (indexOf_.count(value) != 0) return;
    // count() must be read before the push_back, while it is still the index that the new value
    // will get.
    indexOf_.emplace(value, count());
    values_.push_back(value);
    // The width is that of the largest index: 2 values take 1 bit, 3 or 4 take 2, and 65 take 7,
    // since the largest index is then 64.
    width_ = count() <= 1 ? 0 : static_cast<std::uint32_t>(std::bit_width(count() - 1));
}

// A value that is not in the alphabet is coded as index 0, the first value added, so a caller has
// to add each value before coding it.
void IndexAlphabet::code(os::BitWriter& bits, std::uint32_t value) const {
    if (width_ == 0) return;
    const auto found = indexOf_.find(value);
    bits.write(width_, found == indexOf_.end() ? 0 : found->second);
}

std::uint32_t IndexAlphabet::decode(os::BitReader& bits) const {
    // A single value needs no bits, so it is returned without touching the stream, just as code
    // writes nothing for it.
    if (width_ == 0) return values_.empty() ? 0 : values_.front();
    const std::uint32_t index = bits.read(width_);
    // With 3 values the width is 2 and index 3 can be read though it names nothing. It decodes to
    // 0, which ends the text in readIndexText.
    return index < count() ? values_[index] : 0;
}

void IndexAlphabet::write(os::OutputStream& stream) const {
    os::BitWriter bits(stream);
    bits.write(16, count());
    for (std::uint32_t value : values_) bits.write(32, value);
    bits.flush();
}

void IndexAlphabet::read(os::InputStream& stream) {
    const std::int64_t start = stream.tell();
    os::BitReader bits(stream, 0);
    const std::uint32_t n = bits.read(16);
    // The block is 2 + 4n bytes; a count that the stream cannot hold is damage.
    if (start < 0 || stream.size() < static_cast<std::uint64_t>(start) + 2 + std::uint64_t{n} * 4) {
        throw os::EOFException();
    }
    // Cleared only after the count has passed the check, so a count that is too large leaves the
    // old alphabet in place.
    values_.clear();
    indexOf_.clear();
    width_ = 0;
    values_.reserve(n);
    // A damaged block may repeat a value; its index still decodes to it.
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t value = bits.read(32);
        indexOf_.emplace(value, i);
        values_.push_back(value);
    }
    // Taken from the stored count and not from indexOf_, which is smaller when values repeat; the
    // codes in the texts go by position in values_.
    width_ = n <= 1 ? 0 : static_cast<std::uint32_t>(std::bit_width(n - 1));
}

bool readIndexText(os::InputStream& stream, const IndexAlphabet& alphabet, std::uint32_t textPosition,
                   std::uint32_t offset, os::String& out) {
    out = os::String();
    // An alphabet of one code other than the terminator reads no bits: no
    // text of it can end, and running on to the length limit for every text
    // of a damaged index would stall whoever reads its names.
    if (alphabet.width() == 0 && alphabet.count() == 1 && alphabet.values().front() != 0) return false;
    // Widened to 64 bits because offset times width can pass 32 bits.
    const std::uint64_t bit = std::uint64_t{offset} * alphabet.width();
    // Reading starts at a whole 32-bit word counted from textPosition, and the rest is skipped as
    // bits. With a width of 6 and offset 11 the text starts at bit 66: 8 bytes on, then 2 bits.
    const std::uint64_t byte = textPosition + bit / 32 * 4;
    // BitReaderAt takes a 32-bit position, so a larger one is refused here rather than cut down to
    // some other place in the stream.
    if (byte > 0xFFFFFFFFu) return false;
    os::BitReader bits = os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(byte), 0);
    bits.skip(static_cast<std::uint32_t>(bit % 32));
    // Grown by doubling: a long damaged text must not cost a copy per code unit.
    std::u16string decoded;
    // The terminator counts towards the limit, so the longest text that can be returned has 999999
    // code units.
    for (std::uint32_t n = 0; n < kMaxTextLength; ++n) {
        const std::uint32_t value = alphabet.decode(bits);
        if (value == 0) {
            out.assign(decoded.data(), static_cast<std::uint32_t>(decoded.size()));
            return true;
        }
        decoded.push_back(static_cast<char16_t>(value));
    }
    out = os::String();
    return false;
}

// --- name store ---

void NameStoreBuilder::add(const os::String& text) {
    std::u16string key = keyOf(text);
    if (itemOf_.count(key) != 0) return;
    // count() is the index the item gets in the push_back below, so the map entry has to be made
    // first.
    itemOf_.emplace(std::move(key), count());
    items_.push_back({text, -1});
    addText(alphabet_, text);
}

std::int32_t NameStoreBuilder::offsetOf(const os::String& text) const {
    const auto found = itemOf_.find(keyOf(text));
    return found == itemOf_.end() ? -1 : items_[found->second].offset;
}

std::uint32_t NameStoreBuilder::writeAlphabet(os::OutputStream& stream) const {
    const auto position = static_cast<std::uint32_t>(stream.tell());
    alphabet_.write(stream);
    return position;
}

// Offsets run in code units: for "ab" and then "c" they are 0 and 3, because the terminator of
// "ab" takes a place as well. Until this has run, offsetOf answers -1 for every text.
std::uint32_t NameStoreBuilder::writeTexts(os::OutputStream& stream) {
    const auto position = static_cast<std::uint32_t>(stream.tell());
    os::BitWriter bits(stream);
    std::uint32_t offset = 0;
    for (Item& item : items_) {
        item.offset = static_cast<std::int32_t>(offset);
        codeText(bits, alphabet_, item.text);
        offset += item.text.length() + 1;
    }
    bits.flush();
    return position;
}

// --- localized name tables ---

LocalizedNameTableBuilder::LocalizedNameTableBuilder(std::vector<std::uint16_t> languages,
                                                     std::uint16_t defaultLanguage)
    : languages_(std::move(languages)), defaultLanguage_(defaultLanguage) {
    // write looks languages up with binary searches and derives columns from their positions, so
    // the list has to stay sorted and free of duplicates.
    std::sort(languages_.begin(), languages_.end());
    languages_.erase(std::unique(languages_.begin(), languages_.end()), languages_.end());
    if (languages_.empty()) {
        languages_.push_back(kFallbackLanguage);
        defaultLanguage_ = kFallbackLanguage;
    }
}

// Equal names share a row, found by a linear search over the rows so far. The row number returned
// stays valid, as rows are only appended.
std::uint32_t LocalizedNameTableBuilder::addRow(const os::LocalizedNames& names) {
    const std::int32_t found = rowOf(names);
    if (found >= 0) return static_cast<std::uint32_t>(found);
    rows_.push_back(names);
    for (const os::LocalizedName& entry : names) addText(alphabet_, entry.name);
    // A row without entries adds nothing in the loop, yet write still codes a text for its default
    // language, and that needs the terminator in the alphabet.
    alphabet_.add(0);
    return rowCount() - 1;
}

std::int32_t LocalizedNameTableBuilder::rowOf(const os::LocalizedNames& names) const {
    for (std::uint32_t r = 0; r < rowCount(); ++r) {
        if (sameNames(rows_[r], names)) return static_cast<std::int32_t>(r);
    }
    return -1;
}

// Lays out the language count, the default, the other languages in ascending order, the row count,
// one offset per row and language, the text position, the alphabet and the texts. The offsets and
// the text position are known only once the alphabet and texts are written, so placeholders hold
// their room and are overwritten at the end.
std::uint32_t LocalizedNameTableBuilder::write(os::OutputStream& stream) {
    const auto p0 = static_cast<std::uint32_t>(stream.tell());
    const auto c = static_cast<std::uint32_t>(languages_.size());
    const std::uint32_t r = rowCount();
    // Checked before the first write, so a failure leaves nothing of the table in the stream.
    if (!std::binary_search(languages_.begin(), languages_.end(), defaultLanguage_)) {
        throw os::Exception(u"Write string storage failed.");
    }
    os::DataWriter data(stream);
    data.writeU32(c);
    data.writeU16(defaultLanguage_);
    for (std::uint16_t language : languages_) {
        if (language != defaultLanguage_) data.writeU16(language);
    }
    data.writeU32(r);
    const auto p1 = static_cast<std::uint32_t>(stream.tell());
    // An offset left at 0xFFFFFFFF marks a language without a name in that row; readRow sees it as
    // negative and skips it.
    std::vector<std::uint32_t> offsets(std::size_t{r} * c, 0xFFFFFFFFu);
    for (std::size_t i = 0; i < offsets.size(); ++i) data.writeU32(0xFFFFFFFFu);
    data.writeU32(0);
    alphabet_.write(stream);

    const auto textPosition = static_cast<std::uint32_t>(stream.tell());
    os::BitWriter bits(stream);
    std::uint32_t o = 0;
    for (std::uint32_t row = 0; row < r; ++row) {
        // The default language is column 0 and gets a text in every row, while other languages get
        // one only where the row has an entry.
        const os::String& main = rows_[row].find(defaultLanguage_);
        offsets[std::size_t{row} * c] = o;
        codeText(bits, alphabet_, main);
        o += main.length() + 1;
        for (const os::LocalizedName& entry : rows_[row]) {
            if (entry.language == defaultLanguage_) continue;
            const auto at = std::lower_bound(languages_.begin(), languages_.end(), entry.language);
            // Names in a language the table does not list are left out.
            if (at == languages_.end() || *at != entry.language) continue;
            const auto k = static_cast<std::uint32_t>(at - languages_.begin());
            // The default is moved to the front, so languages sorted before it shift by one. With
            // 10, 20, 30 and default 20 the columns are 20, 10, 30: language 10 has k 0 and column
            // 1, language 30 has k 2 and column 2.
            const std::uint32_t column = entry.language < defaultLanguage_ ? k + 1 : k;
            offsets[std::size_t{row} * c + column] = o;
            codeText(bits, alphabet_, entry.name);
            o += entry.name.length() + 1;
        }
    }
    // The bits still held by the writer must reach the stream before its end is noted and the
    // position moves back to p1.
    bits.flush();
    const std::int64_t end = stream.tell();
    stream.seek(p1, os::kSeekBegin);
    for (std::uint32_t offset : offsets) data.writeU32(offset);
    data.writeU32(textPosition);
    // Returns to the end, so that whatever the caller writes next follows the texts instead of
    // overwriting the alphabet.
    stream.seek(end, os::kSeekBegin);
    return p0;
}

// --- language table ---

LanguageTableBuilder::LanguageTableBuilder(const std::vector<std::vector<std::uint16_t>>& mapLanguages,
                                           std::vector<std::uint16_t> defaults, std::uint32_t mapCount)
    : defaults_(std::move(defaults)), mapCount_(mapCount) {
    for (const auto& list : mapLanguages) languages_.insert(languages_.end(), list.begin(), list.end());
    std::sort(languages_.begin(), languages_.end());
    languages_.erase(std::unique(languages_.begin(), languages_.end()), languages_.end());
    const std::uint64_t bitCount = std::uint64_t{mapCount_} * languages_.size();
    // Rows are packed without padding between maps, and only the total is rounded up: 3 maps with
    // 3 languages need 9 bits, so 2 bytes.
    matrix_.assign((bitCount + 7) / 8, 0);
    for (std::uint32_t m = 0; m < mapCount_ && m < mapLanguages.size(); ++m) {
        for (std::uint16_t language : mapLanguages[m]) {
            // The search always finds the language, because languages_ was merged from these same
            // lists.
            const auto j = static_cast<std::uint64_t>(
                std::lower_bound(languages_.begin(), languages_.end(), language) - languages_.begin());
            // With 3 languages, map 2 and column 1 give bit 7, the top bit of byte 0; column 2 of
            // the same map is already bit 0 of byte 1.
            const std::uint64_t bit = std::uint64_t{m} * languages_.size() + j;
            matrix_[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
    }
}

void LanguageTableBuilder::write(os::OutputStream& stream) const {
    os::DataWriter data(stream);
    data.writeU16(static_cast<std::uint16_t>(languages_.size()));
    // The table kind: LanguageTableReader takes any value but 0 to mean that a list of defaults
    // follows.
    data.writeU16(1);
    for (std::uint16_t language : languages_) data.writeU16(language);
    data.writeU32(mapCount_);
    // Writes exactly mapCount_ defaults, filling up with kNoLanguage where the list is shorter.
    for (std::uint32_t m = 0; m < mapCount_; ++m)
        data.writeU16(m < defaults_.size() ? defaults_[m] : kNoLanguage);
    data.writeU32(static_cast<std::uint32_t>(matrix_.size()));
    if (!matrix_.empty())
        os::OutputStream::writeAll(stream, matrix_.data(), static_cast<std::uint32_t>(matrix_.size()));
}

std::uint16_t LanguageTableBuilder::mostFrequentDefault() const {
    // Half the maps, rounded up, is enough to stop early: with 5 maps, 3 votes cannot be
    // overtaken, and with 4 maps 2 votes can at best be equalled.
    const std::uint32_t enough = (mapCount_ + 1) / 2;
    std::unordered_map<std::uint16_t, std::uint32_t> counts;
    std::uint16_t best = kNoLanguage;
    std::uint32_t bestCount = 0;
    for (std::uint32_t m = 0; m < mapCount_ && m < defaults_.size(); ++m) {
        // A map without languages has no say in the atlas's default.
        if (defaults_[m] == kNoLanguage) continue;
        const std::uint32_t n = ++counts[defaults_[m]];
        // The strict comparison lets the language that reached a count first win a tie.
        if (n > bestCount) {
            best = defaults_[m];
            bestCount = n;
        }
        if (n >= enough) break;
    }
    if (best == kNoLanguage && !languages_.empty()) return languages_.front();
    return best;
}

// column must be below the number of languages, or the bit belongs to the next map. A map past the
// end meets either the size check or the unused bits of the last byte, which are 0.
bool LanguageTableBuilder::hasLanguage(std::uint32_t map, std::uint32_t column) const {
    const std::uint64_t bit = std::uint64_t{map} * languages_.size() + column;
    return bit / 8 < matrix_.size() && (matrix_[bit / 8] >> (bit % 8) & 1) != 0;
}

std::uint16_t LanguageTableBuilder::defaultLanguageOf(std::uint32_t map) const {
    // Once there is a list of defaults it alone decides, even when its answer is kNoLanguage; the
    // matrix is asked only when the list is empty, and then gives the map's lowest language.
    if (!defaults_.empty()) return map < defaults_.size() ? defaults_[map] : kNoLanguage;
    for (std::uint32_t j = 0; j < languages_.size(); ++j) {
        if (hasLanguage(map, j)) return languages_[j];
    }
    return kNoLanguage;
}

// Appends in ascending order and keeps what out already holds.
void LanguageTableBuilder::copyMapLanguages(std::uint32_t map, std::vector<std::uint16_t>& out) const {
    for (std::uint32_t j = 0; j < languages_.size(); ++j) {
        if (hasLanguage(map, j)) out.push_back(languages_[j]);
    }
}

// --- readers ---

NameStoreReader::NameStoreReader(os::StreamSource& source, std::uint32_t alphabetPosition,
                                 std::uint32_t textPosition)
    : stream_(source.openStream(0, 0)), textPosition_(textPosition) {
    if (!stream_) throw os::EOFException();
    stream_->seek(alphabetPosition, os::kSeekBegin);
    alphabet_.read(*stream_);
}

// Defined here and not in the header, where os::InputStream is only declared: unique_ptr needs the
// complete type to delete it.
NameStoreReader::~NameStoreReader() = default;

bool NameStoreReader::readText(std::uint32_t offset, os::String& out) {
    return readIndexText(*stream_, alphabet_, textPosition_, offset, out);
}

void LocalizedNameTableReader::load(os::InputStream& stream) {
    if (stream_ != nullptr) return;
    os::DataReader data(stream);
    requireBytes(stream, 4);
    const std::uint32_t c = data.readU32();
    requireBytes(stream, std::uint64_t{c} * 2 + 4);
    std::vector<std::uint16_t> languages(c);
    for (std::uint16_t& language : languages) language = data.readU16();
    const std::uint32_t r = data.readU32();
    // Multiplied in 64 bits: 70000 rows of 70000 languages would wrap in 32 bits and look small
    // enough. The extra 4 bytes are the text position.
    requireBytes(stream, std::uint64_t{r} * c * 4 + 4);
    std::vector<std::uint32_t> offsets(std::size_t{r} * c);
    for (std::uint32_t& offset : offsets) offset = data.readU32();
    textPosition_ = data.readU32();
    alphabet_.read(stream);
    languages_ = std::move(languages);
    offsets_ = std::move(offsets);
    rowCount_ = r;
    // Set last, so after an exception readRow still answers false and load can be tried again.
    // Once it is set, further calls of load do nothing.
    stream_ = &stream;
}

bool LocalizedNameTableReader::readRow(std::uint32_t row, os::LocalizedNames& out) {
    if (stream_ == nullptr || row >= rowCount_) return false;
    const std::size_t c = languages_.size();
    for (std::size_t column = 0; column < c; ++column) {
        const std::uint32_t offset = offsets_[row * c + column];
        if (static_cast<std::int32_t>(offset) < 0) continue;
        os::String text;
        // A text that cannot be read leaves its language unset, and the other languages of the row
        // are still read.
        if (readIndexText(*stream_, alphabet_, textPosition_, offset, text))
            out.set(languages_[column], text);
    }
    return true;
}

// Everything is read into locals and moved into the members at the end, so an exception on the way
// leaves the previous table whole.
void LanguageTableReader::read(os::InputStream& stream) {
    os::DataReader data(stream);
    requireBytes(stream, 4);
    const std::uint16_t l = data.readU16();
    const std::uint16_t kind = data.readU16();
    requireBytes(stream, std::uint64_t{l} * 2);
    std::vector<std::uint16_t> languages(l);
    for (std::uint16_t& language : languages) language = data.readU16();
    std::vector<std::uint16_t> defaults;
    if (kind != 0) {
        requireBytes(stream, 4);
        const std::uint32_t m = data.readU32();
        requireBytes(stream, std::uint64_t{m} * 2);
        defaults.resize(m);
        for (std::uint16_t& language : defaults) language = data.readU16();
    }
    requireBytes(stream, 4);
    const std::uint32_t b = data.readU32();
    requireBytes(stream, b);
    std::vector<std::uint8_t> matrix(b);
    // A short read throws as well, so a matrix is never kept partly filled.
    if (b != 0 && stream.read(matrix.data(), b) != b) throw os::EOFException();
    languages_ = std::move(languages);
    defaults_ = std::move(defaults);
    matrix_ = std::move(matrix);
}

}  // namespace map
