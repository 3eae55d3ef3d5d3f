// The TINS drawing data of 3D model maps and of the skin's 3D objects: a
// header that begins with "TINS", one record of field coders per level, the
// shared code tables, a texture directory, an address directory, text lists
// and model records, and a level-of-detail tree of nodes whose leaves hold
// what the renderer draws.  A TinsDataBlock owns the streams over one such
// content and everything decoded from it.
//
// Every position stored in the data is a byte offset from its start, which is
// where the block's streams start.  Only the header, the code tables and the
// texture directory are read when the data is opened; nodes and objects are
// decoded when drawn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "base/streams/BitReader.h"
#include "base/text/String.h"
#include "graphics/display/gl/TextureCache.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/MapNameSource.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/formats/decoding/TinsNodes.h"

namespace os {
class InputStream;
class LocalizedNames;
class StreamSource;
}  // namespace os

namespace graphics {
class SkinProvider;
}

namespace map {

// One {position, count} pair of the address directory, in the order country,
// region, city, sub-area, street, extra names, parish, district.
struct TinsAddressTable {
    std::uint32_t position = 0;
    std::uint32_t count = 0;
};

// The part of the decoded header that the owning map copies.  The meaning of
// W1, W2, W3 and C1 to C3 lies with the map and the renderer.
struct TinsHeaderBlock {
    std::uint8_t encoding = 0;
    std::uint8_t precision = 0;
    std::uint8_t c1 = 0;
    std::uint8_t c2 = 0;
    std::uint8_t c3 = 0;
    std::array<std::int32_t, 4> w1{};  // a, b, c, d
    std::array<std::int32_t, 2> w2{};
    // 0: no address directory.
    std::uint32_t directoryPosition = 0;
    std::uint32_t extraPosition = 0;
    // Bits 1 to 4 of the stored flags word, as bits 0 to 3.
    std::uint32_t flagBits = 0;
    // Full-scale map units.
    os::Rect bounds{0, 0, 0, 0};
    // Positions made absolute.
    std::array<TinsAddressTable, 8> addressDirectory{};
    std::array<std::uint8_t, 32> extraRecord{};
    // Bytes 0 to 7 are 0, byte 8 the first stored byte, byte 9 the second;
    // the entries run from the highest level down.
    std::array<std::array<std::uint8_t, 10>, 32> levelEntries{};
    std::uint32_t levelEntryCount = 0;
    std::uint16_t u1 = 0;
    std::uint16_t u2 = 0;
    std::int32_t w3 = 0;
};

// The field coders of one level, one per descriptor word (30 to 61).  Which
// word holds which field of the nodes and objects is the renderer's concern;
// the tree itself uses words 30, 31, 32, 45, 47, 57 and 61.
struct TinsLevelRecord {
    FixedWidthCoder w30, w31;
    TripleCoder w32, w33, w34, w35;
    Int16Coder w36, w37, w38, w39;
    PairCoder w40, w41;
    TripleDictionaryCoder w42;
    Int32DictionaryCoder w43;
    Int32Coder w44;
    Int8Coder w45;
    Int16Coder w46;
    Int8Coder w47;
    Int16Coder w48, w49, w50;
    Int8Coder w51;
    PairDictionaryCoder w52;
    PairCoder w53, w54;
    Int32Coder w55;
    Int16Coder w56, w57, w58, w59, w60;
    Int8Coder w61;

    // The coder of a descriptor word from 30 to 61.
    FieldCoder& coder(int word);

