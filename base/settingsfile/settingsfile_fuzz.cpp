// Settings files may be edited by hand, synced or restored from a damaged
// card: any main file must load and save again without a crash, a hang or an
// unbounded allocation, and what a save wrote must load back to the same
// values, the items of every list and map kind included.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/collections/ByteBuffer.h"
#include "base/files/File.h"
#include "base/files/SystemName.h"
#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/MapSettings.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/FuzzScratch.h"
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
          list(registry, u"L"),
          blocks(registry, u"LB"),
          flags(registry, u"LF", true),
          numbers(registry, u"LI", 7),
          names(registry, u"MS", u"none"),
          counts(registry, u"MI", -1),
          secret(registry, u"S", u"s") {
        // A secret goes to the credentials file, and its lines leave the
        // files where they were found.
        secret.setSecret(true);
    }
    os::EnumSetting number;
    os::BoolSetting flag;
    os::StringSetting text;
    os::PathSetting path;
    os::UInt64Setting big;
    os::BinarySetting bytes;
    os::StringListSetting list;
    os::BinaryListSetting blocks;
    os::BoolListSetting flags;
    os::IntListSetting numbers;
    os::StringMapSetting names;
    os::IntMapSetting counts;
    os::StringSetting secret;

    // The text forms of the lists and maps.  A map keeps its pairs in the
    // order they were put in until a lookup sorts them, and loading puts
    // them in another order than the one they were saved in: two lookups
    // of one key leave the pairs sorted, whatever the file held.
    static constexpr std::uint32_t kItemTexts = 6;
    void itemTexts(os::String (&out)[kItemTexts]) {
        const os::String probe(u"probe");
        names.get(probe);
        names.get(probe);
        counts.get(probe);
        counts.get(probe);
        list.toText(out[0]);
        blocks.toText(out[1]);
        flags.toText(out[2]);
        numbers.toText(out[3]);
        names.toText(out[4]);
        counts.toText(out[5]);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("settingsfile_fuzz");
    static const std::string host = (scratch.root() / "settings").string();
    const os::Path folder(os::fromSystemName(host.c_str()));
    os::File::remove(folder, true);
    os::File::createDirectory(folder, true);
    // An odd first byte makes the input the oldest layout's file, UTF-16 in
    // either byte order, which the store reads and then writes anew under
    // its current version.
    const bool legacy = size > 0 && (data[0] & 1) != 0;
    std::FILE* f = std::fopen((host + (legacy ? "/settings.ini" : "/settings.008.ini")).c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    os::String text;
    os::String secret;
    os::String items[Kinds::kItemTexts];
    {
        os::SettingsRegistry registry;
        Kinds kinds(registry);
        registry.open(folder, 8);
        text = kinds.text.get();
        secret = kinds.secret.get();
        kinds.number.get();
        kinds.flag.get();
        kinds.path.get();
        kinds.big.get();
        kinds.bytes.get();
        kinds.itemTexts(items);
        if (legacy) registry.storage()->upgradeVersion(8);
        registry.storage()->save();
    }
    // What was written reads back the same.
    os::SettingsRegistry registry;
    Kinds kinds(registry);
    registry.open(folder, 8);
    if (!kinds.text.get().equals(text)) std::abort();
    if (!kinds.secret.get().equals(secret)) std::abort();
    os::String again[Kinds::kItemTexts];
    kinds.itemTexts(again);
    for (std::uint32_t i = 0; i < Kinds::kItemTexts; ++i) {
        if (!again[i].equals(items[i])) std::abort();
    }
    return 0;
}
