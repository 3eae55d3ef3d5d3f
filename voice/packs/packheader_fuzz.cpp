// A pack folder made of any bytes: first as its rule file, whose header is
// read as the registry reads it, then as its "voices.zip", opened as a pack
// whose sounds are looked up, opened and measured; the first line also
// names a folder to be parsed as a pack identity.  Bad input must end in
// the program's exceptions, never in a crash or a runaway allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/collections/StringHashMap.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "base/text/Encoding.h"
#include "voice/packs/InstalledVoicePack.h"
#include "voice/packs/VoicePackIdentity.h"
#include "voice/rules/VoiceRules.h"

namespace {

const std::filesystem::path& scratchRoot() {
    static const std::filesystem::path root = [] {
        static const os::testing::FuzzScratch scratch("packheader_fuzz");
        std::filesystem::create_directories(scratch.root() / "rules");
        std::filesystem::create_directories(scratch.root() / "zipped");
        ::setenv("ORVALIS_ROOT", scratch.root().c_str(), 1);
        return scratch.root();
    }();
    return root;
}

void writeHostFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void readHeader(const os::String& folder) {
    try {
        std::unique_ptr<voice::PackRulesFile> file = voice::PackRulesFile::open(folder);
        if (!file || !file->stream()) return;
        os::HashMap<os::String, os::String> values;
        voice::readRulesHeader(*file->stream(), values);
    } catch (const os::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& root = scratchRoot();

    std::size_t line = 0;
    while (line < size && line < 300 && data[line] != '\n') ++line;
    voice::VoicePackIdentity identity;
    os::String display;
    if (voice::VoicePackIdentity::fromFolderName(os::fromUtf8(reinterpret_cast<const char*>(data), line),
                                                 identity, display)) {
        if (identity.name.length() > line) __builtin_trap();
        identity.toText();
    }

    writeHostFile(root / "rules" / "vmconfig.cfg", data, size);
    readHeader(os::String(u"\\rules"));

    writeHostFile(root / "zipped" / "voices.zip", data, size);
    readHeader(os::String(u"\\zipped"));
    try {
        std::unique_ptr<voice::InstalledVoicePack> pack =
            voice::openInstalledVoicePack(os::String(u"\\zipped"));
        for (const char16_t* name : {u"a", u"turn", u"sub\\bell", u"vmconfig"}) {
            const os::String sound(name);
            if (!pack->hasSound(sound)) continue;
            std::unique_ptr<os::InputStream> stream(pack->openSound(sound));
            if (stream) {
                std::uint8_t block[512];
                while (stream->read(block, sizeof block) > 0) {
                }
            }
            pack->soundDuration(sound);
        }
    } catch (const os::Exception&) {
    }
    return 0;
}
