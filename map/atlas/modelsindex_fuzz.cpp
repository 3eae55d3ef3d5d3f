// The models index of an atlas index comes from outside: reading it,
// selecting each model map (twice), asking for models and gathering the
// objects they stand for must end in an answer or the format's refusal,
// never a crash, a hang or an unbounded allocation.  What the reader
// accepts, the creation writer must write again so that it reads back the
// same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/atlas/ModelsIndex.h"
#include "map/atlas/indexwriter/ModelsIndexWriter.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzSteps.h"
#include "map/testing/PlainRenderContext.h"

namespace {

using map::testing::guarded;

// The object keys and ordinary maps a drawing would ask about.
constexpr std::uint8_t kKeyBytes[] = {0, 1, 2, 3};
constexpr std::uint32_t kMaps[] = {0, 1, 2, 8};

std::uint64_t askAbout(map::ModelsIndex& index, const map::ModelObjectTable& table,
                       const map::MapRenderContextSeam& view) {
    std::uint64_t sink = 0;
    for (std::uint32_t key : table.keys) sink += index.hasModel(key);
    sink += index.hasModel(0) + index.hasModel(0xFFFFFFFF);
    for (const map::ModelBlock& block : table.blocks) index.collect(block.modelKey);
    index.collect(0x12345);
    for (std::uint32_t map : kMaps) {
        index.reset();
        index.setMapKey(map);
        for (std::uint8_t key : kKeyBytes) index.objectsFor(view, key);
        for (std::uint32_t object : index.objects()) sink += object;
    }
    index.clearCollected();
    index.reset();
    return sink;
}

// The loaded tables as creation would hand them to the writer.
std::vector<map::ModelMapObjects> asWritten(map::ModelsIndex& index, const std::vector<std::uint32_t>& maps) {
    std::vector<map::ModelMapObjects> records;
    for (std::uint32_t map : maps) {
        if (!index.select(map)) __builtin_trap();
        records.push_back(map::ModelMapObjects{map, false, index.current()->keys, index.current()->blocks});
    }
    return records;
}

bool sameShape(const map::ModelObjectTable& a, const map::ModelObjectTable& b) {
    if (a.keys != b.keys || a.blocks.size() != b.blocks.size()) return false;
    for (std::size_t i = 0; i < a.blocks.size(); ++i)
        if (a.blocks[i].modelKey != b.blocks[i].modelKey ||
            a.blocks[i].maps.size() != b.blocks[i].maps.size())
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    volatile std::uint64_t sink = 0;
    map::testing::BorrowedSource source(data, size);
    map::testing::PlainRenderContext view;
    view.view.visible = os::Rect(-1000, -1000, 1000, 1000);

    map::ModelsIndex index;
    std::vector<std::uint32_t> maps;
    guarded([&] { index.read(source, 0, 0, maps); });
    std::vector<std::uint32_t> loaded;
    for (std::uint32_t map : maps) {
        guarded([&] {
            if (!index.select(map)) __builtin_trap();
            sink = sink + askAbout(index, *index.current(), view);
            index.clearCurrent();
            // The second time comes from the loaded table.
            if (!index.select(map)) __builtin_trap();
            loaded.push_back(map);
        });
    }
    // A map number the index may well list, with a table of its own.
    guarded([&] { sink = sink + index.select(0xFFFFFFF0u); });

    // Not guarded: a refusal here is a fault of the writer or the reader.
    {
        std::vector<map::ModelMapObjects> records = asWritten(index, loaded);
        os::CBufferOutputStream out(1024);
        map::ModelsIndexWriter::write(out, records);
        const std::vector<std::uint8_t> rewritten(out.bytes().begin(), out.bytes().end());
        map::testing::BorrowedSource again(rewritten.data(), rewritten.size());
        map::ModelsIndex reread;
        std::vector<std::uint32_t> rereadMaps;
        reread.read(again, 0, 0, rereadMaps);
        if (rereadMaps != loaded) __builtin_trap();
        for (std::uint32_t map : loaded) {
            if (!index.select(map) || !reread.select(map)) __builtin_trap();
            if (!sameShape(*index.current(), *reread.current())) __builtin_trap();
        }
    }
    return 0;
}
