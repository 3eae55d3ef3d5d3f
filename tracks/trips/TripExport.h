// Saving a recorded trip as a track file of another program: the trip's
// positions, read back from its position stream, go through a track log
// writer (GPX 1.0 or a MapSource document).  The trip screen's Save offers
// the formats of makeTripExportFormats and runs the chosen entry's writer.
#pragma once

#include <memory>

#include "base/files/FileFormat.h"
#include "base/text/String.h"
#include "base/text/Translate.h"

namespace tracks {

class TripRecord;

// Writes one trip into a file of its format.
class TripExportWriter {
public:
    TripExportWriter() = default;
    virtual ~TripExportWriter() = default;
    TripExportWriter(const TripExportWriter&) = delete;
    TripExportWriter& operator=(const TripExportWriter&) = delete;

    // Every record of the trip's stream, from the first, as one track of
    // the file at path.  False, with no message, when the stream is missing
    // or damaged or the file cannot be written; the file may then be left
    // incomplete.  A stream without a record leaves no file.
    virtual bool write(const os::String& path, const TripRecord& trip) = 0;
};

class GpxTripWriter final : public TripExportWriter {
public:
    bool write(const os::String& path, const TripRecord& trip) override;
};

class MpsTripWriter final : public TripExportWriter {
public:
    bool write(const os::String& path, const TripRecord& trip) override;
};

using TripWriterMaker = std::unique_ptr<TripExportWriter> (*)();

// An entry of the trip export list: a file type without a detector and the
// maker of its writer.
class TripExportFormat final : public os::FileType {
public:
    TripExportFormat(const os::TrText& displayName, const os::String& mask, const os::String& extension,
                     TripWriterMaker maker);
    // Null when memory runs out.
    std::unique_ptr<TripExportWriter> createWriter() const;

private:
    TripWriterMaker maker_;
};

// "GPX Document" (*.gpx) then "MapSource Document" (*.mps), built anew for
// every export.
std::unique_ptr<os::FormatList> makeTripExportFormats();

}  // namespace tracks
