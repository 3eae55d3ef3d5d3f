// The part of an atlas that its groups and conflict rules read, over an index
// file (or the index inside an atlas file) that a test wrote: the header, the
// entries, the name store and localized name table A.  What only an open
// atlas knows (its description, its base map) the test sets.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/streams/StreamSource.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/AtlasIndexFile.h"

namespace map::testing {

class IndexGroupHost : public AtlasGroupHost {
public:
    explicit IndexGroupHost(const os::String& path) : path_(path), file_(path) {
        window_ = AtlasIndexFile::locate(file_);
        index_ = std::make_unique<AtlasIndexFile>(file_, window_);
        entries_ = index_->readEntries();
        nameStore_ = std::make_unique<AtlasNameStore>(index_->source(), index_->header(), path_);
    }

    // Set by the tests.
    std::optional<AtlasEntry> description;
    std::optional<os::String> baseMapPath;
    std::uint32_t baseMapOffset = 0;
    os::LocalizedNames baseNames, baseDescriptions, baseExtra;
    std::uint32_t dataTable = 0;

    const AtlasIndexHeader& indexHeader() const override { return index_->header(); }
    os::StreamSource& indexSource() override { return index_->source(); }
    const os::String& atlasPath() const override { return path_; }
    std::uint32_t atlasFileOffset() const override { return static_cast<std::uint32_t>(window_.offset); }
    std::uint32_t ownDataTable() const override { return dataTable; }
    std::uint8_t ownAttributeVersion() const override { return 0; }
    const std::vector<AtlasIndexEntry>& mapEntries() const override { return entries_; }
    AtlasNameStore& nameStore() override { return *nameStore_; }
    LocalizedNameTableReader& nameTableA() override { return index_->tableA(); }
    const AtlasEntry* ownDescription() const override { return description ? &*description : nullptr; }
    bool baseMapLocation(os::String& path, std::uint32_t& offset) override {
        if (!baseMapPath) return false;
        path = *baseMapPath;
        offset = baseMapOffset;
        return true;
    }
    bool baseMapTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                       os::LocalizedNames& extra) override {
        if (!baseMapPath) return false;
        names = baseNames;
        descriptions = baseDescriptions;
        extra = baseExtra;
        return true;
    }

    std::vector<AtlasIndexEntry>& entries() { return entries_; }

private:
    os::String path_;
    os::FileStreamSource file_;
    AtlasIndexFile::Window window_;
    std::unique_ptr<AtlasIndexFile> index_;
    std::vector<AtlasIndexEntry> entries_;
    std::unique_ptr<AtlasNameStore> nameStore_;
};

}  // namespace map::testing
