// The history file and the cloud's history message come from outside: any
// bytes must give lists, false or the program's exceptions, never a crash, a
// hang or an allocation the data do not pay for.  Whatever the reader takes
// in must also survive being written and read again unchanged.
//
// Each input goes three ways: as the payload of the file (every version),
// as the whole file "History.08.bin" in a scratch content root, and as a
// received history message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <google/protobuf/io/coded_stream.h>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "proto/cloud/FindHistory.pb.h"
#include "search/history/HistoryFile.h"
#include "search/history/SearchHistory.h"

namespace {

const std::filesystem::path& contentRoot() {
    static const std::filesystem::path root = [] {
        static const os::testing::FuzzScratch scratch("history_fuzz");
        ::setenv("ORVALIS_ROOT", scratch.root().c_str(), 1);
        std::filesystem::create_directories(scratch.root() / "OrvalisContent");
        return scratch.root() / "OrvalisContent";
    }();
    return root;
}

// The oldest versions keep an untyped point's kind as stored; written again,
// it reads back as the untyped kind.
std::int32_t kindAfterRewrite(const search::HistoryItem& item) {
    const std::int32_t kind = item.kind & 0xFF;
    if (item.itemClass() == search::HistoryItem::kClassSingle && kind == search::kHistoryKindPoint &&
        (item.type & 0xFFFF) == 0)
        return search::kHistoryKindUntypedPoint;
    return kind;
}

bool sameItem(const search::HistoryItem& a, const search::HistoryItem& b) {
    return a.itemClass() == b.itemClass() && a.name.text().equals(b.name.text()) &&
           a.description.text().equals(b.description.text()) && a.subTypeKey().equals(b.subTypeKey()) &&
           (a.type & 0xFFFF) == (b.type & 0xFFFF) && kindAfterRewrite(a) == kindAfterRewrite(b) &&
           a.x == b.x && a.y == b.y && (a.points ? a.points->size() : 0) == (b.points ? b.points->size() : 0);
}

void checkRoundTrip(const search::HistoryList& history, const search::HistoryList& favourites) {
    os::CBufferOutputStream out(256);
    search::writeHistoryPayload(out, history, favourites);
    const auto& bytes = out.bytes();
    os::CMemoryInputStream in(bytes.data(), bytes.size());
    search::HistoryList history2, favourites2;
    if (search::readHistoryPayload(in, &history2, &favourites2) != search::HistoryRead::kComplete)
        std::abort();
    if (history2.size() != history.size() || favourites2.size() != favourites.size()) std::abort();
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (!sameItem(*history[i], *history2[i])) std::abort();
    }
    for (std::size_t i = 0; i < favourites.size(); ++i) {
        if (!sameItem(*favourites[i], *favourites2[i])) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& root = contentRoot();
    try {
        os::CMemoryInputStream payload(data, static_cast<std::uint32_t>(size));
        search::HistoryList history, favourites;
        search::readHistoryPayload(payload, &history, &favourites);
        checkRoundTrip(history, favourites);
    } catch (const os::Exception&) {
    }

    std::filesystem::remove(root / "History.08.bad");
    std::ofstream(root / "History.08.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        search::HistoryList history, favourites;
        search::SearchHistory::load(&history, &favourites);
    }

    // Partially: the synchronisation takes what a message carries even when
    // a required field is missing.
    proto::cloud::FindHistoryItems message;
    google::protobuf::io::CodedInputStream input(data, static_cast<int>(size));
    if (message.MergePartialFromCodedStream(&input)) {
        try {
            search::HistoryList history, favourites;
            search::SearchHistory::importProto(message.history(), history);
            search::SearchHistory::importProto(message.favorites(), favourites);
        } catch (const os::Exception&) {
        }
    }
    return 0;
}
