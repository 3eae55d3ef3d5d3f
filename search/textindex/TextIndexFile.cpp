/*
 * Opens the tagged contacts file, turns typed patterns into iterators of pool items, and reads a
 * record when an item asks for it. open() takes the section and table positions from the payload's
 * last bytes and finds the directory behind the table; close() clears them all, and a null
 * payload_ marks the closed state for query() and loadRecord(). Patterns of three or more cells
 * are answered in full as a sorted list, shorter ones step by step through IndexResultCursor.
 * Items of both kinds point back at the TextIndexFile, which must outlive them as long as their
 * records may still be loaded.
 */
#include "search/textindex/TextIndexFile.h"

#include <algorithm>

#include "base/streams/BitReader.h"
#include "base/streams/CrcFile.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/textindex/ShortTextQuery.h"

namespace search {

namespace {

constexpr std::uint32_t kTrailerSize = 8;
// The first record position starts at bit 69 of the directory, which is bit 5 of its byte 8, so
// positions are addressed in bits.
constexpr std::uint32_t kDirectoryHeadBits = 32 + 32 + 5;

// The presence flag of each text, in the order the texts follow in a record:
// the fourth text (flag 5) comes before the fifth (flag 3).
struct TextField {
    std::uint32_t flag;
    std::uint32_t text;
};
constexpr TextField kTextFields[] = {{1u << 0, 0}, {1u << 1, 1}, {1u << 2, 2}, {1u << 5, 3}, {1u << 3, 4}};
constexpr std::uint32_t kExtraBits = 4;

}  // namespace

TextIndexFile::TextIndexFile(const os::String& folder) : path_(folder) {
    if (path_.isEmpty() || *path_.charAt(path_.length() - 1) != u'\\') path_.appendChar(u'\\');
    path_.append(os::String(kFileName));
    open();
}

TextIndexFile::~TextIndexFile() { close(); }

void TextIndexFile::close() {
    payload_.reset();
    source_.reset();
    payloadSize_ = 0;
    sectionPosition_ = directoryPosition_ = 0;
    characters_.clear();
}

bool TextIndexFile::open() {
    close();
    source_.reset(os::CrcFileSource::open(path_));
    // A file without a tag is not one of ours, even if it reads.
    if (source_ == nullptr || !source_->hasTag()) {
        close();
        return false;
    }
    try {
        payload_.reset(source_->openStream(0, 0));
        payloadSize_ = source_->size();
        if (payload_ == nullptr || payloadSize_ < kTrailerSize) {
            close();
            return false;
        }
        payload_->seek(std::int64_t(payloadSize_ - kTrailerSize), os::kSeekBegin);
        const std::uint32_t section = payload_->readUInt32();
        const std::uint32_t table = payload_->readUInt32();
        // Positions that point outside the data name nothing in it.
        if (section >= payloadSize_ || table >= payloadSize_ - kTrailerSize) {
            close();
            return false;
        }
        std::uint32_t directory = 0;
        if (!characters_.readFromAt(*payload_, table, PackedValueTable::kPlain, &directory) ||
            directory >= payloadSize_) {
            close();
            return false;
        }
        sectionPosition_ = section;
        directoryPosition_ = directory;
    } catch (const os::Exception&) {
        close();
        return false;
    }
    return true;
}

// Every early return leaves the item as it was, without a record; setQuery comes only after the
// whole record has been read.
void TextIndexFile::loadRecord(IndexResultItem& item) {
    if (!isOpen()) return;
    const std::uint64_t payloadBits = payloadSize_ * 8;
    os::BitReader directory = os::BitReader::BitReaderAt(*payload_, directoryPosition_, 0);
    directory.skip(32);
    const std::uint32_t count = directory.read(32);
    if (item.recordNumber() >= count) return;
    const std::uint32_t width = directory.read(5);
    // A count from a damaged file may promise more positions than it holds.
    const std::uint64_t at = std::uint64_t(directoryPosition_) * 8 + kDirectoryHeadBits +
                             std::uint64_t(item.recordNumber()) * width;
    if (at + width > payloadBits) return;
    // With the directory at byte 100, record 3 and width 12, at is 800 + 69 + 36 = 905: byte 113,
    // bit 1.
    os::BitReader positionReader =
        os::BitReader::BitReaderAt(*payload_, std::uint32_t(at / 8), std::uint32_t(at % 8));
    const std::uint32_t position = positionReader.read(width);
    if (position >= payloadSize_) return;

    os::BitReader reader = os::BitReader::BitReaderAt(*payload_, position, 0);
    SearchQuery record;
    record.kind = reader.read(32);
    // A record holds no field offsets: each present text starts where the one before it ended, so
    // another order in kTextFields would misread what follows.
    for (const TextField& field : kTextFields)
        if (record.kind & field.flag) record.texts[field.text] = characters_.readText(reader);
    if (record.kind & SearchQuery::kHasExtra) record.extra = reader.read(kExtraBits);
    item.setQuery(record);
}

std::unique_ptr<IndexItemIterator> TextIndexFile::query(const os::SearchPattern& pattern,
                                                        std::vector<char16_t>& nextChars) {
    if (!isOpen()) return nullptr;
    if (pattern.cellCount() < 3) {
        auto shortQuery =
            std::make_unique<ShortTextQuery>(*source_, sectionPosition_, pattern, nullptr, nextChars);
        return std::make_unique<IndexResultCursor>(ShortTextQuery::makeCursor(std::move(shortQuery)), *this);
    }

    auto list = std::make_unique<IndexResultList>();
    std::vector<NameIndexEntry> results;
    {
        NameSearchIndex index;
        index.open(*source_, sectionPosition_, 0);
        index.find(pattern, nullptr, results, &nextChars, nullptr, 1, 0);
    }
    // Entries found through an anchor carry negative indices, which sort
    // last as unsigned numbers; an entry found twice is listed once.
    std::stable_sort(results.begin(), results.end(), [](const NameIndexEntry& a, const NameIndexEntry& b) {
        return std::uint32_t(a.index) < std::uint32_t(b.index);
    });
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Only equal indices are merged. A name that matches both at its start and at a later word
        // comes with two different indices and stays listed twice.
        if (i > 0 && results[i].index == results[i - 1].index) continue;
        IndexResultItem* item = IndexItemPool::instance().allocate();
        // When no further item can be had the list ends early, and the results gathered so far are
        // still returned.
        if (item == nullptr || !list->append(item)) break;
        item->assign(results[i].id, this);
    }
    return list;
}

