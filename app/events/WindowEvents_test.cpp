/*
 * Checks what other code may rely on in the window events: class ids that differ, a key packed
 * into 16 bits, and copies that own their data. The tests build the events directly, with no
 * window, queue or dispatcher.
 */
#include "app/events/WindowEvents.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/system/StaticInit.h"

namespace app {
namespace {

// Every class numbers itself during start-up (the area is linked whole, so
// no registration is lost), and no two share a bucket.
TEST(WindowEvents, EveryClassHasItsOwnIdBelowTheCount) {
    // Listed by hand: a new event class is covered only once it is added here.
    const std::vector<std::uint32_t> ids = {
        KeyDownEvent::staticClassId(),
        KeyUpEvent::staticClassId(),
        CharEvent::staticClassId(),
        InstanceCommandEvent::staticClassId(),
        HelpRequestEvent::staticClassId(),
        DeviceRemovedEvent::staticClassId(),
        EraseBackgroundEvent::staticClassId(),
        PointerDownEvent::staticClassId(),
        PointerMoveEvent::staticClassId(),
        PointerUpEvent::staticClassId(),
        SecondaryDownEvent::staticClassId(),
        SecondaryMoveEvent::staticClassId(),
        SecondaryUpEvent::staticClassId(),
        WindowResizedEvent::staticClassId(),
        WindowActivatedEvent::staticClassId(),
        SurfaceCreatedEvent::staticClassId(),
        SurfaceDestroyedEvent::staticClassId(),
        WindowDeactivatedEvent::staticClassId(),
        CloseRequestEvent::staticClassId(),
        ApplicationMessageEvent::staticClassId(),
        ApplicationResumedEvent::staticClassId(),
        ApplicationSuspendedEvent::staticClassId(),
        SceneSurfaceBoundEvent::staticClassId(),
    };
    // A set drops duplicates, so two classes sharing an id would leave it smaller than the list.
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()).size(), ids.size());
    for (std::uint32_t id : ids) EXPECT_LT(id, os::eventClassCount());
}

TEST(WindowEvents, KeyValueCarriesTheKindLowAndTheCodeHigh) {
    EXPECT_EQ(KeyDownEvent(1, 3, 0).keyValue(), 0x0301);
    // 65 is 0x41, which moves to the high byte; the modifiers 6 (Control and Shift) leave the
    // value untouched.
    EXPECT_EQ(KeyUpEvent(0, 65, 6).keyValue(), 0x4100);
}

// Copies are what the forwarders queue: the data of a hand-over must travel
// with it.
TEST(WindowEvents, AnInstanceCommandCopiesItsData) {
    os::ByteBuffer data;
    ASSERT_TRUE(data.resize(3));
    data.data()[0] = 'a';
    data.data()[1] = 'b';
    data.data()[2] = 0;
    InstanceCommandEvent original(54, data);
    InstanceCommandEvent copy(original);
    // Changed only after the copy was made: if both events shared one buffer, the copy would now
    // read 'z'.
    original.data.data()[0] = 'z';
    EXPECT_EQ(copy.command, 54u);
    ASSERT_EQ(copy.data.size(), 3u);
    EXPECT_EQ(copy.data.data()[0], 'a');
}

}  // namespace
}  // namespace app
