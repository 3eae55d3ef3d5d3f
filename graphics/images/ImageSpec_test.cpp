// Building named-image descriptors: the registration constructor with and
// without a list entry, a list that cannot grow, and the two initialisers.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/testing/RefusingHeap.h"
#include "graphics/images/ImageSpec.h"

namespace graphics {
namespace {

// Whatever a test appends to the process-wide list is taken out again.
class ListGuard {
public:
    // The list stores addresses of descriptors that live on a test's stack, so entries left behind
    // would dangle. Just the length is restored, by popping from the end; that takes out the
    // test's own entries as long as nothing sorts the list in between.
    ListGuard() : size_(ImageSpec::ms_registeredImages.size()) {}
    ~ListGuard() {
        while (ImageSpec::ms_registeredImages.size() > size_) ImageSpec::ms_registeredImages.popBack();
    }
    std::uint32_t size() const { return size_; }

private:
    std::uint32_t size_;
};

TEST(ImageSpec, StartsAsAllZeroNoImage) {
    const ImageSpec descriptor;
    EXPECT_EQ(descriptor.kind, 0);
    EXPECT_EQ(descriptor.effect, 0);
    // The words span the whole payload, so this covers the named fields as well; baseId is 0 here,
    // and -1 comes from the initialisers.
    for (std::uint32_t word : descriptor.words) EXPECT_EQ(word, 0u);
}

TEST(ImageSpec, RegistrationConstructorFillsKindOneAndListsOnlyWhenAsked) {
    ListGuard guard;
    static const char16_t kName[] = u"pm_ok.png";
    const ImageSpec parent(u"mb_jam_load.png", 41, 1, 0, 0, 1, nullptr);
    // addToList was 0 for the parent, so the length is still the one the guard noted.
    EXPECT_EQ(ImageSpec::ms_registeredImages.size(), guard.size());

    const ImageSpec child(kName, 42, 0, 1, 3, 8, &parent);
    EXPECT_EQ(child.kind, 1);
    EXPECT_EQ(child.effect, 3);
    EXPECT_EQ(child.named.id, 42);
    EXPECT_EQ(child.named.required, 0);
    EXPECT_EQ(child.named.frames, 8);
    EXPECT_EQ(child.named.baseId, 41);
    EXPECT_EQ(child.named.name, kName);  // pointed at, not copied
    EXPECT_EQ(parent.named.baseId, -1);
    ASSERT_EQ(ImageSpec::ms_registeredImages.size(), guard.size() + 1);
    EXPECT_EQ(ImageSpec::ms_registeredImages.back(), &child);
    // Registering is the caller's numbering: the constructor takes no number itself.
    const std::int32_t next = ImageSpec::ms_nextImageNumber;
    const ImageSpec another(kName, 43, 1, 1, 0, 1, nullptr);
    EXPECT_EQ(ImageSpec::ms_nextImageNumber, next);
}

TEST(ImageSpec, AListThatCannotGrowLeavesTheDescriptorUnlistedButBuilt) {
    ListGuard guard;
    os::Vector<const ImageSpec*>& list = ImageSpec::ms_registeredImages;
    // Use up the spare slots, so the next entry needs a bigger block.
    static const ImageSpec filler;
    while (list.size() < list.capacity() || list.capacity() == 0) ASSERT_TRUE(list.pushBack(&filler));
    // The loop also runs while the capacity is 0, so the list holds at least one entry here, which
    // the back() check below needs.
    const std::uint32_t full = list.size();

    os::testing::RefusingHeap heap;
    // The heap refuses for the constructor call alone; allocations made by the checks afterwards
    // go through again.
    heap.refuseAll(true);
    const ImageSpec descriptor(u"ds_warning.png", 7, 1, 1, 0, 1, nullptr);
    heap.refuseAll(false);

    // Shows that the constructor did ask for a bigger block; without a refusal the checks below
    // would say nothing about failed growth.
    EXPECT_GT(heap.refusals(), 0u);
    EXPECT_EQ(list.size(), full);
    EXPECT_NE(list.back(), &descriptor);
    EXPECT_EQ(descriptor.kind, 1);
    EXPECT_EQ(descriptor.named.id, 7);
}

TEST(ImageSpec, InitialisersKeepTheEffectAndTheWordsKindOneDoesNotUse) {
    struct Case {
        const char* what;
        bool byId;
        bool withParent;
        std::int32_t baseId;
    };
    const Case cases[] = {
        {"named with parent", false, true, 17},
        {"named without parent", false, false, -1},
        {"by id with parent id", true, true, 17},
        {"by id without parent id", true, false, -1},
    };
    const ImageSpec parent(u"mb_ycloud_sync_in_progress.png", 17, 1, 0, 0, 1, nullptr);
    // Same number as parent.named.id, so both initialisers must arrive at base id 17 from their
    // different sources.
    const std::int32_t parentId = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSpec descriptor;
        descriptor.effect = 2;
        // Word 9 starts at byte 36, past the end of Named (24 bytes with 8-byte pointers), so the
        // marker must survive both initialisers.
        descriptor.words[9] = 0xA5A5A5A5u;
        if (c.byId)
            descriptor.initNamedById(5, 1, 8, c.withParent ? &parentId : nullptr);
        else
            descriptor.initNamed(u"mb_ycloud_sync_in_progress_a.png", 5, 1, 8, c.withParent ? &parent : nullptr);
        EXPECT_EQ(descriptor.kind, 1);
        EXPECT_EQ(descriptor.effect, 2);
        EXPECT_EQ(descriptor.words[9], 0xA5A5A5A5u);
        EXPECT_EQ(descriptor.named.id, 5);
        EXPECT_EQ(descriptor.named.required, 1);
        EXPECT_EQ(descriptor.named.frames, 8);
        EXPECT_EQ(descriptor.named.baseId, c.baseId);
        // The name is null exactly in the by-id cases.
        EXPECT_EQ(descriptor.named.name == nullptr, c.byId);
    }
}

}  // namespace
}  // namespace graphics
