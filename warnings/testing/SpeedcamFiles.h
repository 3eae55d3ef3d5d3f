// Speed-camera files for the warnings tests, written by the speed-camera
// database tool's writer (tools/speedcamdb), which shares no code with the
// reader under test.  The cameras are the writer's plain descriptions; the
// helpers here make the common ones short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/speedcamdb/SpeedcamWriter.h"

namespace warnings::testing {

namespace db = warnings::speedcamdb;

// A camera at (x, y) with one controller of the type code, on the links
// given as (link id, metres from where a path enters it), with the limit
// field when a limit is given.
db::Camera speedcamAt(std::int32_t x, std::int32_t y, std::uint32_t typeCode,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& links = {},
                      std::optional<std::uint32_t> speedLimit = std::nullopt);

// The database file's bytes, and the same written to a host path (under a
// temporary name, then renamed).  layout, when given, gets where the
// records, the index and the header went; leafIds is how many records share
// a leaf entry of the index.
std::vector<std::uint8_t> speedcamDatabaseBytes(const std::vector<db::Camera>& cameras,
                                                const db::DatabaseHeader& header = {},
                                                db::DatabaseLayout* layout = nullptr,
                                                std::size_t leafIds = db::kLeafIds);
void writeSpeedcamDatabase(const std::string& hostPath, const std::vector<db::Camera>& cameras,
                           const db::DatabaseHeader& header = {}, db::DatabaseLayout* layout = nullptr,
                           std::size_t leafIds = db::kLeafIds);

// An "index.ind" of the version listing the files, as bytes and written to
// a host path.
std::vector<std::uint8_t> speedcamIndexBytes(std::uint32_t version,
                                             const std::vector<db::IndexedFile>& files);
void writeSpeedcamIndex(const std::string& hostPath, std::uint32_t version,
                        const std::vector<db::IndexedFile>& files);

// A file-index entry for the file name on the server path "/<name>", of the
// map (code and two numbers), made at `created`.
db::IndexedFile indexedSpeedcamFile(const std::string& name, std::uint32_t created,
                                    const std::string& mapCode = "", std::uint32_t mapNumber1 = 0,
                                    std::uint32_t mapNumber2 = 0);

}  // namespace warnings::testing