    // The fields of the leaves' object records by the word that holds each.
    // A field the level does not store is a coder that was never loaded, and
    // refuses to decode ("IO Exception"), so an object reaches a missing
    // field only when it actually carries it.
    const TripleCoder& firstPoint3() const { return w33; }
    const TripleCoder& nextPoint3() const { return w35; }
    const Int16Coder& runLength() const { return w36; }
    const Int16Coder& indexDelta() const { return w38; }
    const Int16Coder& runStart() const { return w39; }
    const PairCoder& firstTexCoord() const { return w40; }
    const PairCoder& nextTexCoord() const { return w41; }
    const TripleDictionaryCoder& normalTable() const { return w42; }
    const Int32DictionaryCoder& colourTable() const { return w43; }
    const Int32Coder& typeCode() const { return w44; }
    const Int16Coder& objectFlags() const { return w46; }
    const Int16Coder& vertexCount() const { return w48; }
    const Int16Coder& indexCount() const { return w50; }
    const Int8Coder& pointCount() const { return w51; }
    const PairDictionaryCoder& texCoordTable() const { return w52; }
    const PairCoder& firstPoint2() const { return w53; }
    const PairCoder& nextPoint2() const { return w54; }
    const Int32Coder& extraValue() const { return w55; }
    // Height steps are a byte, but the only byte coder left free by the tree
    // holds point counts: they sit in a 16-bit coder (a version 5 word) and
    // keep its low 8 bits, which wrap exactly as an 8-bit base would.
    const Int16Coder& heightField() const { return w37; }
    std::uint8_t readHeight(os::BitReader& bits) const { return static_cast<std::uint8_t>(w37.decode(bits)); }
};

// The descriptor words in the order the header stores them (words left out
// by the header's flags and version are skipped) and in the order the
// code-table area holds the coders' tables.
extern const std::array<std::uint8_t, 32> kTinsDescriptorOrder;
extern const std::array<std::uint8_t, 32> kTinsTableOrder;

// A model of a 3D model map as its model records list it.
struct ModelFootprint {
    // Full-scale map units.
    std::vector<os::Point> points;
    os::Rect bounds;
};

struct ModelLevelEntry {
    // The level entry values of the stored level (levelEntry).
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::vector<std::int32_t> ids;
};

struct ModelRecord {
    std::vector<ModelFootprint> footprints;
    // The union of the footprints' bounds.
    os::Rect bounds;
    std::int32_t modelId = -1;
    std::vector<ModelLevelEntry> levels;
    std::uint8_t flags = 0;
};

class TinsDataBlock : public graphics::TextureImageSource {
public:
    // Bytes of one level entry and the most levels the data may have.
    static constexpr std::uint32_t kMaxLevels = 32;
    // The largest point buffer the header may ask for: the renderer's
    // working room for one object, far beyond any real one.
    static constexpr std::int32_t kMaxPointCapacity = 1 << 22;

    struct Texture {
        std::int32_t position = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::uint32_t spare = 0;
        // 1: 4 bytes per pixel, 2: 2 bytes per pixel.
        std::uint32_t pixelFormat = 0;
    };

    // A skin's 3D object: the file of that name in the skin package, read
    // through the skin.  No second stream; a file that cannot be opened
    // leaves the block without streams.
    TinsDataBlock(graphics::SkinProvider& skin, const os::String& path);
    // The data of a map: two streams over the source (owned), positions
    // counted from its start; base is where the data starts in the file.
    // A source whose streams cannot be opened is deleted at once.
    TinsDataBlock(os::StreamSource* source, const os::String& name, std::uint64_t base, void* ownerData);
    ~TinsDataBlock() override;

    // TextureImageSource: a new stream over the data (null without a
    // source), the name, and the identity of the data (its base position).
    os::InputStream* openStream() override;
    os::String name() const override { return name_; }
    std::uint64_t dataIdentity() const override { return base_; }
    std::uint64_t baseOffset() const { return base_; }

    // Reads the header.  Table 0 (the owning map's string code, not owned)
    // becomes the first item of the code-table area.  With out given, the six
    // shared tables are made and the header block is copied out.  False for
    // no stream, a wrong magic, a version above 8, a level count of 0
    // (version 3 and later) or above 32, or a point buffer larger than
    // kMaxPointCapacity.  The stream's errors (an extra record or address
    // directory past the end) pass through as os::IOException.
    bool readHeader(TinsHeaderBlock* out, PrefixCodeTable* table0);
    // The magic through root position A.
    bool readTinsHeader(os::InputStream& stream);
    // Reads the texture directory and the code-table area (table 0 only,
    // with tableZeroOnly); tables and coders loaded before pass over their
    // bits.  Leaves the main stream at root position A.  Damage throws
    // os::IOException ("IO Exception", -1).
    bool loadTables(bool tableZeroOnly);
    // Reads or skips item i of the code-table area, then byte-aligns.
    void readTable(std::uint32_t index, os::BitReader& bits);

    // The cache id of texture number (counted from 1) of the directory.  The
    // renderer passes the texture cache of its scene.
    std::uint16_t textureId(graphics::TextureCache& cache, std::uint32_t number);

    // The level's record, or level 0's when the level is not below L (a
    // record of unloaded coders when there are no levels).
    TinsLevelRecord& levelRecord(std::uint32_t level);
    // Bytes 9 and 8 of the level's entry (the highest level's second value
    // is 29); both 0 for a level without an entry.
    void levelEntry(std::uint32_t level, std::uint8_t& first, std::uint8_t& second) const;
    void* ownerData() const { return ownerData_; }

