// Cells of group sections as the map writer makes them, read back through
// the group readers' cell walk and object decoder into any consumer, one
// cell at a time: read standalone (outside the section cache), as the
// locator reads one, so that a test sees where its objects end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "map/decode/DecodingGuards.h"
#include "map/decode/GroupCodes.h"
#include "map/decode/ObjectDecoder.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/GeometryCoderSet.h"
#include "map/testing/GroupObjectDoubles.h"
#include "map/testing/GroupSectionFixture.h"
#include "mapwriter/GroupSectionWriter.h"

namespace map::testing {

struct WrittenCells {
    WrittenCells(const writer::GroupSectionFormat& f, const std::vector<writer::GroupCell>& cells,
                 std::uint16_t capacity = 64)
        : format(f),
          tins(written(f, cells)),
          out(tins.sections),
          data(out.data),
          buffer(std::size_t(capacity) * 3, 0x5A5A5A5A) {
        codeSource = std::make_unique<TinsDataBlock>(new BorrowedSource(tins.file.bytes.data(),
                                                                        tins.file.bytes.size()),
                                                     os::String(u"cells.y3d"), 0, nullptr);
        if (!codeSource->readHeader(&header, nullptr) || !codeSource->loadTables(false))
            throw std::runtime_error("the written cells' data does not open");
        codeSource->setTextSource(nullptr, groupTextWidth(f));
        codes = groupCodesOf(*codeSource, 0);
        ctx.shift = f.shift;
        ctx.baseX = f.baseX;
        ctx.baseY = f.baseY;
        ctx.points = buffer.data();
        ctx.capacity = capacity;
        block.setTextSource(&names, f.nameWidth);
        params.data = &block;
        params.visibilityMode = MapDrawParams::kTestEach;
    }

    // Reads cell i standalone with the consumer; the reader then stands
    // where the cell's objects end.
    template <GroupObjectConsumer C>
    void read(std::uint32_t i, C& consumer) {
        const std::uint64_t at = out.cellBits[i];
        os::BitReader bits = os::BitReader::BitReaderAt(*data.input, static_cast<std::uint32_t>(at / 8),
                                                        static_cast<std::uint32_t>(at % 8));
        TinsInnerNode record;
        StandaloneCell cell(record, ctx, 0);
        ObjectBox cellBox;
        CellReader::readObjects(ctx, bits, static_cast<std::uint32_t>(at), params, codes, cellBox,
                                placeholder, consumer);
        endBits = bitPosition(bits);
    }
    std::uint32_t cellOffset(std::uint32_t i) const { return static_cast<std::uint32_t>(out.cellBits[i]); }

    // Drawing data of one level whose root is a kind-8 node over the cells:
    // it holds their code set.
    static writer::GroupTinsFile written(const writer::GroupSectionFormat& f,
                                         const std::vector<writer::GroupCell>& cells) {
        writer::TinsContent content;
        content.version = 8;
        content.heights = f.heights;
        std::vector<std::uint32_t> indices;
        for (std::uint32_t i = 0; i < cells.size(); ++i) indices.push_back(i);
        content.treeA = writer::groupNode(indices);
        return writer::writeGroupTinsLevel(content, writer::GroupSections(f, cells));
    }

    writer::GroupSectionFormat format;
    writer::GroupTinsFile tins;
    // The cells alone, read from their first bit.
    writer::GroupSectionData out;
    BitInput data;
    std::vector<std::int32_t> buffer;
    std::unique_ptr<TinsDataBlock> codeSource;
    TinsHeaderBlock header;
    GroupCodeSet codes;
    MapDecodeContext ctx;
    TinsNode placeholder;
    FixedNames names;
    TinsDataBlock block{nullptr, u"drawing data", 0, nullptr};
    MapDrawParams params;
    std::uint64_t endBits = 0;
};

}  // namespace map::testing
