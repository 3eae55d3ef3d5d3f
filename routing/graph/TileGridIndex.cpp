#include "routing/graph/TileGridIndex.h"

namespace routing {
namespace {

// A rectangle query that notes which box each id came with: the index
// tells of a box before it hands out the ids it covers.
class BoxNotingQuery final : public SpatialQuery {
public:
    BoxNotingQuery(const os::Rect& cells, const std::vector<std::uint32_t>& ids)
        : SpatialQuery(cells), ids_(ids) {}

    void onEntry(const os::Rect& box) override {
        settle();
        pending_ = box;
    }

    // Gives every id handed out since the last box that box.
    void settle() { boxes_.resize(ids_.size(), pending_); }

    const std::vector<os::Rect>& boxes() const { return boxes_; }

private:
    const std::vector<std::uint32_t>& ids_;
    std::vector<os::Rect> boxes_;
    os::Rect pending_;
};

}  // namespace

TileGridIndex::TileGridIndex(os::InputStream& window) : window_(window), index_(window) {}

TileGridIndex::~TileGridIndex() = default;

void TileGridIndex::query(const os::Rect& cells, std::vector<Entry>& out) {
    words_.clear();
    BoxNotingQuery query(cells, words_);
    index_.queryArea(window_, query, words_);
    query.settle();
    out.reserve(out.size() + words_.size());
    for (std::size_t i = 0; i < words_.size(); ++i) out.push_back(Entry{words_[i], query.boxes()[i]});
}

std::unique_ptr<map::TileSpatialIndex> TileGridIndex::make(os::InputStream& window) {
    return std::make_unique<TileGridIndex>(window);
}

}  // namespace routing
