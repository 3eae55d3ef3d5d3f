/*
 * Collects named byte strings in memory and serialises them as one zip archive on request. Adding
 * an entry checks its name and size and computes its checksum. False values are stored beside the
 * real contents and take effect only when bytes() writes the headers, so they can be set at any
 * time once the entry they name exists. bytes() leaves the writer unchanged, so entries can be
 * added and the archive built again.
 */
#include "skin/testing/ZipStoreWriter.h"

#include <fstream>
#include <stdexcept>
#include <utility>

#include "base/system/Checksums.h"

namespace skin::testing {

namespace {

// put32 writes the low byte first, so this comes out as 50 4B 03 04, the letters "PK" followed by
// 3 and 4.
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
// Version 1.0 is enough to extract stored entries; made by 2.0 on MS-DOS.
constexpr std::uint16_t kVersionNeeded = 10;
constexpr std::uint16_t kVersionMadeBy = 20;
// 1 January 1980, midnight: the earliest DOS time, so that the same entries
// always give the same bytes.
constexpr std::uint16_t kDosTime = 0;
// Day in the low five bits, month in the next four, years since 1980 above. Day and month count
// from 1, so the earliest date is 0x21 and not 0.
constexpr std::uint16_t kDosDate = (1 << 5) | 1;
constexpr std::uint32_t kDosDirectoryAttribute = 0x10;
// The end record counts entries in 16 bits; sizes and offsets have 32 bits, hence the next limit.
constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr std::uint64_t kMaxArchive = 0xFFFFFFFFu;

// Little-endian whatever the host's byte order: 0x0021 gives 21 00. Bits above the low 16 are
// dropped.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

// All checks come before the entry is stored, so a throw leaves the writer as it was. Names are
// not compared, so two entries may share one. Entries are never removed, so a returned index stays
// valid.
std::size_t ZipStoreWriter::addFile(const std::string& name, const std::string& bytes) {
    // The name length field has 16 bits, and bytes() calls back() on each name, which needs at
    // least one character.
    if (name.empty() || name.size() > 0xFFFF) throw std::invalid_argument("zip entry name length");
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and slip past the upper test
        // without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u == 0 || u > 0x7F) throw std::invalid_argument("zip entry name not ASCII: " + name);
    }
    if (entries_.size() >= kMaxEntries) throw std::length_error("more than 65535 zip entries");
    if (bytes.size() > kMaxArchive) throw std::length_error("zip entry larger than 4 GiB");
    Entry e;
    e.name = name;
    e.data = bytes;
    // Computed from the real data; no lie about size or method alters it.
    e.crc = os::crc32(bytes.data(), bytes.size());
    entries_.push_back(std::move(e));
    return entries_.size() - 1;
}

std::size_t ZipStoreWriter::addFolder(const std::string& name) {
    // The empty test keeps back() off an empty string. The added slash counts towards the length
    // limit in addFile.
    return addFile(!name.empty() && name.back() == '/' ? name : name + "/", std::string());
}

// Adds up real sizes and ignores every lie. With "a" holding 5 bytes followed by "bc", the data
// begin at 31 and at 36 + 30 + 2 = 68. An unknown index throws std::out_of_range.
std::size_t ZipStoreWriter::dataOffset(std::size_t entry) const {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < entry; ++i)
        offset += 30 + entries_.at(i).name.size() + entries_[i].data.size();
    return offset + 30 + entries_.at(entry).name.size();
}

// Throws std::out_of_range for an index that was not handed out, and so do the lies about single
// entries.
ZipStoreWriter::Entry& ZipStoreWriter::at(std::size_t entry) { return entries_.at(entry); }

void ZipStoreWriter::lieAboutOffset(std::size_t entry, std::uint32_t localHeaderOffset) {
    at(entry).offset = localHeaderOffset;
}
void ZipStoreWriter::lieAboutSize(std::size_t entry, std::uint32_t size) { at(entry).size = size; }
void ZipStoreWriter::lieAboutMethod(std::size_t entry, std::uint16_t method) { at(entry).method = method; }
void ZipStoreWriter::lieAboutEntryCount(std::uint16_t count) { entryCount_ = count; }
void ZipStoreWriter::lieAboutDirectoryOffset(std::uint32_t offset) { directoryOffset_ = offset; }
void ZipStoreWriter::truncateAt(std::size_t length) { truncateAt_ = length; }

std::string ZipStoreWriter::bytes() const {
    // 22 bytes of end record, then for each entry a 30-byte local header, a 46-byte central
    // header, the name twice and the data. One entry "a" of 5 bytes makes 105. Checking this first
    // means the 32-bit casts below lose nothing.
    std::uint64_t total = 22;
    for (const Entry& e : entries_) total += 30 + 46 + 2 * std::uint64_t(e.name.size()) + e.data.size();
    if (total > kMaxArchive) throw std::length_error("zip archive larger than 4 GiB");

    std::string out;
    out.reserve(static_cast<std::size_t>(total));
    std::vector<std::uint32_t> offsets;
    offsets.reserve(entries_.size());
    for (const Entry& e : entries_) {
        // Noted before the signature is written, because the directory must point at the start of
        // the local header.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        const std::uint32_t size = e.size.value_or(static_cast<std::uint32_t>(e.data.size()));
        put32(out, kLocalSignature);
        put16(out, kVersionNeeded);
        put16(out, 0);  // flags: no data descriptor, names not flagged UTF-8 (they are ASCII)
        put16(out, e.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, e.crc);
        put32(out, size);  // compressed
        put32(out, size);  // uncompressed
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);  // extra field
        out += e.name;
        out += e.data;  // where dataOffset() says
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const std::uint32_t size = e.size.value_or(static_cast<std::uint32_t>(e.data.size()));
        // Decided by the name alone, so an entry given to addFile with a trailing slash counts as
        // a folder too.
        const bool folder = e.name.back() == '/';
        put32(out, kCentralSignature);
        put16(out, kVersionMadeBy);
        put16(out, kVersionNeeded);
        put16(out, 0);
        put16(out, e.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, e.crc);
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);  // extra field
        put16(out, 0);  // comment
        put16(out, 0);  // disk number
        put16(out, 0);  // internal attributes
        put32(out, folder ? kDosDirectoryAttribute : 0);
        put32(out, e.offset.value_or(offsets[i]));
        out += e.name;
    }
    // Measured before the end record is appended, which is not part of the directory.
    const auto directorySize = static_cast<std::uint32_t>(out.size() - directory);
    const std::uint16_t count = entryCount_.value_or(static_cast<std::uint16_t>(entries_.size()));
    put32(out, kEndSignature);
    put16(out, 0);  // this disk
    put16(out, 0);  // disk with the directory
    put16(out, count);
    put16(out, count);
    put32(out, directorySize);
    put32(out, directoryOffset_.value_or(directory));
    put16(out, 0);  // comment
    // Cutting comes last, so offsets and sizes still describe the full archive. The comparison
    // matters: resize() to a greater length would pad the archive with zero bytes.
    if (truncateAt_ && *truncateAt_ < out.size()) out.resize(*truncateAt_);
    return out;
}

void ZipStoreWriter::writeTo(const std::string& hostPath) const {
    // Built before the file is opened, so a std::length_error leaves an existing file untouched.
    const std::string data = bytes();
    std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot create " + hostPath);
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so the test after it also catches errors that show up only then.
    file.close();
    if (!file) throw std::runtime_error("cannot write " + hostPath);
}

}  // namespace skin::testing
