// Text readers fed with arbitrary bytes: UTF-8 decoding, the scanner and
// the printf engines reading a hostile format (as a replaced translation
// catalogue would give them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/text/Encoding.h"
#include "base/text/Printf.h"
#include "base/text/String.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    os::String decoded = os::fromUtf8(bytes, size);

    // The input as UTF-16 units, terminated.
    const std::size_t units = size / 2;
    char16_t* text = new char16_t[units + 1];
    std::memcpy(text, data, units * 2);
    text[units] = 0;

    char16_t wide[64];
    int needed = 0;
    auto args = os::makeFormatArgs(42, -7LL, 3.25, "abc", u"def", text);
    os::FormatArgList list = args.list();
    os::formatCore(wide, 64, &needed, text, list);

    char narrow[64];
    std::string format(bytes, size);
    os::FormatArgList list8 = args.list();
    os::formatCoreAnsi(narrow, sizeof narrow, format.c_str(), list8);

    os::String source(u"12 -3.5 name=value [x] 0x1f");
    int i = 0;
    double d = 0;
    char16_t word[16];
    os::String rest;
    source.scan(text, &i, &d, word, &rest);

    os::String formatted = os::String::format(text, decoded, 1, 2.5);
    delete[] text;
    return 0;
}
