// The list of a conversation's messages.  Its rows may have two zones: a
// sender area at the left edge (the author's picture and name in group
// conversations) and the message body.  Taps become commands for the
// conversation screen saying which row was tapped and where.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "ui/lists/ListView.h"

namespace screens {

// The part of a message list model that knows where a row's sender area
// is.  It keeps the row it hit-tested last and the zone found there.
class MessageRowRenderer {
public:
    static constexpr std::int32_t kNoZone = 0;
    static constexpr std::int32_t kSenderZone = 1;
    static constexpr std::int32_t kBodyZone = 2;

    virtual ~MessageRowRenderer() = default;

    // Lays the row out at rowWidth; the width of its sender area, 0 when
    // it has none.
    virtual std::int32_t senderAreaWidth(std::int32_t row, std::int32_t rowWidth) = 0;

    // The zone of x (inside the row) in the row; remembered with the row.
    std::int32_t hitTest(std::int32_t row, std::int32_t x, std::int32_t rowWidth);
    std::int32_t hitRow() const { return hitRow_; }
    std::int32_t hitZone() const { return hitZone_; }

private:
    std::int32_t hitRow_ = -1;
    std::int32_t hitZone_ = kNoZone;
};

class MessageListView final : public ui::ListView {
public:
    // The commands besides the list's own "changed" (3): a tap on a row's
    // body and a tap on its sender area, each with the row.
    static constexpr std::int32_t kBodyTapCommand = 19;
    static constexpr std::int32_t kSenderTapCommand = 29;

    // model is not owned and outlives the view; its row renderer is the
    // model itself when it is one.  Without twoZones a tap on a sender
    // area counts as no tap, and a press selects the row.
    MessageListView(ui::Widget* parent, ui::ListAdapterBase* model, bool twoZones);
    ~MessageListView() override;

    void onPress(ui::UIEvent& event) override;
    void onRelease(ui::UIEvent& event) override;
    // A tap is reported on its release; its click adds nothing.
    void onClick(ui::UIEvent& event) override;

    bool twoZones() const { return twoZones_ != 0; }
    MessageRowRenderer* rowRenderer() const { return renderer_; }

private:
    std::int32_t zoneAt(std::int32_t row, const ui::UIEvent& event);

    MessageRowRenderer* renderer_;
    std::uint8_t twoZones_;
};

}  // namespace screens