    // Packs the first n points of the point buffer from {x, y, z} to {x, y}.
    void dropHeights(std::uint32_t n);
    // Marks a change of view when the value differs from the stored one.
    void setViewParameter(std::int32_t value, bool second);
    bool viewChanged() const { return viewChanged_; }
    void clearViewChanged() { viewChanged_ = false; }

    // What the header gave.
    std::uint32_t version() const { return version_; }
    std::uint8_t levelCount() const { return levelCount_; }
    bool hasHeights() const { return heights_; }
    bool hasExtraField() const { return extraField_; }
    bool hasDictionary() const { return dictionary_; }
    std::uint64_t rootA() const { return rootA_; }
    std::uint64_t rootB() const { return rootB_; }
    std::uint8_t encoding() const { return header_.encoding; }
    // min x, min y, min z, max x, max y, max z.
    std::array<std::int32_t, 6> contentBox() const {
        return {box_[0], box_[1], box_[2], box_[3], box_[4], box_[5]};
    }
    const std::array<std::int32_t, 32>& descriptor(std::uint32_t level) const { return descriptors_[level]; }
    bool isPresent(std::uint32_t level, int word) const;
    std::int32_t pointCapacity() const { return pointCapacity_; }
    std::int32_t* points() { return points_.get(); }
    std::uint64_t flagsWord() const { return flags_; }
    std::uint32_t textureDirectoryPosition() const { return textureDirectoryPosition_; }
    std::uint32_t codeTablePosition() const { return codeTablePosition_; }
    std::uint64_t modelRecordPosition() const { return modelPosition_; }
    std::uint8_t modelPrecision() const { return modelPrecision_; }
    const TinsHeaderBlock& header() const { return header_; }
    const std::vector<Texture>& textures() const { return textures_; }
    // Tables 1 to 6 of the code-table area; null unless the owner asked.
    PrefixCodeTable* table(std::uint32_t i) const {
        return i >= 1 && i <= 6 ? tables_[i - 1].get() : nullptr;
    }
    PrefixCodeTable* tableZero() const { return table0_; }
    const std::vector<FieldCoder*>& coders() const { return coders_; }
    os::InputStream* mainStream() const { return main_.get(); }
    os::InputStream* secondStream() const { return second_.get(); }

    // The tree walk.  A frame of drawing is beginWalk with a new frame, the
    // renderer's enterChild and leave pairs, then pruneUntouched: nodes
    // entered in the frame stay cached in their parents, the others go back
    // to their pools.  Two paths let two kinds of drawing share the block.
    void beginWalk(bool usePath2, bool newFrame);
    // Enters the root (on an empty path) or child i of the node on top of the
    // path: decoded the first time, cached after that (created tells).  The
    // child's box and position go on the stacks and, for inner nodes, the
    // node on the path.  Damage throws os::IOException ("IO Exception", -1).
    TinsNode* enterChild(std::uint32_t index, std::uint32_t level, std::uint32_t boxShift,
                         bool skipReferences, bool secondTree, bool& created);
    void leave(bool popPath);
    void pruneUntouched();
    // Releases every child of the node on top of the path.
    void dropChildren();
    // Returns one node to its pool (not its children).
    void releaseNode(TinsNode* node);
    void touchChild(TinsNode* node, std::uint32_t index);
    const TinsBox& currentChildBox() const;
    const TinsBox& parentChildBox() const;
    // Decodes the stored node at the position (its children's boxes inside
    // the parent box).  Kinds outside 1-4, 6, 8, 9 and 160-164 are damage.
    TinsNode* readNode(std::uint32_t position, const TinsBox& parentBox, std::uint32_t level,
                       std::uint32_t boxShift, bool skipReferences, bool secondTree);

    std::uint8_t frame() const { return frame_; }
    const os::Vector<TinsNode*>& path() const { return *path_; }
    std::uint8_t currentChildIndex() const { return currentChild_; }
    std::uint8_t rootChildIndex() const { return rootChild_; }
    TinsNode* cachedRoot(bool secondTree) const { return secondTree ? rootNodeB_ : rootNodeA_; }
    TinsNodePools& pools() { return pools_; }

