// The message list's taps over a model of 20-pixel rows, some of which have
// a sender area a quarter of the row wide: which commands a press and a
// release post in each zone, with and without the two-zone flag.
#include "screens/friends/chat/MessageListView.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"
#include "ui/lists/ListAdapter.h"

namespace screens {
namespace {

constexpr std::int32_t kRowHeight = 20;

// Rows of kRowHeight; those in withSender have a sender area.
class SenderRows final : public ui::ListAdapterBase, public MessageRowRenderer {
public:
    SenderRows(std::int32_t rows, std::set<std::int32_t> withSender)
        : rows_(rows), withSender_(std::move(withSender)) {}

    // Each call records its width, which shows whether a hit test ran and at what row width. A row
    // of 200 gives a sender area of 50.
    std::int32_t senderAreaWidth(std::int32_t row, std::int32_t rowWidth) override {
        widths.push_back(rowWidth);
        return withSender_.count(row) ? rowWidth / 4 : 0;
    }

    std::int32_t count() override { return rows_; }
    void setCurrent(std::int32_t row) override { current_ = row; }
    void endIteration() override { current_ = -1; }
    // Needs setCurrent() first: without a current row it fails, and on the last row it fails
    // without moving.
    bool moveNext() override {
        if (current_ < 0 || current_ + 1 >= rows_) return false;
        ++current_;
        return true;
    }
    std::int32_t currentIndex() override { return current_; }
    std::int32_t drawCurrentRow(graphics::Canvas&, const graphics::Rect&, bool) override {
        return kRowHeight;
    }
    std::int32_t measureRow(std::int32_t, std::int32_t) override { return current_ >= 0 ? kRowHeight : 0; }
    void drawEmpty(graphics::Canvas&, const graphics::Rect&) override {}
    std::int32_t rowHeight() override { return kRowHeight; }

    // The row widths the view laid rows out at.
    std::vector<std::int32_t> widths;

private:
    std::int32_t rows_;
    std::set<std::int32_t> withSender_;
    std::int32_t current_ = -1;
};

using Commands = std::vector<std::pair<std::int32_t, std::intptr_t>>;

class MessageListViewTest : public ::testing::Test {
protected:
    MessageListViewTest() { root_.setSize({200, 300}); }
    // The view is deleted in the destructor's body, before any member is destroyed, so the model
    // and the root widget it points to still exist.
    ~MessageListViewTest() override { delete view_; }

    // Three rows (0..20, 20..40, 40..60) in a view of 200 x 100; rows 0
    // and 1 have sender areas 50 pixels wide.
    void makeView(bool twoZones) {
        // The old view goes before its model is replaced, since it holds a plain pointer to that
        // model. On the first call view_ is null and delete does nothing.
        delete view_;
        model_ = std::make_unique<SenderRows>(3, std::set<std::int32_t>{0, 1});
        view_ = new MessageListView(&root_, model_.get(), twoZones);
        view_->setSize({200, 100});
    }

    Commands send(std::int32_t type, os::Point at) {
        ui::UIEvent event(type, at);
        // The event enters at the root and has to find its way to the view, instead of calling a
        // handler directly.
        ui::Widget::offerEvent(&root_, event);
        // Presses and releases are handled anywhere in the view, but onClick() takes a click only
        // on a row, so tap() needs a point on one.
        EXPECT_TRUE(event.handled) << "type " << type;
        // The commands belong to an event that ends with this call, so their ids and values are
        // copied into plain pairs that can be compared.
        Commands out;
        for (std::uint32_t i = 0; i < event.commands.size(); ++i)
            out.emplace_back(event.commands[i]->id, event.commands[i]->value);
        return out;
    }
    // Press, click and release at one point, as a finger's tap arrives.
    Commands tap(os::Point at) {
        Commands all = send(ui::UIEvent::kPress, at);
        for (const auto& command : send(ui::UIEvent::kClick, at)) all.push_back(command);
        for (const auto& command : send(ui::UIEvent::kRelease, at)) all.push_back(command);
        return all;
    }
    // A change command carries the view's address as its value. The cast to ui::Widget comes first
    // because a base pointer may hold a different address from a pointer to the derived object.
    std::intptr_t changed() const {
        return reinterpret_cast<std::intptr_t>(static_cast<const ui::Widget*>(view_));
    }

