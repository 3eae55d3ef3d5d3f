// What every vector map class shares: the 208-byte header and its 288-byte
// extension, the prefix-code decoding tables read on demand by load flags,
// the texts of the map in its languages with their cache, the titles and
// languages, the map information reader, the additional-sections record with
// its "YRAI" header and the type records.  The classes built on it read the
// objects, indexes and road graphs themselves.
//
// Every offset and count of the header is checked against the file before it
// is used: a header that points outside the file throws MapFormatException.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/collections/StringMap.h"
#include "base/memory/MemoryPressure.h"
#include "base/memory/RefObject.h"
#include "base/system/Functor.h"
#include "base/text/LocalizedNames.h"
#include "map/MapExceptions.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileHeaders.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/decoding/MapStringCache.h"
#include "map/formats/decoding/MapStrings.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/formats/indexes/MapContentReader.h"
#include "map/formats/indexes/ObjectKindIndex.h"

namespace os {
class BitReader;
class InputStream;
}  // namespace os

namespace map {

class AddressDirectory;
struct StreetDataHeader;
class VectorMapBase;

// The map's own record filter as the filter provider of a request.
class MapRecordFilter : public SearchRecordFilter {
public:
    explicit MapRecordFilter(VectorMapBase& map) : map_(map) {}
    const os::BitSet* filter(SearchRequest& request) override;
    const os::BitSet* refreshFilter(SearchRequest& request) override;

private:
    VectorMapBase& map_;
};

// The "YRAI" header of a map's additional information.
struct AdditionalInfoHeader {
    static constexpr std::uint32_t kMagic = 0x49415259;  // "YRAI" as a little-endian word

    std::uint32_t magic = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    // Stored only when a >= 5.
    std::uint8_t c = 0;
    std::uint8_t n = 0;
    // Already turned into positions: header position - stored value.
    std::array<std::uint32_t, 5> offsets{};
    std::array<std::uint8_t, 10> widths{};
};

class VectorMapBase : public Map, public os::Functor {
public:
    // Load flags.
    static constexpr std::uint32_t kLoadTable5 = 0x04;
    static constexpr std::uint32_t kLoadDirectoryTables = 0x08;
    static constexpr std::uint32_t kLoadTable30 = 0x20;

    static constexpr std::uint16_t kEnglish = 1033;
    static constexpr std::size_t kHeaderBytes = MapFileHeader::kSize;
    static constexpr std::size_t kExtendedHeaderBytes = 496;
    static constexpr std::uint32_t kMaxObjectCodes = 8;

    VectorMapBase(MapFileLocation& location, std::uint8_t keepKindIndexOpen);
    ~VectorMapBase() override;

    // The additional-index callback; the classes that contribute to an
    // additional index answer it.
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    bool open(std::uint32_t loadFlags) override;
    bool load(std::uint32_t loadFlags) override;
    void setLanguage(std::uint16_t languageId) override;
    void getTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                   os::LocalizedNames& extra) override;
    void getLanguages(std::vector<std::uint16_t>& out) override;
    void getDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override;
    std::uint32_t getStamp() override;
    MapInfoReader* createInfoReader() override;
    bool hasObjectType(std::uint32_t type) override;
    std::uint32_t getHeaderWord268() override;
    bool hasAdditionalIndexData() override;
    bool hasRoutingGraph() override;
    bool elementHeaderFlag(std::int32_t localId) override;
    bool hasModelContent() override;
    bool isModelLayerHidden() override;
    bool skipsAtlasLayerPass() override;
    void setCacheCapacity(std::int32_t capacity) override;
    // Address objects (kinds 0 to 5 and sub-areas) are answered by the
    // address directory, also when the map has none: their details are then
    // loaded empty (streets with the placeholder name) and they have no
    // owner.  Everything else as before.
    void loadObjectDetails(MapObject& object) override;
    MapObject* getObjectOwner(const MapObject& object) override;
    // The buildings, crossings and house numbers of a street, from its entry
    // in the map's additional information (VectorMapStreets.cpp): query 1
    // lists the crossings, any other the buildings and house numbers.
    void searchHouses(const MapObject& object, SubObjectFilter& filter, std::int32_t query,
                      FoundObjectIterator*& listA, FoundObjectIterator*& listB, StreamHolder* holder) override;
    // The whole matches, then the partial ones, tagged with the object's
    // language; null when there is neither.
    FoundObjectIterator* findAddressObjects(const MapObject& object, const os::SearchPattern& pattern,
                                          CharacterIndex* hints, std::int32_t query) override;
    // Answered from the street's entry without a search.
    bool hasObjectSubData(const MapObject& object, std::int32_t query) override;
    // The further names of a decoded record (at most kMaxObjectCodes),
    // appended to out; nothing when the record has none.
    void readObjectCodes(const ObjectInfo& item, std::vector<os::LocalizedNames>& out) override;

