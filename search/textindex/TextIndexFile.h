// The contacts text index "Contacts.yci" in the content root: one record per
// contact entry and a name-search section over the record texts, so that
// the contacts screen can search names and numbers as they are typed, and
// messages and friends can show a contact's name for a bare number.
//
// The file is made outside the program and only read here.  It is a framed
// file that must carry a "CRC1" or "CRC2" tag; positions are bytes of its
// payload:
//
//     name-search section, header at S
//     character table at R (packed value table, plain form)
//     record directory: skipped word (32), record count N (32), width w (5),
//                       N record positions of w bits
//     records:          presence flags (32), then the texts present (index-
//                       coded with the character table) in the order of the
//                       flags 0, 1, 2, 5, 3, then a 4-bit extra (flag 4)
//     S (32), R (32) in the last 8 bytes
//
// Only the character table is held in memory; records are read when an
// item's record is first asked for.  A missing or damaged file leaves the
// index closed: queries answer nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/core/Services.h"
#include "base/text/String.h"
#include "search/textindex/IndexItems.h"
#include "search/textindex/PackedValueTable.h"

namespace os {
class CrcFileSource;
class InputStream;
class SearchPattern;
}  // namespace os

namespace search {

class CursorChain;

class TextIndexFile final : public app::Service {
public:
    static constexpr const char16_t* kFileName = u"Contacts.yci";

    // Opens folder\"Contacts.yci"; the object is built also when the file is
    // missing or damaged, and then stays closed.
    explicit TextIndexFile(const os::String& folder);
    ~TextIndexFile() override;
    TextIndexFile(const TextIndexFile&) = delete;
    TextIndexFile& operator=(const TextIndexFile&) = delete;

    // (Re)opens the file; true when it is open.
    bool open();
    bool isOpen() const { return payload_ != nullptr; }

    // The results of a typed pattern (one set of accepted characters per
    // typed position), owned by the caller; nextChars receives the
    // characters that can follow.  Null when no file is open.  Fewer than
    // three positions go through the short query engine.  Stream failures
    // of the section propagate.
    std::unique_ptr<IndexItemIterator> query(const os::SearchPattern& pattern,
                                             std::vector<char16_t>& nextChars);
    // The first record that the text (either case of each letter) finds.
    bool findFirst(const os::String& text, SearchQuery& out);
    // Reads the item's record into it; nothing when no file is open or the
    // record does not exist.
    void loadRecord(IndexResultItem& item);

    const os::String& path() const { return path_; }
    std::uint32_t sectionPosition() const { return sectionPosition_; }
    // The record directory (after the character table once open).
    std::uint32_t directoryPosition() const { return directoryPosition_; }
    const PackedValueTable& characters() const { return characters_; }

private:
    void close();

    os::String path_;
    std::unique_ptr<os::CrcFileSource> source_;
    std::unique_ptr<os::InputStream> payload_;
    std::uint64_t payloadSize_ = 0;
    std::uint32_t sectionPosition_ = 0;
    std::uint32_t directoryPosition_ = 0;
    PackedValueTable characters_;
};

}  // namespace search

namespace search {

// The lazy results of a short query: each entry the cursors reach becomes a
// pool item when it is first asked for.
class IndexResultCursor final : public IndexItemIterator {
public:
    IndexResultCursor(std::unique_ptr<CursorChain> chain, TextIndexFile& file);
    ~IndexResultCursor() override;

    IndexResultItem* current() override;
    IndexResultItem* next() override;

private:
    IndexResultItem* wrap(std::uint32_t recordNumber);

    std::unique_ptr<CursorChain> chain_;
    TextIndexFile& file_;
    IndexResultItem* item_ = nullptr;
};

}  // namespace search
