/*
 * Connects the atlas creation's text search interfaces to SearchIndexBuilder. addMap() takes over
 * the section of one map at a time and copies it to a scratch file, from which write() later
 * builds the merged section. If a collector from createCollector() was set before write(), the
 * build fills its summary, and the collector's own write() then appends it to the index. In both
 * write() methods a returned position of 0 stands for "nothing written".
 */
#include "search/indexbuild/SearchIndexFactory.h"

#include "base/files/Path.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/streams/SubInputStream.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/Map.h"
#include "search/indexbuild/SearchIndexBuilder.h"
#include "search/nameindex/NodeTypeSummaryWriter.h"

namespace search {
namespace {

// The map's name data comes as one stream standing at the section header;
// the reader wants a source of independent streams, so each is a window
// that moves the shared stream before it reads.
class BorrowedSource : public os::StreamSource {
public:
    explicit BorrowedSource(os::InputStream& stream) : stream_(stream) {}

    // A length of 0 means up to the end: at size 100 and offset 40 the window has 60 bytes. An
    // offset equal to the size is allowed and gives an empty window. The count is capped because
    // the window takes 32 bits.
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        const std::uint64_t size = stream_.size();
        if (offset > size) throw os::IOException(u"IO Exception");
        std::uint64_t count = length != 0 ? length : size - offset;
        if (count > 0xFFFFFFFFu) count = 0xFFFFFFFFu;
        return new os::SubInputStream(&stream_, offset, static_cast<std::uint32_t>(count), false);
    }
    // The clone borrows the same stream, which must outlive both, and moves the same read
    // position.
    os::StreamSource* clone() override { return new BorrowedSource(stream_); }
    std::uint64_t size() override { return stream_.size(); }
    const os::String& name() const override { return stream_.name(); }

private:
    os::InputStream& stream_;
};

// The copy file is written through the atlas's writer, which keeps no
// position; the builder's copies need theirs.
class CopyOutput : public os::OutputStream {
public:
    // The position is the caller's, because a CopyOutput lives for one map while the scratch file
    // goes on: if the first map copied 500 bytes, tell() starts at 500 for the second.
    CopyOutput(os::DataWriter& writer, std::uint64_t& position) : writer_(writer), position_(position) {}

    // Does nothing, as the writer is still needed for the maps that follow.
    void close() override {}
    const os::String& name() const override { return os::String::emptyString(); }
    void flush() override {}
    void writeByte(std::uint8_t byte) override {
        writer_.writeBytes(&byte, 1);
        ++position_;
    }
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        writer_.writeBytes(buffer, count);
        position_ += count;
        return count;
    }
    std::int64_t tell() override { return static_cast<std::int64_t>(position_); }
    // The writer can only append, so a moved position would no longer match the file.
    void seek(std::int64_t, std::int32_t) override { throw os::IOException(u"IO Exception"); }

private:
    os::DataWriter& writer_;
    std::uint64_t& position_;
};

std::uint32_t indexPosition(std::uint64_t position) {
    // Position 0xFFFFFFFF still fits. One more would wrap to 0, which callers read as no section.
    if (position > 0xFFFFFFFFu)
        throw map::CreateAtlasException(u"CreateAtlas exception: atlas index beyond 4 GiB", 0);
    return static_cast<std::uint32_t>(position);
}

class SummaryCollector : public map::ExtraNameDataCollector {
public:
    explicit SummaryCollector(const os::Path& folder) : writer_(folder) {}

    NodeTypeSummaryWriter& writer() { return writer_; }
    void markBuilt() { built_ = true; }

    // Nothing without a merged section: word 92 then stays 0 with word 88.
    std::uint32_t write(os::OutputStream& index) override {
        if (!built_) return 0;
        return indexPosition(writer_.finish(index));
    }

private:
    NodeTypeSummaryWriter writer_;
    bool built_ = false;
};

class MergingBuilder : public map::TextSearchIndexBuilder {
public:
    explicit MergingBuilder(std::uint32_t mapCount) : builder_(mapCount) {}

    void addMap(os::InputStream& nameData, std::uint32_t length, std::uint16_t mapNumber,
                os::DataWriter& scratch) override {
        if (length == 0) return;
        BorrowedSource source(nameData);
        CopyOutput copy(scratch, copied_);
        // The stream's position is taken before the builder opens windows that move it.
        builder_.addSource(source, static_cast<std::uint64_t>(nameData.tell()), mapNumber, copy);
    }

    std::uint32_t write(std::int32_t format, os::OutputStream& out, os::ProgressBase* progress,
                        os::StreamSource& scratch, const os::Path& atlasFolder) override {
        // No map has a section: the atlas has no merged one either.
        if (builder_.sourceCount() == 0) return 0;
        builder_.setSummary(collector_ != nullptr ? &collector_->writer() : nullptr);
        const std::uint64_t header =
            builder_.build(static_cast<std::uint32_t>(format), out, progress, scratch, atlasFolder);
        // The builder does not keep the pointer to the collector's writer beyond the build.
        builder_.setSummary(nullptr);
        // Reached after a successful build only; if build() throws, the collector goes on writing
        // nothing.
        if (collector_ != nullptr) collector_->markBuilt();
        return indexPosition(header);
    }

    void setExtraCollector(map::ExtraNameDataCollector* collector) override {
        // A null collector, or one of another class, leaves collector_ null, and the section is
        // built without a summary.
        collector_ = dynamic_cast<SummaryCollector*>(collector);
    }
    // Failures are thrown, never left behind as a code.
    std::int32_t error() const override { return 0; }
    std::int32_t tuningValue() const override {
        // The mask keeps the low 31 bits, so the result is never negative.
        return static_cast<std::int32_t>(builder_.largestChildOffset() & 0x7FFFFFFF);
    }

private:
    SearchIndexBuilder builder_;
    // Bytes copied so far for all maps. It starts at 0, so the scratch file must begin with these
    // copies and take no other bytes between them.
    std::uint64_t copied_ = 0;
    SummaryCollector* collector_ = nullptr;
};

}  // namespace

SearchIndexFactory& SearchIndexFactory::instance() {
    static SearchIndexFactory factory;
    return factory;
}

std::unique_ptr<map::TextSearchIndexBuilder> SearchIndexFactory::createBuilder(std::uint32_t contentEntries,
                                                                               const map::SubtypeRegistry&) {
    // contentEntries serves as the number of maps; the subtype registry is not used.
    return std::make_unique<MergingBuilder>(contentEntries);
}

std::unique_ptr<map::ExtraNameDataCollector> SearchIndexFactory::createCollector(
    const os::Path& atlasFolder) {
    return std::make_unique<SummaryCollector>(atlasFolder);
}

std::unique_ptr<os::InputStream> SearchIndexFactory::nameData(map::Map& map, std::uint32_t& length) {
    std::uint32_t header = 0;
    std::unique_ptr<os::InputStream> stream = map.nameData(length, header);
    // The builder opens the section where the stream stands.
    if (stream) stream->seek(header, os::kSeekBegin);
    return stream;
}

}  // namespace search
