// Translation catalogues from outside (replaced by downloads): any file must
// be refused or read without a hang or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/files/SystemName.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "base/text/MOFile.h"
#include "base/text/String.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("mofile_fuzz");
    static const std::string host = (scratch.root() / "input.mo").string();
    std::FILE* f = std::fopen(host.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // One catalogue per input, closed when it ends: one kept open past the
    // last input would reach the file block cache after the cache is gone.
    os::MOFile catalogue;
    try {
        catalogue.read(os::fromSystemName(host.c_str()));
    } catch (const os::Exception&) {
        return 0;
    }
    for (const char16_t* text : {u"a", u"Open", u"%d file"}) {
        try {
            catalogue.lookup(text, nullptr, nullptr, 0);
            catalogue.lookup(text, u"ctx", nullptr, 0);
            catalogue.lookup(text, nullptr, u"%d files",
                             catalogue.pluralIndex(static_cast<std::int32_t>(size)));
        } catch (const os::Exception&) {
        }
    }
    return 0;
}
