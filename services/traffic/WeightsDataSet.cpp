/*
 * Keeps one value file per map number in a folder, held in a vector where a null slot means the
 * map has none. An index file beside them records which slots are filled: load rebuilds the vector
 * from it and save writes it. The values go out separately through commitAll, so a map added since
 * the last save needs both calls to be found again by load.
 */
#include "services/traffic/WeightsDataSet.h"

#include <cstring>

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CachedFileStreams.h"
#include "base/streams/DataWriter.h"
#include "base/system/Exception.h"
#include "services/traffic/JamValueFile.h"
#include "services/traffic/StoreFile.h"

namespace services::traffic {

namespace {

[[noreturn]] void throwBadWeightsFile() { throw os::IOException(u"IO Exception"); }

// A read may return fewer bytes than asked, so this loops until n are in; zero bytes before that
// counts as a truncated file and throws.
void readWeightsBytes(os::InputStream& in, void* to, std::uint32_t n) {
    auto* at = static_cast<std::uint8_t*>(to);
    while (n > 0) {
        const std::uint32_t got = in.read(at, n);
        if (got == 0) throwBadWeightsFile();
        at += got;
        n -= got;
    }
}

}  // namespace

os::Path WeightsDataSet::mapBase(const os::Path& folder, std::uint32_t map) {
    return folder.join(os::String::format(u"map_%u", map));
}

WeightsDataSet::WeightsDataSet(const os::Path& folder, bool load, bool deleteFiles) : folder_(folder) {
    // A failed load, a missing index included, also clears the folder, so leftover map files can't
    // mix with the new set. The parameter hides the method, hence this->load().
    if (deleteFiles || (load && !this->load())) this->deleteFiles();
}

WeightsDataSet::WeightsDataSet(const os::Path& folder, const WeightsDataSet& source) : folder_(folder) {
    stores_.resize(source.stores_.size());
    for (std::size_t i = 0; i < source.stores_.size(); ++i) {
        // Gaps stay null, so each clone keeps its map number as its index.
        if (source.stores_[i] == nullptr) continue;
        stores_[i] = source.stores_[i]->cloneTo(mapBase(folder_, static_cast<std::uint32_t>(i)));
    }
}

WeightsDataSet::~WeightsDataSet() = default;

void WeightsDataSet::deleteFiles() {
    stores_.clear();
    os::File::remove(filePath(), false);
    removeFilesMatching(folder_, u"map*");
}

JamValueFile* WeightsDataSet::store(std::uint32_t map) const {
    return map < stores_.size() ? stores_[map].get() : nullptr;
}

JamValueFile* WeightsDataSet::storeFor(std::uint32_t map) {
    if (JamValueFile* existing = store(map)) return existing;
    // Widened before adding, as the highest 32-bit number would wrap to size 0. Map 5 in an empty
    // set makes six slots, 0 to 4 null.
    if (map >= stores_.size()) stores_.resize(std::size_t{map} + 1);
    stores_[map] = std::make_unique<JamValueFile>(mapBase(folder_, map));
    stores_[map]->setDirectRead(true);
    return stores_[map].get();
}

bool WeightsDataSet::load() {
    stores_.clear();
    const os::Path path = filePath();
    if (!os::File::isFile(path)) return false;
    try {
        std::vector<std::unique_ptr<JamValueFile>> loaded;
        std::vector<std::uint8_t> flags;
        {
            os::BufferedInputStream in(new os::FileSourceInputStream(path.text()), 4096);
            std::uint8_t head[9];
            readWeightsBytes(in, head, sizeof head);
            if (std::memcmp(head, kMagic, 4) != 0 || head[4] != kVersion) throwBadWeightsFile();
            // Low byte first: 2D 01 00 00 gives 45 + 256 = 301.
            const std::uint32_t count = std::uint32_t{head[5]} | std::uint32_t{head[6]} << 8 |
                                        std::uint32_t{head[7]} << 16 | std::uint32_t{head[8]} << 24;
            // Checked before the resize, so a damaged count can't demand a huge buffer: a 20-byte
            // file has 11 bytes after the header, and a count of 12 throws.
            if (count > in.size() - static_cast<std::uint64_t>(in.tell())) throwBadWeightsFile();
            flags.resize(count);
            if (count > 0) readWeightsBytes(in, flags.data(), count);
        }
        loaded.resize(flags.size());
        for (std::uint32_t i = 0; i < flags.size(); ++i) {
            if (flags[i] == 1) loaded[i] = std::make_unique<JamValueFile>(mapBase(folder_, i));
        }
        stores_ = std::move(loaded);
        return true;
    } catch (const os::IOException&) {
        stores_.clear();
        return false;
    }
}

void WeightsDataSet::save() const {
    SafeFileWriter file(filePath(), nullptr, u"IO Exception");
    os::DataWriter& out = file.writer();
    out.writeBytes(kMagic, 4);
    out.writeBytes(&kVersion, 1);
    // Must equal the number of flags written below, since load reads that many.
    out.writeU32(mapCount());
    for (const auto& store : stores_) {
        const std::uint8_t present = store != nullptr ? 1 : 0;
        out.writeBytes(&present, 1);
    }
    file.commit();
}

void WeightsDataSet::commitAll() {
    for (const auto& store : stores_) {
        if (store != nullptr) store->commit();
    }
}

}  // namespace services::traffic
