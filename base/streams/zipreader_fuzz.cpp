// Skin packages and voice packs come from outside: any file must give entries,
// false or null, never a hang, a read outside the file or an unbounded
// allocation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/files/File.h"
#include "base/files/SystemName.h"
#include "base/streams/Stream.h"
#include "base/streams/ZipReader.h"
#include "base/system/Exception.h"
#include "base/text/String.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string host = "/tmp/zipreader_fuzz_" + std::to_string(getpid()) + ".zip";
    std::FILE* f = std::fopen(host.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const os::String path = os::fromSystemName(host.c_str());

    {
        std::unique_ptr<os::ZipReader> zip(os::ZipReader::open(path));
        zip->hasEntries();
        zip->beginEntries();
        os::ZipEntry entry;
        std::uint8_t buffer[512];
        while (zip->readEntry(entry)) {
            try {
                std::unique_ptr<os::InputStream> stream(zip->openEntry(entry));
                if (stream) {
                    while (stream->read(buffer, sizeof(buffer)) != 0) {
                    }
                }
            } catch (const os::Exception&) {
            }
        }
        zip->endEntries();
    }
    // The next input is written over this one in place, maybe of the same
    // size within the same tick of the file times, which no file identity
    // tells apart: drop what the block cache holds of this one first.
    os::File::remove(os::Path(path), false);
    return 0;
}