    // The additional sections: the additional index (null without an
    // address directory with countries or without the additional
    // information section), the object-kind index and the name prefix index.
    AdditionalIndex* getAdditionalIndex() override;
    bool hasSearchIndex() override;
    os::StreamSource* locateKindIndex(std::int32_t& offset, std::int32_t& kind) override;
    os::StreamSource* locateNamePrefixIndex(std::int32_t& offset) override;

    // The record filter of a search: the records whose kind the request's
    // type selection admits and whose names match every word of its text,
    // computed once and kept until setRecordFilterValid(false).
    bool isRecordFilterValid() override;
    void setRecordFilterValid(bool valid) override;
    os::BitSet* getRecordFilter() override;
    // The request's own filter provider decides when it has one.
    const os::BitSet* getSearchFilter(SearchRequest& request);
    // Null when every record passes.
    const os::BitSet* recordFilter(SearchRequest& request);
    MapRecordFilter& searchFilterProvider() { return searchFilterProvider_; }

    // --- behind the Map operations ---
    // The text of string reference ref in languageId.  True and out
    // unchanged for ref -1 or language 0xFFFF.
    virtual bool readString(std::int32_t ref, os::String& out, std::uint16_t languageId);
    // Reads count 10-byte type records at offset of the map stream; returns
    // the bytes read.  Records outside the file throw MapFormatException.
    virtual std::int32_t readTypeRecords(std::uint32_t offset, std::uint32_t count);
    // Decodes the object record at byte offset into info; the reference
    // point and cosine are for the classes that need them.
    virtual bool decodeObjects(std::uint32_t offset, ObjectInfo& info, const os::Point& reference,
                               std::int32_t referenceCosine, std::uint32_t flags) = 0;
    // Query 0 asks for buildings, 1 for crossings, others for house number
    // ranges.  holder: a street-data stream of its own, else the map's.
    virtual bool hasObjectSubData(const MapObject& object, std::int32_t query, StreamHolder* holder);
    // The crossings of a street, whole matches into listA, partial ones into
    // listB (each made on first use).
    virtual void searchHousesByNumber(const MapObject& object, SubObjectFilter& filter,
                                      FoundObjectIterator*& listA, FoundObjectIterator*& listB,
                                      StreamHolder* holder);
    // Its buildings and interpolated house numbers.
    virtual void searchHousesByPlace(const MapObject& object, SubObjectFilter& filter,
                                     FoundObjectIterator*& listA, FoundObjectIterator*& listB,
                                     StreamHolder* holder);
    // readObjectCodes when the item still carries its own name.
    virtual bool readObjectCodesChecked(const ObjectInfo& item, std::vector<os::LocalizedNames>& names);
    // Reads count points of width bits of a house number range group into
    // out and leaves the reader right after them.  Their coding belongs to
    // the class: this one passes over them and gives none, so its range
    // groups give no house numbers.
    virtual void readRoutingBlock(std::uint32_t count, std::uint32_t width, os::BitReader& reader,
                                  std::vector<os::Point>& out);

    // --- for the classes and the index readers ---
    // The first non-empty text of ref in the map's language, 1033 and the
    // main language; usedLanguage (when given) gets the language found.
    void nameText(std::int32_t ref, os::String& out, std::uint16_t* usedLanguage);
    // The text of ref in the main language and in every language of the
    // language table that has one.  False when the main text cannot be read.
    virtual bool localizedNames(std::int32_t ref, os::LocalizedNames& out);
    // Reads past the texts localizedNames reads, as this class reads them
    // (not an override's readString): its answer and its exceptions,
    // keeping no text.
    bool namesReadable(std::int32_t ref);
    // One name reference; -1 when absent.
    std::int32_t readNameRef(os::BitReader& reader);
    // The same; with withMore, the bit position of further references is
    // stored in more (0 without any) and they are passed over.
    std::int32_t readNameRefs(os::BitReader& reader, bool withMore, std::uint64_t* more);
    // Passes over one name reference with its further indexes (flag bit 31).
    bool skipNameRef(os::BitReader& reader);
    // The contacts that follow a contact block's length in bits: at most five
    // name references (phone, description, fax, web page, e-mail) while
    // fewer than length bits are read; empty texts are left out.  Owned by
    // the caller.
    os::StringMap* readContactTexts(os::BitReader& reader, std::uint32_t length);
    // The further names of an item whose references start at the absolute
    // bit position of the map stream (0: none), at most kMaxObjectCodes.
    void readObjectCodesAt(std::uint64_t bitPosition, std::vector<os::LocalizedNames>& out);
    // The 32-byte record at the additional-sections base; null when the map
    // has none.
    const std::uint8_t* getAdditionalSections(std::uint32_t* base);
    // Addresses name their country when the header's kind value or its code
    // value is 0.
    bool showsCountryInAddresses() const;
    // Null when the map has none or its magic is wrong.
    const AdditionalInfoHeader* getAdditionalInfoHeader();
    bool selectStringLanguage();

