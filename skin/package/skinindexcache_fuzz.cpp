// The image index cache file lies in the content folder, where a damaged or
// planted one can wait for the next start: any bytes must end in "not read"
// or in a state whose files open from the package, never in a crash, a hang
// or an allocation the file size does not justify.
//
// The cache is only read for the package it names: a small package is
// written once per process, and each input becomes the cache file beside it.
// The package's size and time and the program's image-set checksum (bytes
// 12..27) are those of this process, so they are written over the input's;
// the rest of the file, version and length included, is the fuzzer's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "skin/package/SkinResources.h"

namespace {

constexpr graphics::ScreenTriple kScreen{800, 480, 32};
constexpr std::size_t kSignatureAt = 12;

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v);
    put16(out, v >> 16);
}

// One stored member, "800x480x32/day.skin", in a zip of fixed bytes.
std::string packageBytes() {
    const std::string name = "800x480x32/day.skin";
    const std::string data = "Orvalis Skin Version 2\n";
    std::string zip;
    put32(zip, 0x04034b50);
    put16(zip, 10);
    put16(zip, 0);
    put16(zip, 0);  // stored
    put32(zip, 0);  // time, date
    put32(zip, 0);  // crc (not checked by the walk)
    put32(zip, static_cast<std::uint32_t>(data.size()));
    put32(zip, static_cast<std::uint32_t>(data.size()));
    put16(zip, static_cast<std::uint32_t>(name.size()));
    put16(zip, 0);
    zip += name;
    zip += data;
    const auto directory = static_cast<std::uint32_t>(zip.size());
    put32(zip, 0x02014b50);
    put16(zip, 20);
    put16(zip, 10);
    put16(zip, 0);
    put16(zip, 0);
    put32(zip, 0);
    put32(zip, 0);
    put32(zip, static_cast<std::uint32_t>(data.size()));
    put32(zip, static_cast<std::uint32_t>(data.size()));
    put16(zip, static_cast<std::uint32_t>(name.size()));
    put32(zip, 0);  // extra, comment
    put32(zip, 0);  // disk, internal attributes
    put32(zip, 0);  // external attributes
    put32(zip, 0);  // local header offset
    zip += name;
    const auto directorySize = static_cast<std::uint32_t>(zip.size()) - directory;
    put32(zip, 0x06054b50);
    put32(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, directorySize);
    put32(zip, directory);
    put16(zip, 0);
    return zip;
}

bool writeHostFile(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool whole = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

struct Harness {
    std::string folder;
    os::String package;
    os::String cachePath;
    os::String dumpPath;
    std::string hostCache;
    std::string signature;
    std::unique_ptr<skin::SkinResources> resources;

    Harness() {
        // The device root is this process's scratch folder, set before the
        // file layer first looks for it.
        folder = "/tmp/skinindexcache_fuzz_" + std::to_string(getpid());
        std::filesystem::create_directories(folder + "/Program");
        std::filesystem::create_directories(folder + "/Cache");
        if (setenv("ORVALIS_ROOT", folder.c_str(), 1) != 0) std::abort();
        const std::string zip = packageBytes();
        if (!writeHostFile(folder + "/Program/Orvalis.ys2", zip.data(), zip.size())) std::abort();
        package = os::String(u"\\Program\\Orvalis.ys2");
        resources = std::make_unique<skin::SkinResources>();
        resources->setCacheFolder(u"\\Cache");
        if (!resources->openArchive(package)) std::abort();
        cachePath = resources->cachePath(package, kScreen);
        hostCache = folder + "/Cache/Orvalis.ys2.800x480x32.cache";
        dumpPath = os::String(u"\\Cache\\index.txt");
        put32(signature, static_cast<std::uint32_t>(os::File::size(package)));
        put32(signature, static_cast<std::uint32_t>(os::File::size(package) >> 32));
        put32(signature, os::File::modificationTime(package).toUnixTime());
        put32(signature, skin::SkinResources::imageSetChecksum());
    }
    ~Harness() {
        resources.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void drain(os::InputStream* raw) {
    std::unique_ptr<os::InputStream> stream(raw);
    if (!stream) return;
    std::uint8_t buffer[512];
    try {
        while (stream->read(buffer, sizeof(buffer)) != 0) {
        }
    } catch (const os::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness h;
    if (size > (1u << 20)) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= kSignatureAt + h.signature.size())
        bytes.replace(kSignatureAt, h.signature.size(), h.signature);
    if (!writeHostFile(h.hostCache, bytes.data(), bytes.size())) return 0;

    skin::SkinResources& r = *h.resources;
    if (r.readCache(kScreen)) {
        // What a start does next with an adopted index: open the files it names.
        drain(r.openSkinFile(true));
        drain(r.openSkinFile(false));
        drain(r.openBrushes());
        graphics::ScreenTriple primary;
        r.primaryResolution(primary);
        const std::int32_t end = graphics::skinImageBlockFirst(graphics::SkinImageBlock::MapElements) + 64;
        for (std::int32_t id = 0; id < end; ++id) {
            if (r.hasImage(id)) drain(r.openFile(id));
        }
        r.findFlag(u"de");
        r.writeImageIndex(h.dumpPath);
    }
    // The file block cache knows files by path: drop what it holds of this
    // input before the next one takes the same name.
    os::File::remove(os::Path(h.cachePath), false);
    return 0;
}