    // The address directory.  Levels: 0 country, 1 region, 2 parish, 3 city,
    // 4 district (record number - 1), 5 street (its parent comes back + 1),
    // 6 extra names, 8 sub-area.  A level without a table passes the
    // number on; a number outside the table gives {-1, -1}.
    struct AddressRecord {
        std::int32_t parent;
        // -1: no text.
        std::int32_t reference;
    };
    // The owning map's texts and the width of its text references
    // (presence bit included).
    void setTextSource(MapNameSource* source, std::uint32_t width);
    MapNameSource* textSource() const { return textSource_; }
    std::uint32_t textWidth() const { return textWidth_; }
    AddressRecord addressRecord(std::uint32_t level, std::int32_t number);
    // The record's text (empty without one) into out; returns the parent.
    std::int32_t addressText(std::uint32_t level, std::int32_t number, os::String& out,
                             std::uint16_t* language);
    // District, city, parish, region and country of a district record,
    // joined by ", " without repeats; true when the district has a text.
    bool addressLine(std::int32_t district, os::String& out);
    // The texts listed for the record of the level (3, 4, 5 and 6 have a
    // list each), one entry per listed value, appended to entries.
    void collectTextRecords(std::uint32_t level, std::int32_t number,
                            std::vector<os::LocalizedNames>& entries);
    // Where the four text lists lie; the TINS header gives no positions (0:
    // no list), so only an owner that knows of lists sets them.
    void setTextListPositions(const std::array<std::uint32_t, 4>& positions);
    // Whether the renderer collects the texts of the level: a list of its
    // own (levels 3 to 5; the extra names' list 0 does not count) that lies
    // somewhere.
    bool hasTextList(std::uint32_t level) const;

    // The model record section into records (nothing without one).
    // Records already in the list are reused, emptied first.  Damage throws
    // os::IOException ("IO Exception", -1); the records read before stay.
    void readModelRecords(std::vector<ModelRecord>& records);

    // The block's memory holder: lock it and raise its use count (a
    // CacheWork) for the whole time a walk uses nodes.
    os::CacheBase& memoryHolder() const { return *os::MemoryPressure::holderOf(memoryHandle_); }
    // Frees what the block holds for drawing, aiming at bytes; returns the
    // bytes freed.
    std::uint32_t releaseMemory(std::uint32_t bytes);

private:
    void registerHolder(std::int32_t classBits);
    void prune(TinsNode* node, bool keepCurrent);
    TinsNode* makeNode(std::uint8_t kind, std::uint16_t style);
    void loadTextLists();
    void readDirectory();

    std::vector<std::unique_ptr<TinsLevelRecord>> levels_;
    TinsLevelRecord noLevel_;
    std::unique_ptr<std::int32_t[]> points_;
    std::int32_t pointCapacity_ = 0;
    std::uint8_t levelCount_ = 0;
    bool dictionary_ = false;
    bool heights_ = true;
    bool extraField_ = true;
    std::unique_ptr<os::InputStream> main_;
    std::unique_ptr<os::InputStream> second_;
    std::unique_ptr<os::StreamSource> source_;
    std::array<std::unique_ptr<PrefixCodeTable>, 6> tables_;
    os::String name_;
    std::uint64_t base_ = 0;
    bool version5_ = false;
    bool version8_ = false;
    std::vector<Texture> textures_;
    std::uint64_t rootA_ = 0;
    std::uint64_t rootB_ = 0;
    std::array<std::array<std::int32_t, 32>, kMaxLevels> descriptors_{};
    std::uint32_t textureDirectoryPosition_ = 0;
    std::uint32_t codeTablePosition_ = 0;
    std::uint64_t flags_ = 0;
    TinsBox box_;
    TinsHeaderBlock header_;
    std::vector<FieldCoder*> coders_;
    std::uint32_t version_ = 0;
    PrefixCodeTable* table0_ = nullptr;
    void* ownerData_ = nullptr;
    std::uint64_t modelPosition_ = 0;
    std::uint8_t modelPrecision_ = 0;
    std::array<std::int32_t, 2> viewParameters_{};
    bool viewChanged_ = false;
    os::MemoryPressure::Handle memoryHandle_ = nullptr;

    os::Vector<TinsNode*> path1_;
    os::Vector<TinsNode*> path2_;
    os::Vector<TinsNode*>* path_ = &path1_;
    std::uint8_t frame_ = 0;
    std::uint8_t lastPruned_ = 0;
    TinsNodePools pools_;
    TinsNode* rootNodeA_ = nullptr;
    TinsNode* rootNodeB_ = nullptr;
    os::Vector<const TinsBox*> boxStack_;
    os::Vector<std::uint32_t> positionStack_;
    std::uint8_t currentChild_ = 0;
    std::uint8_t rootChild_ = 255;

    struct ListRange {
        std::uint32_t first;
        std::uint32_t count;
    };
    std::array<std::unordered_map<std::int32_t, ListRange>, 4> textLists_;
    std::vector<std::int32_t> listValues_;
    std::array<std::uint32_t, 4> listPositions_{};
    MapNameSource* textSource_ = nullptr;
    std::uint32_t textWidth_ = 0;
};

}  // namespace map
