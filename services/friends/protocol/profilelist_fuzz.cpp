// Profile lists from any bytes, read the way a friends packet body is read:
// the input as a plain list and as a change list.  Each read ends in a list
// or in PacketParsingException, never past the body; whatever was read is
// written again and must read back the same (the numbers above 22 left out,
// as the writers leave them out).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "services/friends/protocol/ProfileLists.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"

namespace {

using Reader = std::vector<services::ProfileChange> (*)(os::DataReader&);
using Writer = void (*)(os::DataWriter&, const std::vector<services::ProfileChange>&);

bool read(const std::uint8_t* data, std::size_t size, Reader reader,
          std::vector<services::ProfileChange>& out) {
    services::TalkPacketStream body(data, static_cast<std::uint32_t>(size));
    os::DataReader in(body);
    try {
        out = reader(in);
    } catch (const services::PacketParsingException&) {
        return false;
    }
    if (body.tell() > static_cast<std::int64_t>(size)) __builtin_trap();
    return true;
}

bool same(const services::ProfileChange& a, const services::ProfileChange& b) {
    return a.index == b.index && a.present == b.present && services::valuesEqual(a.value, b.value);
}

void roundTrip(const std::vector<services::ProfileChange>& list, Reader reader, Writer writer) {
    std::vector<services::ProfileChange> kept;
    for (const services::ProfileChange& entry : list)
        if (entry.index >= 0 && entry.index < static_cast<std::int32_t>(services::kProfileFieldCount))
            kept.push_back(entry);
    os::CBufferOutputStream out(64);
    os::DataWriter dataWriter(out);
    writer(dataWriter, list);
    const auto& bytes = out.bytes();
    std::vector<services::ProfileChange> again;
    if (!read(bytes.data(), bytes.size(), reader, again)) __builtin_trap();
    if (again.size() != kept.size()) __builtin_trap();
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!same(again[i], kept[i])) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    std::vector<services::ProfileChange> list;
    if (read(data, size, services::readProfileList, list))
        roundTrip(list, services::readProfileList, services::writeProfileList);
    if (read(data, size, services::readProfileChanges, list))
        roundTrip(list, services::readProfileChanges, services::writeProfileChanges);
    return 0;
}
