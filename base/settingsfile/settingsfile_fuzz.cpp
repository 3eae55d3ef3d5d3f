// Settings files may be edited by hand, synced or restored from a damaged
// card: any main file must load and save again without a crash, a hang or an
// unbounded allocation, and what a save wrote must load back to the same
// values.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/collections/ByteBuffer.h"
#include "base/files/File.h"
#include "base/files/SystemName.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/text/String.h"

namespace {

struct Kinds {
    explicit Kinds(os::SettingsRegistry& registry)
        : number(registry, u"N", 3),
          flag(registry, u"B"),
          text(registry, u"T", u"t"),
          path(registry, u"P"),
          big(registry, u"U"),
          bytes(registry, u"Y"),
          list(registry, u"L") {}
    os::EnumSetting number;
    os::BoolSetting flag;
    os::StringSetting text;
    os::PathSetting path;
    os::UInt64Setting big;
    os::BinarySetting bytes;
    os::StringListSetting list;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string host = "/tmp/settingsfile_fuzz_" + std::to_string(getpid());
    const os::Path folder(os::fromSystemName(host.c_str()));
    os::File::remove(folder, true);
    os::File::createDirectory(folder, true);
    std::FILE* f = std::fopen((host + "/settings.008.ini").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    os::String text;
    os::String elements[8];
    std::uint32_t count = 0;
    {
        os::SettingsRegistry registry;
        Kinds kinds(registry);
        registry.open(folder, 8);
        text = kinds.text.get();
        count = kinds.list.size();
        for (std::uint32_t i = 0; i < 8; ++i) elements[i] = kinds.list.get(count > 8 ? count - 8 + i : i);
        kinds.number.get();
        kinds.flag.get();
        kinds.path.get();
        kinds.big.get();
        kinds.bytes.get();
        registry.storage()->save();
    }
    // What was written reads back the same.
    os::SettingsRegistry registry;
    Kinds kinds(registry);
    registry.open(folder, 8);
    // Empty elements are not written, so only the contents compare.
    if (!kinds.text.get().equals(text)) std::abort();
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (!kinds.list.get(count > 8 ? count - 8 + i : i).equals(elements[i])) std::abort();
    }
    return 0;
}
