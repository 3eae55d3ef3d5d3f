#include "skin/testing/HostileZip.h"

#include <stdexcept>

namespace skin::testing {

namespace {

constexpr std::uint32_t kHugeSize = 0xFFFFFFF0u;
constexpr std::size_t kLongestName = 0xFFFF;

}  // namespace

std::string tellLie(ZipStoreWriter package, std::size_t entry, ZipLie lie) {
    if (entry >= package.entryCount()) throw std::out_of_range("no such entry to lie about");
    switch (lie) {
    case ZipLie::DirectoryBeyondTheEnd:
        package.lieAboutDirectoryOffset(static_cast<std::uint32_t>(package.bytes().size() + 1000));
        break;
    case ZipLie::LocalHeaderBeyondTheEnd:
        package.lieAboutOffset(entry, static_cast<std::uint32_t>(package.bytes().size() + 1000));
        break;
    case ZipLie::HugeDeclaredSize:
        package.lieAboutSize(entry, kHugeSize);
        break;
    case ZipLie::EntryCountBeyondTheEnd:
        package.lieAboutEntryCount(0xFFFF);
        break;
    case ZipLie::LongName:
        package.addFile(std::string(kLongestName, 'n'), "long name");
        break;
    case ZipLie::Deflated:
        package.lieAboutMethod(entry, 8);
        break;
    case ZipLie::CutInTheDirectory: {
        const std::string whole = package.bytes();
        // The directory ends 22 bytes before the end: cut 10 bytes before its end.
        package.truncateAt(whole.size() - 22 - 10);
        break;
    }
    case ZipLie::CutInTheEntry: {
        // The directory stays whole (cutting the file would lose it, and the archive would be
        // refused before any entry is read): the entry ends one byte past the end of the file.
        const std::size_t length = package.bytes().size() - package.dataOffset(entry) + 1;
        package.lieAboutSize(entry, static_cast<std::uint32_t>(length));
        break;
    }
    }
    return package.bytes();
}

std::vector<HostileZip> everyLie(const ZipStoreWriter& package, std::size_t entry) {
    static const struct {
        ZipLie lie;
        const char* what;
    } kLies[] = {
        {ZipLie::DirectoryBeyondTheEnd, "directory beyond the end"},
        {ZipLie::LocalHeaderBeyondTheEnd, "local header beyond the end"},
        {ZipLie::HugeDeclaredSize, "huge declared size"},
        {ZipLie::EntryCountBeyondTheEnd, "entry count beyond the end"},
        {ZipLie::LongName, "name of 65535 bytes"},
        {ZipLie::Deflated, "deflated method over stored bytes"},
        {ZipLie::CutInTheDirectory, "cut in the directory"},
        {ZipLie::CutInTheEntry, "cut in the entry"},
    };
    std::vector<HostileZip> out;
    for (const auto& l : kLies) out.push_back({l.lie, l.what, tellLie(package, entry, l.lie)});
    return out;
}

}  // namespace skin::testing