    ui::Widget root_;
    std::unique_ptr<SenderRows> model_;
    MessageListView* view_ = nullptr;
};

TEST_F(MessageListViewTest, ATapReportsItsZoneOnReleaseOnly) {
    struct Case {
        const char* what;
        bool twoZones;
        os::Point at;
        Commands onRelease;  // besides the trailing change, which every release on a row reports
    };
    // The y picks the row: 5 lies in row 0, 30 in row 1 and 45 in row 2. The x is compared with
    // the sender width of 50, and the two edge cases sit on either side of it.
    const Case cases[] = {
        {"sender area, one zone: no tap", false, {10, 30}, {}},
        {"body, one zone", false, {120, 30}, {{19, 1}}},
        {"sender area, two zones", true, {10, 30}, {{29, 1}}},
        {"body, two zones", true, {120, 30}, {{19, 1}}},
        {"the last pixel of the sender area", true, {49, 5}, {{29, 0}}},
        {"the first pixel of the body", true, {50, 5}, {{19, 0}}},
        {"a row without a sender area, two zones", true, {10, 45}, {{19, 2}}},
    };
    for (const Case& c : cases) {
        makeView(c.twoZones);
        // The click must add nothing, so a body tap on row 1 reads in full: change, {19, 1},
        // change.
        Commands expected{{3, changed()}};  // the press
        for (const auto& command : c.onRelease) expected.push_back(command);
        expected.emplace_back(3, changed());
        EXPECT_EQ(tap(c.at), expected) << c.what;
        // Holds with one zone too: the press skips the hit test there, but the release always
        // makes one.
        EXPECT_EQ(model_->widths.back(), 200) << c.what << ": laid out at the row width";
        EXPECT_FALSE(model_->isPressed()) << c.what;
    }
}

TEST_F(MessageListViewTest, APressSelectsTheRowOnlyWithOneZoneAndTheHitIsRemembered) {
    makeView(false);
    // Clears the selection, so that a row selected afterwards can only come from the press.
    model_->setSelectedRow(-1);
    EXPECT_EQ(send(ui::UIEvent::kPress, {10, 45}), (Commands{{3, changed()}}));
    EXPECT_EQ(model_->selectedRow(), 2);
    EXPECT_TRUE(model_->isPressed());
    EXPECT_EQ(view_->pressedRow(), 2);
    EXPECT_TRUE(model_->widths.empty()) << "one zone: the press hit-tests nothing";

    makeView(true);
    model_->setSelectedRow(-1);
    EXPECT_EQ(send(ui::UIEvent::kPress, {10, 25}), (Commands{{3, changed()}}));
    // With two zones the press leaves the selection alone, but it still sets the pressed state and
    // records the hit on row 1.
    EXPECT_EQ(model_->selectedRow(), -1);
    EXPECT_TRUE(model_->isPressed());
    EXPECT_EQ(model_->hitRow(), 1);
    EXPECT_EQ(model_->hitZone(), MessageRowRenderer::kSenderZone);
    // The release lands on row 0, and its hit test replaces the one remembered from the press, so
    // hitRow() and hitZone() describe the last test and not where the press began.
    send(ui::UIEvent::kRelease, {150, 5});
    EXPECT_EQ(model_->hitRow(), 0);
    EXPECT_EQ(model_->hitZone(), MessageRowRenderer::kBodyZone);
}

TEST_F(MessageListViewTest, OutsideEveryRowAPressReportsAChangeAndAReleaseNothing) {
    for (const bool twoZones : {false, true}) {
        makeView(twoZones);
        // The rows end at y 60 and the view at 100, so y 80 is inside the view but on no row. No
        // press came before, so there is nothing to end either.
        EXPECT_EQ(send(ui::UIEvent::kRelease, {100, 80}), Commands{}) << "below the rows";
        // A press on a row that ends beside every row is no tap.
        send(ui::UIEvent::kPress, {120, 30});
        // The pressed state is cleared all the same, though no command says so.
        EXPECT_EQ(send(ui::UIEvent::kRelease, {100, 80}), Commands{});
        EXPECT_FALSE(model_->isPressed());
        EXPECT_EQ(view_->pressedRow(), -1);
        // Unlike the release, a press beside the rows still reports a change, but it leaves
        // pressedRow() at -1.
        EXPECT_EQ(send(ui::UIEvent::kPress, {100, 80}), (Commands{{3, changed()}}));
        EXPECT_EQ(view_->pressedRow(), -1);
    }
}

// A model that is no row renderer has no sender areas: every tap is on a body.
TEST_F(MessageListViewTest, AModelWithoutRowRendererReportsBodiesOnly) {
    class PlainRows final : public ui::ListAdapterBase {
    public:
        std::int32_t count() override { return 2; }
        void setCurrent(std::int32_t row) override { current = row; }
        void endIteration() override { current = -1; }
        // The increment comes last, so it runs only when there is a next row: from 0 it moves to 1
        // and returns true, from 1 it returns false and stays.
        bool moveNext() override { return current >= 0 && current < 1 && ++current; }
        std::int32_t currentIndex() override { return current; }
        std::int32_t drawCurrentRow(graphics::Canvas&, const graphics::Rect&, bool) override {
            return kRowHeight;
        }
        std::int32_t measureRow(std::int32_t, std::int32_t) override { return kRowHeight; }
        void drawEmpty(graphics::Canvas&, const graphics::Rect&) override {}
        std::int32_t rowHeight() override { return kRowHeight; }
        std::int32_t current = -1;
    } plain;
    // The two-zone flag is set, yet it has no effect, because without a renderer zoneAt() answers
    // with the body for any x.
    view_ = new MessageListView(&root_, &plain, true);
    view_->setSize({200, 100});
    EXPECT_EQ(view_->rowRenderer(), nullptr);
    EXPECT_EQ(send(ui::UIEvent::kPress, {5, 5}), Commands{}) << "nothing to press without a renderer";
    // An x of 5 would fall in a sender area of the other model; here it is a body tap on row 1.
    EXPECT_EQ(send(ui::UIEvent::kRelease, {5, 25}), (Commands{{19, 1}, {3, changed()}}));
    // plain is a local that ends with this test, before the fixture's destructor runs, so the view
    // has to go now. Setting view_ to null keeps the destructor from deleting it a second time.
    delete view_;
    view_ = nullptr;
}

}  // namespace
}  // namespace screens