// Which record is first depends on the length: for "ann" a name with the word inside comes before
// one that begins with it, for "an" it is the other way round. out stays untouched when nothing is
// found.
bool TextIndexFile::findFirst(const os::String& text, SearchQuery& out) {
    const os::SearchPattern pattern(text, true);
    std::vector<char16_t> nextChars;
    std::unique_ptr<IndexItemIterator> results = query(pattern, nextChars);
    if (results == nullptr) return false;
    IndexResultItem* item = results->current();
    if (item == nullptr) return false;
    // Copied while results still lives, since the last iterator to go takes the pool's items with
    // it.
    out = item->query();
    return true;
}

// --- IndexResultCursor -----------------------------------------------------------------

IndexResultCursor::IndexResultCursor(std::unique_ptr<CursorChain> chain, TextIndexFile& file)
    : chain_(std::move(chain)), file_(file) {
    // Counted from here on, so items handed to the caller stay valid until this cursor is
    // destroyed, even when other iterators go first.
    IndexItemPool::instance().addUser();
}

IndexResultCursor::~IndexResultCursor() {
    // The items go with the pool; the chain does not hold them.
    IndexItemPool::instance().removeUser();
}

IndexResultItem* IndexResultCursor::wrap(std::uint32_t recordNumber) {
    IndexResultItem* item = IndexItemPool::instance().allocate();
    if (item != nullptr) item->assign(recordNumber, &file_);
    return item;
}

// Keeps the item it made, so repeated calls give the same pointer instead of taking a new pool
// item each time.
IndexResultItem* IndexResultCursor::current() {
    if (item_ != nullptr) return item_;
    NameIndexEntry entry;
    if (chain_->current(entry)) item_ = wrap(entry.id);
    return item_;
}

IndexResultItem* IndexResultCursor::next() {
    NameIndexEntry entry;
    item_ = chain_->next(entry) ? wrap(entry.id) : nullptr;
    return item_;
}

}  // namespace search