    // --- kept header values ---
    const MapFileHeader& header() const { return header_; }
    // A word of the header that only this layout reads.
    std::uint32_t headerWord(std::size_t offset) const { return header_.word(offset); }
    // Null until loaded; ids 1, 3, 5, 12 to 16 and 30.
    const PrefixCodeTable* table(std::uint32_t id) const;
    std::uint32_t loadedTables() const { return loadedMask_; }
    std::uint32_t requestedLoadFlags() const { return requestedFlags_; }
    std::uint32_t tablePosition() const { return static_cast<std::uint32_t>(tablePosition_); }
    std::uint8_t tableEncoding() const { return tableEncoding_; }
    bool namesFlag() const { return namesFlag_ != 0; }
    bool shortTableList() const { return shortTableList_ != 0; }
    bool directoryPresent() const { return directoryPresent_ != 0; }
    const std::array<std::uint8_t, 64>& addressDirectory() const { return addressDirectory_; }
    // Null unless the map opened with a directory.
    AddressDirectory* directory() const { return directoryPresent_ ? directory_.get() : nullptr; }
    const std::array<std::uint8_t, 176>& extensionBlock() const { return extensionBlock_; }
    std::uint32_t objectIdBase() const { return objectIdBase_; }
    std::uint32_t typeRecordCount() const { return typeRecordCount_; }
    const std::vector<std::uint8_t>& typeRecords() const { return typeRecords_; }
    std::int32_t middleCosine() const { return middleCosine_; }
    // The index readers and the record filter that the object searches of
    // the classes keep with the map; the filter is stale until they fill it.
    ObjectKindIndex& kindIndex() { return kindIndex_; }
    MapContentReader& namePrefixIndex() { return namePrefixIndex_; }
    os::BitSet& recordFilter() { return recordFilter_; }
    bool recordFilterStale() const { return recordFilterStale_ != 0; }
    void setRecordFilterStale(bool stale) { recordFilterStale_ = stale ? 1 : 0; }
    std::uint8_t keepKindIndexOpen() const { return keepKindIndexOpen_; }
    void setKeepKindIndexOpen(std::uint8_t keep) { keepKindIndexOpen_ = keep; }
    // The header word at 104 and its neighbour: both -1 before open.
    std::int32_t table30Word() const { return table30Word_; }
    std::int32_t table30Second() const { return table30Second_; }
    bool flagBit17() const { return flag17_ != 0; }
    bool flagBit18() const { return flag18_ != 0; }
    bool flagBit20() const { return flag20_ != 0; }
    bool referenceFlagBit() const { return (headerWord(68) >> 31) != 0; }
    std::uint16_t mainLanguage() const { return header_.language(); }
    MapStrings& strings() { return *strings_; }
    MapStringCache& stringCache() { return *stringCache_; }
    os::InputStream* stringStream() const { return stringStream_.get(); }
    os::InputStream* indexStream() const { return indexStream_.get(); }
    os::MemoryPressure::Handle memoryHolder() const { return holder_; }

protected:
    os::InputStream* mapStream() const { return stream(); }
    // The street-data section header: from holder's stream when one is
    // given (with the extra width in the traffic layout), else the map's own
    // additional information header with base 0.  False when there is none.
    bool readStreetHeader(StreamHolder* holder, bool trafficLayout, StreetDataHeader& out);
    // For the classes that keep only part of what readTypeRecords read.
    std::vector<std::uint8_t>& typeRecordBytes() { return typeRecords_; }

