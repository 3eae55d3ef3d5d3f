#include "search/textindex/TextIndexFile.h"

#include "base/streams/BitReader.h"
#include "base/streams/CrcFile.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"

namespace search {

namespace {

constexpr std::uint32_t kTrailerSize = 8;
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

void TextIndexFile::loadRecord(IndexResultItem& item) {
    if (!isOpen()) return;
    const std::uint64_t payloadBits = payloadSize_ * 8;
    os::BitReader directory = os::BitReader::BitReaderAt(*payload_, directoryPosition_, 0);
    directory.skip(32);
    const std::uint32_t count = directory.read(32);
    if (item.recordNumber() >= count) return;
    const std::uint32_t width = directory.read(5);
    // A count from a damaged file may promise more positions than it holds.
    const std::uint64_t at =
        std::uint64_t(directoryPosition_) * 8 + kDirectoryHeadBits + std::uint64_t(item.recordNumber()) * width;
    if (at + width > payloadBits) return;
    os::BitReader positionReader = os::BitReader::BitReaderAt(*payload_, std::uint32_t(at / 8), std::uint32_t(at % 8));
    const std::uint32_t position = positionReader.read(width);
    if (position >= payloadSize_) return;

    os::BitReader reader = os::BitReader::BitReaderAt(*payload_, position, 0);
    SearchQuery record;
    record.kind = reader.read(32);
    for (const TextField& field : kTextFields)
        if (record.kind & field.flag) record.texts[field.text] = characters_.readText(reader);
    if (record.kind & SearchQuery::kHasExtra) record.extra = reader.read(kExtraBits);
    item.setQuery(record);
}

}  // namespace search
