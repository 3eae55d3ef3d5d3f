// What atlas creation needs of the search subsystem to put a text search
// index into the atlas index.  The search area sits above the map area, so
// it installs its builders here at start-up; until it does, an atlas index
// has no text search index (header words 88 and 92 stay 0, which the
// readers take as "no name search data").
#pragma once

#include <cstdint>
#include <memory>

namespace os {
class DataWriter;
class InputStream;
class OutputStream;
class Path;
class ProgressBase;
class StreamSource;
}  // namespace os

namespace map {

class Map;
class SubtypeRegistry;

// Gathers extra name data while the second text index is written, then
// writes it into the atlas index.
class ExtraNameDataCollector {
public:
    virtual ~ExtraNameDataCollector() = default;
    // Returns the position of the data in the atlas index.
    virtual std::uint32_t write(os::OutputStream& index) = 0;

protected:
    ExtraNameDataCollector() = default;
};

class TextSearchIndexBuilder {
public:
    static constexpr std::int32_t kIndexFormat = 5;

    virtual ~TextSearchIndexBuilder() = default;
    // Appends a map's names (length bytes of nameData) to the builder's
    // scratch file; may set the error code.
    virtual void addMap(os::InputStream& nameData, std::uint32_t length, std::uint16_t mapNumber,
                        os::DataWriter& scratch) = 0;
    // Writes the index from what the scratch file holds and returns its
    // position in out.  Reads the process-wide tuning value and leaves the
    // value it computed in tuningValue().
    virtual std::uint32_t write(std::int32_t format, os::OutputStream& out, os::ProgressBase* progress,
                                os::StreamSource& scratch, const os::Path& atlasFolder) = 0;
    virtual void setExtraCollector(ExtraNameDataCollector* collector) = 0;
    // 0: no error.
    virtual std::int32_t error() const = 0;
    // What the last write computed; 0 when it computed nothing.
    virtual std::int32_t tuningValue() const = 0;

protected:
    TextSearchIndexBuilder() = default;
};

// Installed by the search subsystem.
class TextSearchIndexFactory {
public:
    virtual ~TextSearchIndexFactory() = default;
    virtual std::unique_ptr<TextSearchIndexBuilder> createBuilder(std::uint32_t contentEntries,
                                                                  const SubtypeRegistry& subtypes) = 0;
    virtual std::unique_ptr<ExtraNameDataCollector> createCollector(const os::Path& atlasFolder) = 0;
    // The map's name data and its length; null when the map has none.
    virtual std::unique_ptr<os::InputStream> nameData(Map& map, std::uint32_t& length) = 0;

    // The one factory of the process; null until the search subsystem
    // installs it.  Not owned.
    static TextSearchIndexFactory* installed();
    static void install(TextSearchIndexFactory* factory);

    // The tuning value that the builders' writes read.
    static std::int32_t tuningValue();
    static void setTuningValue(std::int32_t value);

protected:
    TextSearchIndexFactory() = default;
};

}  // namespace map
