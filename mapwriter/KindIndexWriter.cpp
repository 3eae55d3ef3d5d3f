#include "mapwriter/KindIndexWriter.h"

#include "mapwriter/ByteSink.h"

namespace map::writer {

void KindIndexWriter::add(std::uint8_t kind, std::uint16_t typeCode, std::int32_t first, std::int32_t count,
                          std::uint16_t subtype) {
    records_.push_back(Record{kind, typeCode, first, count, subtype});
}

std::vector<std::uint8_t> KindIndexWriter::bytes() const {
    ByteSink out;
    out.u32(static_cast<std::uint32_t>(records_.size() * recordSize()));
    for (const Record& r : records_) {
        if (typed_) out.u8(r.kind);
        out.u16(r.typeCode);
        if (subtypes_) out.u16(r.subtype);
        out.i32(r.first);
        out.i32(r.count);
    }
    return out.data();
}

}  // namespace map::writer