    // --- for the classes whose content is not in the vector layout ---
    // What such a class found in its own content and hands to the base in
    // place of the header extension.
    struct AdoptedContent {
        std::uint8_t tableEncoding = 0;
        // 0: no address directory.
        std::uint32_t directoryPosition = 0;
        std::array<std::uint8_t, 64> addressDirectory{};
        std::uint32_t additionalBase = 0;
        std::array<std::uint8_t, 32> additionalSections{};
        // 10 bytes a record.
        std::vector<std::uint8_t> typeRecords;
        os::Rect bounds;
        // Header flag bits 24 and 25 as the map's own reading keeps them.
        bool flag24 = false;
        bool graphFlag = false;
    };
    // Takes the header and the content's values: the stamp, the
    // names flag and the model-layer flag come from the header; the routing
    // graph flag is set, the object id base is 0, the extension block empty
    // and the loaded-parts word 0.  The streams are opened anew over the
    // map's source; false when it gives none.
    bool adoptContent(const MapFileHeader& header, const AdoptedContent& content);
    void setRequestedLoadFlags(std::uint32_t flags) { requestedFlags_ = flags; }
    // The storage of table 1 or 3, lent to a reader that fills it.
    PrefixCodeTable& tableStorage(std::uint32_t id);
    void markTableLoaded(std::uint32_t id) { loadedMask_ |= 1u << id; }
    // Opens the string section the header names and selects the language;
    // such content has no second name table.
    bool openStringSection() { return openStrings(false); }
    // The address directory over the map's stream, once the strings are open.
    void buildAddressDirectory();
    // Closes the base's own streams (before the source they read goes).
    void closeStreams();

private:
    class Holder;

    // withSecondTable: the names may use decoding table 3 beside table 1.
    bool openStrings(bool withSecondTable);
    // readString into an empty text, keeping none: whether it succeeds and
    // whether the text is empty.
    bool stringReadable(std::int32_t ref, std::uint16_t language, bool& empty);
    std::uint32_t tablesToLoad(std::uint32_t loadFlags) const;
    bool loadTables(std::uint32_t wanted);
    std::uint32_t releaseStrings(std::uint32_t bytes);
    void readExactly(std::uint64_t offset, void* buffer, std::uint32_t count, const char16_t* what);
    std::uint64_t fileSize();
    bool typeFilter(ObjectSelection* selection, os::BitSet& result);
    bool nameFilter(SearchRequest& request, os::BitSet& result);
    // result AND bits, or bits itself while result is still empty.
    static void combine(os::BitSet& result, os::BitSet& bits);

    std::unique_ptr<os::InputStream> stringStream_;
    std::unique_ptr<os::InputStream> indexStream_;
    MapFileHeader header_;
    std::array<std::uint8_t, 64> addressDirectory_{};
    std::uint8_t flag20_ = 0;
    std::uint64_t tablePosition_ = 0;
    std::uint64_t additionalBase_ = 0;
    std::int32_t table30Word_ = -1;
    std::int32_t table30Second_ = -1;
    std::array<std::uint8_t, 32> additionalSections_{};
    // Ids 1, 3, 5, 30, 12, 13, 14, 15, 16.  The string section borrows
    // tables 1 and 3 before they are read, so every table lives from the
    // start; the loaded mask says which hold data.
    std::array<PrefixCodeTable, 9> tables_;
    std::uint8_t tableEncoding_ = 0;
    std::uint8_t namesFlag_ = 0;
    std::uint8_t shortTableList_ = 0;
    std::uint32_t stamp_ = 0;
    std::uint8_t flag21_ = 0;
    std::uint8_t flag25_ = 0;
    std::uint8_t flag22_ = 0;
    std::uint8_t flag26_ = 0;
    std::uint8_t flag27_ = 0;
    std::uint32_t objectIdBase_ = 0;
    std::uint32_t typeRecordCount_ = 0;
    std::vector<std::uint8_t> typeRecords_;
    std::array<std::uint8_t, 176> extensionBlock_{};
    std::int32_t middleCosine_ = 0;
    std::uint8_t flag17_ = 0;
    std::uint8_t flag18_ = 0;
    os::RefPtr<MapStrings> strings_;
    std::unique_ptr<MapStringCache> stringCache_;
    os::MemoryPressure::Handle holder_ = nullptr;
    std::uint32_t requestedFlags_ = 0;
    std::uint32_t loadedMask_ = 0;
    std::uint8_t directoryPresent_ = 0;
    // The ids of the language table, read at open; empty without one.
    std::vector<std::uint16_t> tableLanguages_;
    ObjectKindIndex kindIndex_;
    MapContentReader namePrefixIndex_;
    os::BitSet recordFilter_;
    // The bits of one filter step, kept for the next keystroke.
    os::BitSet filterStep_;
    MapRecordFilter searchFilterProvider_{*this};
    AdditionalInfoHeader infoHeader_;
    bool infoHeaderLoaded_ = false;
    std::uint8_t recordFilterStale_ = 1;
    std::uint8_t keepKindIndexOpen_;
    // Reads through the map stream, so it goes before the stream does.
    std::unique_ptr<AddressDirectory> directory_;
};

}  // namespace map
