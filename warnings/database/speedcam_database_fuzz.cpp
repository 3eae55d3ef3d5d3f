// A speed-camera database file made of any bytes: it is opened, its index
// searched over a few rectangles and every id found loaded as a record.
// Bad input must end in the program's exceptions or in a closed database,
// never in a crash, an endless walk or a runaway allocation; what loads
// must keep to the ranges the rest of the warnings rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/testing/FreshSettings.h"
#include "base/streams/BlockCache.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "warnings/database/SpeedcamDatabase.h"

namespace {

// Ids loaded per search at most: a damaged index may name the same record
// a great many times, and each costs a parse.
constexpr int kLoadsPerSearch = 2000;

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

const std::filesystem::path& databaseFile() {
    static const std::filesystem::path file = [] {
        static const os::testing::FuzzScratch scratch("speedcam_database_fuzz");
        ::setenv("ORVALIS_ROOT", scratch.root().c_str(), 1);
        app::testing::openSettingsWithoutStore();
        return scratch.root() / "fuzz.ysc";
    }();
    return file;
}

void checkRecord(const warnings::WarnRecord& record) {
    fuzzCheck(!record.controllers.empty());
    std::int32_t previousFirst = -1;
    for (const warnings::WarnController& c : record.controllers) {
        fuzzCheck(!c.types.empty());
        fuzzCheck(c.types.front() >= previousFirst);
        previousFirst = c.types.front();
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            fuzzCheck(c.types[i] >= 0 && c.types[i] <= 41);
            fuzzCheck(i == 0 || c.types[i - 1] <= c.types[i]);
        }
        fuzzCheck(c.directionMode >= 0 && c.directionMode <= 3);
        fuzzCheck(c.timeRule.weekdays >= 1 && c.timeRule.weekdays <= 127);
    }
}

void searchAndLoad(warnings::SpeedcamDatabase& db, const os::Rect& rect) {
    int visited = 0;
    const std::int32_t found = db.search(rect, [&](std::uint32_t id) {
        ++visited;
        warnings::WarnRecord record;
        if (db.recordStore()->load(id, record)) checkRecord(record);
        return visited < kLoadsPerSearch;
    });
    fuzzCheck(found == visited);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& file = databaseFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        warnings::SpeedcamDatabase db(os::String(u"\\fuzz.ysc"));
        if (db.isOpen()) {
            fuzzCheck(db.recordStore() != nullptr);
            searchAndLoad(db, os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
            searchAndLoad(db, os::Rect(0, 0, 0, 0));
            searchAndLoad(db, os::Rect(-1000, -1000, 5000, 5000));
            const os::Rect& bounds = db.bounds();
            if (bounds.x0 <= bounds.x1 && bounds.y0 <= bounds.y1) searchAndLoad(db, bounds);
            for (std::uint32_t offset : {0u, 1u, 0x80u, 0xFFFFFFFFu}) {
                warnings::WarnRecord record;
                if (db.recordStore()->load(offset, record)) checkRecord(record);
            }
        } else {
            fuzzCheck(db.recordStore() == nullptr);
            fuzzCheck(db.search(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
                                [](std::uint32_t) { return true; }) == 0);
        }
    } catch (const os::Exception&) {
    }
    // The next input is written under the same name, perhaps within the
    // file system's time resolution: no block of this one may serve it.
    os::Cache::instance().purge();
    return 0;
}
