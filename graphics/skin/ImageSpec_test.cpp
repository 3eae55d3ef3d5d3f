// Building named-image descriptors: the registration constructor with and
// without a list entry, a list that cannot grow, and the two initialisers.
// Then identity: which fields make two descriptors name the same image, the
// hash that goes with it, the still forms of animations and the frame clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "base/system/Clock.h"
#include "base/testing/RefusingHeap.h"
#include "graphics/skin/ImageSpec.h"

namespace graphics {
namespace {

// Whatever a test appends to the process-wide list is taken out again.
class ListGuard {
public:
    // Remembers the length on entry, so a guard has to be declared before the test registers
    // anything.
    ListGuard() : size_(ImageSpec::ms_registeredImages.size()) {}
    // The listed descriptors are locals of the test, so entries left behind would point at dead
    // objects in later tests. Trimming back to the old length takes off the newest entries, which
    // works while the test itself only appends.
    ~ListGuard() {
        while (ImageSpec::ms_registeredImages.size() > size_) ImageSpec::ms_registeredImages.popBack();
    }
    std::uint32_t size() const { return size_; }

private:
    std::uint32_t size_;
};

// Covers the words as well as kind and effect, because the builders rely on every payload word
// being zero before they fill their arm.
TEST(ImageSpec, StartsAsAllZeroNoImage) {
    const ImageSpec descriptor;
    EXPECT_EQ(descriptor.kind, 0);
    EXPECT_EQ(descriptor.effect, 0);
    for (std::uint32_t word : descriptor.words) EXPECT_EQ(word, 0u);
}

TEST(ImageSpec, RegistrationConstructorFillsKindOneAndListsOnlyWhenAsked) {
    ListGuard guard;
    static const char16_t kName[] = u"pm_ok.png";
    // addToList is 0 here, so the parent is built in full and the list must keep its length.
    const ImageSpec parent(u"mb_jam_load.png", 41, 1, 0, 0, 1, nullptr);
    EXPECT_EQ(ImageSpec::ms_registeredImages.size(), guard.size());

    // Each argument has a value of its own (42, 0, 3, 8 and the parent's 41), so two fields stored
    // in each other's place would show.
    const ImageSpec child(kName, 42, 0, 1, 3, 8, &parent);
    EXPECT_EQ(child.kind, 1);
    EXPECT_EQ(child.effect, 3);
    EXPECT_EQ(child.named.id, 42);
    EXPECT_EQ(child.named.required, 0);
    EXPECT_EQ(child.named.frames, 8);
    EXPECT_EQ(child.named.baseId, 41);
    EXPECT_EQ(child.named.name, kName);  // pointed at, not copied
    EXPECT_EQ(parent.named.baseId, -1);
    // Asserted rather than expected, because back() on the next line needs an entry to read.
    ASSERT_EQ(ImageSpec::ms_registeredImages.size(), guard.size() + 1);
    EXPECT_EQ(ImageSpec::ms_registeredImages.back(), &child);
    // Registering is the caller's numbering: the constructor takes no number itself.
    const std::int32_t next = ImageSpec::ms_nextImageNumber;
    // Registers with a number chosen by hand; the shared counter must read the same before and
    // after.
    const ImageSpec another(kName, 43, 1, 1, 0, 1, nullptr);
    EXPECT_EQ(ImageSpec::ms_nextImageNumber, next);
}

// Checks that a refused growth costs only the list entry: the constructor still delivers a
// complete descriptor.
TEST(ImageSpec, AListThatCannotGrowLeavesTheDescriptorUnlistedButBuilt) {
    ListGuard guard;
    os::Vector<const ImageSpec*>& list = ImageSpec::ms_registeredImages;
    // Use up the spare slots, so the next entry needs a bigger block.
    static const ImageSpec filler;
    while (list.size() < list.capacity() || list.capacity() == 0) ASSERT_TRUE(list.pushBack(&filler));
    // The list is now exactly full. The capacity test in the loop covers a list that has no block
    // yet, where size and capacity are both 0, and makes it take a first entry; back() below
    // therefore has something to read.
    const std::uint32_t full = list.size();

    os::testing::RefusingHeap heap;
    // Refusal is switched on around the constructor alone, so that the test framework's own
    // allocations are not caught by it.
    heap.refuseAll(true);
    const ImageSpec descriptor(u"ds_warning.png", 7, 1, 1, 0, 1, nullptr);
    heap.refuseAll(false);

    // Shows that the constructor really asked for memory. Without this the test could pass
    // although the append never needed to grow the list.
    EXPECT_GT(heap.refusals(), 0u);
    EXPECT_EQ(list.size(), full);
    EXPECT_NE(list.back(), &descriptor);
    // The fields are filled before the append is tried, so its failure cannot leave them half set.
    EXPECT_EQ(descriptor.kind, 1);
    EXPECT_EQ(descriptor.named.id, 7);
}

// Runs both initialisers over a record that already holds data, where the constructor test could
// only see them work on zeros.
TEST(ImageSpec, InitialisersKeepTheEffectAndTheWordsKindOneDoesNotUse) {
    struct Case {
        const char* what;
        bool byId;
        bool withParent;
        std::int32_t baseId;
    };
    // Both routes to a base id, a parent descriptor and a plain number, must give 17, and both
    // must give -1 when handed null.
    const Case cases[] = {
        {"named with parent", false, true, 17},
        {"named without parent", false, false, -1},
        {"by id with parent id", true, true, 17},
        {"by id without parent id", true, false, -1},
    };
    const ImageSpec parent(u"mb_cloud_sync_in_progress.png", 17, 1, 0, 0, 1, nullptr);
    const std::int32_t parentId = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSpec descriptor;
        descriptor.effect = 2;
        // A marker in the last of the ten words, beyond the end of the kind-1 fields. An
        // initialiser that cleared the whole payload would wipe it out.
        descriptor.words[9] = 0xA5A5A5A5u;
        if (c.byId)
            descriptor.initNamedById(5, 1, 8, c.withParent ? &parentId : nullptr);
        else
            descriptor.initNamed(u"mb_cloud_sync_in_progress_a.png", 5, 1, 8,
                                 c.withParent ? &parent : nullptr);
        EXPECT_EQ(descriptor.kind, 1);
        EXPECT_EQ(descriptor.effect, 2);
        EXPECT_EQ(descriptor.words[9], 0xA5A5A5A5u);
        EXPECT_EQ(descriptor.named.id, 5);
        EXPECT_EQ(descriptor.named.required, 1);
        EXPECT_EQ(descriptor.named.frames, 8);
        EXPECT_EQ(descriptor.named.baseId, c.baseId);
        // One line serves both initialisers: the name must be null for the cases by id and set for
        // the others.
        EXPECT_EQ(descriptor.named.name == nullptr, c.byId);
    }
}

// --- Identity -------------------------------------------------------------

ImageSpec namedImage(std::int32_t id, std::int32_t frames, std::int32_t baseId) {
    ImageSpec d;
    // A negative base id is passed on as a null pointer, which initNamedById stores as -1. The
    // address of the parameter is good enough because it is read during the call and not kept.
    d.initNamedById(id, 1, frames, baseId >= 0 ? &baseId : nullptr);
    return d;
}

// One descriptor of every kind with every payload field set to something other than zero,
// so that a change of any field shows.
ImageSpec sampleOfKind(std::int32_t kind) {
    // The source strip for kind 10: number 40, eight frames, still image 39.
    const ImageSpec strip = namedImage(40, 8, 39);
    switch (kind) {
    case 1:
        return namedImage(12, 1, -1);
    case 2:
        // The corner mask 0x0F selects all four corners, and the edge flags 0x05 are top (1) and
        // left (4).
        return ImageSpec::roundedBox({30, 20}, 0xFF112233u, 0xFF445566u, 0xFF778899u, 1, 5, 0x0F, 0xFFAABBCCu,
                                     0x05);
    case 3:
        return ImageSpec::gradientBox({30, 20}, 0xFF010203u, 0xFF040506u, 0xFF070809u, 1, 1, 1);
    case 4:
        return ImageSpec::shadedDisc(9, 0xFFFFFFFFu, 0xFF000000u, 0xFF0000FFu);
    case 5:
        return ImageSpec::guidancePicture({120, 90}, 45, 3, 1, 0x10203040u, 0xFF808080u, 0xFF202020u,
                                          0xFF00FF00u, 0xFF0000FFu);
    case 6:
        // Both scales are below 1, so they are stored unchanged, and both are exact in binary,
        // which lets the hash test spell out their bits.
        return ImageSpec::scaledImage({64, 48}, namedImage(12, 1, -1), 0.5f, 0.75f);
    case 7:
        return ImageSpec::fadeGradient({30, 20}, 0x80FFFFFFu, 0x00FFFFFFu);
    case 8:
        return ImageSpec::friendAvatarImage(77, 0x1234);
    case 9: {
        // Passed by address because scaledFrame takes null for no content; the value is copied, so
        // a local will do.
        const std::int32_t content = 33;
        return ImageSpec::scaledFrame({64, 48}, namedImage(12, 1, -1), &content, 0.5f, 0.75f);
    }
    case 10: {
        // Fixes the time so that the frame is known: 500 ms after the start, 8 * 500 / 1000 gives
        // frame 4. The source is installed for this block only.
        os::ManualTickSource clock(1500);
        os::ScopedTickSource installed(clock);
        return ImageSpec::animationFrame(strip, 1000);
    }
    case 11:
        return ImageSpec::sourceAvatarImage(0xCAFEBABEu, 48, 40, 1);
    case 12:
        return ImageSpec::vectorImage(5, 6, 40, 30, 2, 3, 0.25f, 0.5f);
    default:
        // Any other number gives the empty descriptor, which the check on the kind in the identity
        // test would catch.
        return ImageSpec();
    }
}

// One change to a sample descriptor. takesPart tells whether it must make the descriptor unequal;
// when it is false, equality and hash must both stay as they were.
struct FieldCase {
    const char* what;
    std::int32_t kind;
    std::function<void(ImageSpec&)> change;
    bool takesPart;
};

// Word i of the payload with the given bits flipped: for the bytes of a word that no field
// of the kind covers.
std::function<void(ImageSpec&)> flipWord(int i, std::uint32_t bits) {
    // Captures by value, since the function runs long after these parameters are gone.
    return [i, bits](ImageSpec& d) { d.words[i] ^= bits; };
}

// Changes one field at a time in a sample of each kind and checks that identity reacts to exactly
// the fields that count. A new field or kind needs its rows here and a sample in sampleOfKind.
TEST(ImageSpecIdentity, EachKindComparesAndHashesByItsOwnFieldsOnly) {
    // Each new value must differ from the one in sampleOfKind, such as id 13 against 12. The masks
    // for spare bytes assume little-endian words: four words precede the box's corner mask, so it
    // is the low byte of word 4 and 0xFFFFFF00 hits just the three bytes beside it.
    const FieldCase cases[] = {
        {"named id", 1, [](ImageSpec& d) { d.named.id = 13; }, true},
        {"named required", 1, [](ImageSpec& d) { d.named.required = 0; }, false},
        {"named frames", 1, [](ImageSpec& d) { d.named.frames = 8; }, false},
        {"named base id", 1, [](ImageSpec& d) { d.named.baseId = 4; }, false},
        {"named name", 1, [](ImageSpec& d) { d.named.name = u"other.png"; }, false},

        {"box width", 2, [](ImageSpec& d) { d.roundedBoxFields.width = 31; }, true},
        {"box height", 2, [](ImageSpec& d) { d.roundedBoxFields.height = 21; }, true},
        {"box fill", 2, [](ImageSpec& d) { d.roundedBoxFields.fill ^= 1; }, true},
        {"box outside", 2, [](ImageSpec& d) { d.roundedBoxFields.outside ^= 1; }, true},
        {"box corner mask", 2, [](ImageSpec& d) { d.roundedBoxFields.cornerMask = 3; }, true},
        {"box border", 2, [](ImageSpec& d) { d.roundedBoxFields.border ^= 1; }, true},
        {"box has border", 2, [](ImageSpec& d) { d.roundedBoxFields.hasBorder = 0; }, true},
        {"box radius", 2, [](ImageSpec& d) { d.roundedBoxFields.radius = -1; }, true},
        {"box edge colour", 2, [](ImageSpec& d) { d.roundedBoxFields.edgeColour ^= 1; }, true},
        {"box edge flags", 2, [](ImageSpec& d) { d.roundedBoxFields.edgeFlags = 0x0A; }, true},
        {"box corner mask word's spare bytes", 2, flipWord(4, 0xFFFFFF00u), false},

        {"gradient width", 3, [](ImageSpec& d) { d.gradientBoxFields.width = 1; }, true},
        {"gradient height", 3, [](ImageSpec& d) { d.gradientBoxFields.height = 1; }, true},
        {"gradient colour A", 3, [](ImageSpec& d) { d.gradientBoxFields.colourA ^= 1; }, true},
        {"gradient colour B", 3, [](ImageSpec& d) { d.gradientBoxFields.colourB ^= 1; }, true},
        {"gradient border", 3, [](ImageSpec& d) { d.gradientBoxFields.border ^= 1; }, true},
        {"gradient vertical", 3, [](ImageSpec& d) { d.gradientBoxFields.vertical = 0; }, true},
        {"gradient has border", 3, [](ImageSpec& d) { d.gradientBoxFields.hasBorder = 0; }, true},
        {"gradient dithered", 3, [](ImageSpec& d) { d.gradientBoxFields.dithered = 0; }, true},
        {"gradient unused words", 3, flipWord(6, 0xFFFFFFFFu), false},

        {"disc radius", 4, [](ImageSpec& d) { d.disc.radius = 10; }, true},
        {"disc light", 4, [](ImageSpec& d) { d.disc.light ^= 1; }, true},
        {"disc dark", 4, [](ImageSpec& d) { d.disc.dark ^= 1; }, true},
        {"disc mark", 4, [](ImageSpec& d) { d.disc.mark ^= 1; }, true},
        {"disc unused words", 4, flipWord(4, 0xFFFFFFFFu), false},

        {"guidance width", 5, [](ImageSpec& d) { d.guidance.width = 121; }, true},
        {"guidance height", 5, [](ImageSpec& d) { d.guidance.height = 91; }, true},
        {"guidance turn", 5, [](ImageSpec& d) { d.guidance.turnAngle = -45; }, true},
        {"guidance type", 5, [](ImageSpec& d) { d.guidance.pictureType = 4; }, true},
        {"guidance flag", 5, [](ImageSpec& d) { d.guidance.flag = 0; }, true},
        {"guidance exits", 5, [](ImageSpec& d) { d.guidance.exitWord ^= 1; }, true},
        {"guidance road", 5, [](ImageSpec& d) { d.guidance.road ^= 1; }, true},
        {"guidance outline", 5, [](ImageSpec& d) { d.guidance.outline ^= 1; }, true},
        {"guidance route", 5, [](ImageSpec& d) { d.guidance.route ^= 1; }, true},
        {"guidance fourth colour", 5, [](ImageSpec& d) { d.guidance.fourth ^= 1; }, true},
        {"guidance flag word's spare bytes", 5, flipWord(4, 0xFFFFFF00u), false},

        {"scaled width", 6, [](ImageSpec& d) { d.scaled.width = 65; }, true},
        {"scaled height", 6, [](ImageSpec& d) { d.scaled.height = 49; }, true},
        {"scaled base id", 6, [](ImageSpec& d) { d.scaled.base.id = 13; }, true},
        {"scaled x scale", 6, [](ImageSpec& d) { d.scaled.xScale = 0.25f; }, true},
        {"scaled y scale", 6, [](ImageSpec& d) { d.scaled.yScale = -1.0f; }, true},
        {"scaled base required", 6, [](ImageSpec& d) { d.scaled.base.required = 0; }, false},
        {"scaled base frames", 6, [](ImageSpec& d) { d.scaled.base.frames = 8; }, false},
        {"scaled base's base id", 6, [](ImageSpec& d) { d.scaled.base.baseId = 3; }, false},
        {"scaled content id word", 6, [](ImageSpec& d) { d.scaled.contentId = 9; }, false},

        {"fade width", 7, [](ImageSpec& d) { d.fade.width = 31; }, true},
        {"fade height", 7, [](ImageSpec& d) { d.fade.height = 21; }, true},
        {"fade colour A", 7, [](ImageSpec& d) { d.fade.colourA ^= 1; }, true},
        {"fade colour B", 7, [](ImageSpec& d) { d.fade.colourB ^= 1; }, true},
        {"fade unused words", 7, flipWord(4, 0xFFFFFFFFu), false},

        {"friend avatar key", 8, [](ImageSpec& d) { d.friendAvatar.avatarKey = 0x1235; }, true},
        {"friend owner", 8, [](ImageSpec& d) { d.friendAvatar.owner = 78; }, true},
        {"friend key word's high half", 8, flipWord(0, 0xFFFF0000u), false},

        {"boxed width", 9, [](ImageSpec& d) { d.scaled.width = 65; }, true},
        {"boxed height", 9, [](ImageSpec& d) { d.scaled.height = 49; }, true},
        {"boxed frame id", 9, [](ImageSpec& d) { d.scaled.base.id = 13; }, true},
        {"boxed content id", 9, [](ImageSpec& d) { d.scaled.contentId = 34; }, true},
        {"boxed x scale", 9, [](ImageSpec& d) { d.scaled.xScale = 0.25f; }, true},
        {"boxed y scale", 9, [](ImageSpec& d) { d.scaled.yScale = 0.25f; }, true},
        {"boxed frame required", 9, [](ImageSpec& d) { d.scaled.base.required = 0; }, false},
        {"boxed frame frames", 9, [](ImageSpec& d) { d.scaled.base.frames = 3; }, false},

        {"animation strip id", 10, [](ImageSpec& d) { d.animation.base.id = 41; }, true},
        {"animation current frame", 10, [](ImageSpec& d) { d.animation.currentFrame = 7; }, false},
        {"animation frames", 10, [](ImageSpec& d) { d.animation.base.frames = 4; }, false},
        {"animation still id", 10, [](ImageSpec& d) { d.animation.base.baseId = 2; }, false},
        {"animation required", 10, [](ImageSpec& d) { d.animation.base.required = 0; }, false},

        {"source key", 11, [](ImageSpec& d) { d.sourceAvatar.sourceKey ^= 1; }, true},
        {"source width", 11, [](ImageSpec& d) { d.sourceAvatar.width = 49; }, true},
        {"source height", 11, [](ImageSpec& d) { d.sourceAvatar.height = 41; }, true},
        {"source asynchronous", 11, [](ImageSpec& d) { d.sourceAvatar.asynchronous = 0; }, true},
        {"source flag word's spare bytes", 11, flipWord(2, 0xFFFFFF00u), false},

        {"vector frame id", 12, [](ImageSpec& d) { d.vector.frameId = -1; }, true},
        {"vector content id", 12, [](ImageSpec& d) { d.vector.contentId = 7; }, true},
        {"vector width", 12, [](ImageSpec& d) { d.vector.width = 1; }, true},
        {"vector height", 12, [](ImageSpec& d) { d.vector.height = 1; }, true},
        {"vector fit with frame", 12, [](ImageSpec& d) { d.vector.fitWithFrame = 0; }, true},
        {"vector fit without frame", 12, [](ImageSpec& d) { d.vector.fitWithoutFrame = 0; }, true},
        {"vector rotation", 12, [](ImageSpec& d) { d.vector.rotation = 1.0f; }, true},
        {"vector tilt", 12, [](ImageSpec& d) { d.vector.tilt = 0.0f; }, true},
        {"vector fit word's spare bytes", 12, flipWord(2, 0xFFFF0000u), false},
        {"vector unused words", 12, flipWord(5, 0xFFFFFFFFu), false},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageSpec a = sampleOfKind(c.kind);
        // Catches a row whose kind has no sample before its result can mislead.
        ASSERT_EQ(a.kind, c.kind);
        ASSERT_TRUE(ImageSpec::equals(a, a));
        // A copy takes the padding along too, so afterwards the records differ only where the
        // change touched them.
        ImageSpec b = a;
        c.change(b);
        // Guards against empty rows: a change that writes the value already there would let every
        // row marked false pass without testing anything.
        ASSERT_NE(std::memcmp(&a, &b, sizeof a), 0) << "the change changed nothing";
        EXPECT_EQ(ImageSpec::equals(a, b), !c.takesPart);
        // Asked both ways round, because equals takes the union arm from its first argument's kind
        // and must still be symmetric.
        EXPECT_EQ(ImageSpec::equals(b, a), !c.takesPart);
        EXPECT_EQ(ImageSpec::differs(a, b), c.takesPart);
        // The hash is checked only for fields that do not count. A field that counts need not move
        // it: the scales of kind 9 decide equality but are not hashed.
        if (!c.takesPart) {
            EXPECT_EQ(ImageSpec::hash(a), ImageSpec::hash(b));
        }
    }
}

// Pins the exact hash values, so a field dropped from a sum, or added to it, shows up even where
// equality is unaffected.
TEST(ImageSpecIdentity, HashesAreTheSumsOfTheFieldsOfTheKind) {
    struct Case {
        std::int32_t kind;
        std::uint32_t expected;
    };
    // The terms repeat the arguments used in sampleOfKind, so the two must be changed together.
    // The unsigned sums wrap: for kind 4, 9 + 0xFFFFFFFF is 8, and the two remaining colours bring
    // it to 0xFE000107. The 3 in the row for kind 3 is its three flags at 1 each.
    const Case cases[] = {
        {1, 12u},
        // Bytes count as numbers for the corner mask and edge flags, 0/1 for the border flag.
        {2, 30u + 20u + 0xFF112233u + 0xFF445566u + 0xFF778899u + 5u + 0xFFAABBCCu + 0x0Fu + 0x05u + 1u},
        {3, 30u + 20u + 0xFF010203u + 0xFF040506u + 0xFF070809u + 3u},
        {4, 9u + 0xFFFFFFFFu + 0xFF000000u + 0xFF0000FFu},
        {5, 120u + 90u + 45u + 3u + 0x10203040u + 0xFF808080u + 0xFF202020u + 0xFF00FF00u + 0xFF0000FFu + 1u},
        {7, 30u + 20u + 0x80FFFFFFu + 0x00FFFFFFu},
        {8, 0x1234u + 77u},
        {9, 64u + 48u + 12u + 33u},  // the scales do not take part in the boxed image's hash
        {10, 40u},
        {11, 0xCAFEBABEu + 48u + 40u + 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ImageSpec::hash(sampleOfKind(c.kind)), c.expected);
    }
    // Kind 6 adds the bit patterns of the scales.
    const ImageSpec scaled = sampleOfKind(6);
    // 0.5f has the bits 0x3F000000 and 0.75f has 0x3F400000.
    EXPECT_EQ(ImageSpec::hash(scaled), 64u + 48u + 12u + 0x3F000000u + 0x3F400000u);
    // Flags that are set count 1 whatever their value.
    ImageSpec flags = sampleOfKind(3);
    // 200 replaces 1 here, so the hash stays the same although equals, which compares the bytes,
    // would tell the two apart.
    flags.gradientBoxFields.vertical = 200;
    EXPECT_EQ(ImageSpec::hash(flags), ImageSpec::hash(sampleOfKind(3)));
}

TEST(ImageSpecIdentity, ScaledImagesStoreAtMostOneAndBothZerosAlike) {
    const ImageSpec base = namedImage(12, 1, -1);
    // 2.5 is cut to 1, while -1 is below the limit and passes through.
    const ImageSpec shrunk = ImageSpec::scaledImage({64, 48}, base, 2.5f, -1.0f);
    EXPECT_EQ(shrunk.scaled.xScale, 1.0f);
    EXPECT_EQ(shrunk.scaled.yScale, -1.0f);  // "no scale given" is kept
    // Two requests that end in the same stored scale are one image, whatever scale was asked for.
    EXPECT_TRUE(ImageSpec::equals(shrunk, ImageSpec::scaledImage({64, 48}, base, 1.0f, -1.0f)));

    const ImageSpec plusZero = ImageSpec::scaledImage({64, 48}, base, 0.0f, 0.5f);
    const ImageSpec minusZero = ImageSpec::scaledImage({64, 48}, base, -0.0f, 0.5f);
    // The zeros must still differ in their sign bit here; otherwise the next two checks would
    // compare identical records and prove nothing.
    ASSERT_NE(std::memcmp(&plusZero, &minusZero, sizeof plusZero), 0);
    EXPECT_TRUE(ImageSpec::equals(plusZero, minusZero));
    EXPECT_EQ(ImageSpec::hash(plusZero), ImageSpec::hash(minusZero));
    // The zero scale adds nothing, which leaves the size, the base id and the bits of 0.5f.
    EXPECT_EQ(ImageSpec::hash(plusZero), 64u + 48u + 12u + 0x3F000000u);

    // The boxed image takes its scales and frame the same way.
    const std::int32_t content = 3;
    // 4.0 is cut to 1 as for kind 6, because scaledFrame goes through scaledImage.
    const ImageSpec boxed = ImageSpec::scaledFrame({64, 48}, base, &content, 4.0f, 0.5f);
    EXPECT_EQ(boxed.kind, 9);
    EXPECT_EQ(boxed.scaled.xScale, 1.0f);
    EXPECT_EQ(boxed.scaled.contentId, 3);
    // Null for the content is stored as -1, so it stays distinct from a content numbered 0.
    EXPECT_EQ(ImageSpec::scaledFrame({64, 48}, base, nullptr, 0.5f, 0.5f).scaled.contentId, -1);
}

// Kind 12 is the one kind whose hash is packed instead of summed, so it has its own table: the id
// in the low 16 bits, width plus height in the high 16.
TEST(ImageSpecIdentity, VectorImagesHashTheirShownIdLowAndTheirSizeHigh) {
    struct Case {
        const char* what;
        std::int16_t frameId, contentId;
        std::uint32_t expected;
    };
    // The size is 40 by 30 throughout, hence 70 in the high half. The first two rows differ only
    // in the frame and hash alike, because the content id wins when there is one. In the last row
    // -1 must appear as 0xFFFF and leave the 70 intact.
    const Case cases[] = {
        {"content id", 5, 300, 300u | (70u << 16)},
        {"no frame: content id", -1, 300, 300u | (70u << 16)},
        {"no content: frame id", 5, -1, 5u | (70u << 16)},
        {"neither", -1, -1, 0xFFFFu | (70u << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ImageSpec::hash(ImageSpec::vectorImage(c.frameId, c.contentId, 40, 30, 1, 2, 0.5f, 0.0f)),
                  c.expected);
    }
    // Width and height are added before they are placed high: 65535 + 2 wraps into 1.
    EXPECT_EQ(ImageSpec::hash(ImageSpec::vectorImage(-1, 9, 65535, 2, 0, 0, 0.0f, 0.0f)), 9u | (1u << 16));

    // Only a content and a size are given, so the frame must come out as -1, not as 0, which would
    // be a number like any other.
    const ImageSpec sized = ImageSpec::vectorImageOfSize(9, {40, 30});
    EXPECT_EQ(sized.vector.frameId, -1);
    EXPECT_EQ(sized.vector.contentId, 9);
    EXPECT_EQ(sized.vector.width, 40);
    EXPECT_EQ(sized.vector.height, 30);

    ImageSpec full = ImageSpec::vectorImage(5, 6, 40, 30, 2, 3, 0.25f, 0.5f);
    // Set by hand because the builders leave the effect at 0; the check at the end needs an effect
    // that frameOnly can drop.
    full.effect = 2;
    const ImageSpec frame = ImageSpec::frameOnly(full);
    // The frame, the size and the two fit bytes survive, while content, rotation and tilt are
    // reset.
    EXPECT_TRUE(ImageSpec::equals(frame, ImageSpec::vectorImage(5, -1, 40, 30, 2, 3, 0.0f, 0.0f)));
    EXPECT_EQ(frame.effect, 0);
}

// Identity needs more than a matching payload: records with the same ten words must still differ
// when kind or effect does.
TEST(ImageSpecIdentity, KindAndEffectSeparateDescriptorsWithTheSamePayload) {
    for (std::int32_t kind = 1; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        const ImageSpec a = sampleOfKind(kind);
        // Starts at 0 so that an image is also held against the value for no image.
        for (std::int32_t other = 0; other <= 12; ++other) {
            if (other == kind) continue;
            ImageSpec b = a;
            // Only the number changes and the payload stays bit for bit. The pair 6 and 9 matters
            // most, as both kinds use the same struct.
            b.kind = other;
            EXPECT_FALSE(ImageSpec::equals(a, b)) << "kind " << other;
        }
        ImageSpec tinted = a;
        tinted.effect = 4;
        EXPECT_FALSE(ImageSpec::equals(a, tinted));
        // For kind 10 this is a separate path: sameAnimationFrame compares the effect itself there
        // instead of calling equals.
        EXPECT_FALSE(ImageSpec::sameAnimationFrame(a, tinted));
    }
    // No image equals no image; a kind outside the table equals nothing, itself included.
    EXPECT_TRUE(ImageSpec::equals(ImageSpec(), ImageSpec()));
    EXPECT_EQ(ImageSpec::hash(ImageSpec()), 0u);
    // One number past each end of the table, to reach the default branches of both equals and
    // hash.
    for (std::int32_t kind : {13, -1}) {
        ImageSpec odd = sampleOfKind(1);
        odd.kind = kind;
        EXPECT_FALSE(ImageSpec::equals(odd, odd));
        EXPECT_EQ(ImageSpec::hash(odd), 0u);
    }
}

TEST(ImageSpecIdentity, StillFormsOfAnimationsFollowTheKeepSwitch) {
    // Built with effect 3 and left off the list. There is no parent, so the base id is put in by
    // hand below.
    const ImageSpec strip(u"mb_jam_load_a.png", 18, 1, 0, 3, 8, nullptr);
    ImageSpec animation = strip;
    animation.named.baseId = 17;

    // Without keep, a strip of eight frames is replaced by its still image: the base id 17 becomes
    // the id, and the effect is carried over.
    const ImageSpec still = ImageSpec::resolvedForm(animation, false);
    EXPECT_EQ(still.kind, 1);
    EXPECT_EQ(still.named.id, 17);
    EXPECT_EQ(still.named.required, 0);
    EXPECT_EQ(still.named.frames, 1);
    EXPECT_EQ(still.named.baseId, -1);
    EXPECT_EQ(still.named.name, nullptr);
    EXPECT_EQ(still.effect, 3);

    const ImageSpec kept = ImageSpec::resolvedForm(animation, true);
    // With keep the record comes back byte for byte, name pointer included.
    EXPECT_EQ(std::memcmp(&kept, &animation, sizeof kept), 0);

    // A frame of the animation resolves to the same still image.
    os::ManualTickSource clock(250);
    os::ScopedTickSource installed(clock);
    ImageSpec frame = ImageSpec::animationFrame(animation, 0);
    // animationFrame gives effect 0, so the strip's effect is set here; otherwise the two still
    // forms would differ in that word.
    frame.effect = 3;
    const ImageSpec frameStill = ImageSpec::resolvedForm(frame, false);
    // Comparing all bytes works because resolvedForm starts each still form from a zeroed record.
    // The frame and the strip thus lead to one and the same descriptor.
    EXPECT_EQ(std::memcmp(&frameStill, &still, sizeof still), 0);
    const ImageSpec frameKept = ImageSpec::resolvedForm(frame, true);
    EXPECT_EQ(std::memcmp(&frameKept, &frame, sizeof frame), 0);

    // Still images and other kinds are copied as they are, unused words included.
    for (std::int32_t kind : {1, 2, 6, 12}) {
        SCOPED_TRACE(kind);
        ImageSpec d = sampleOfKind(kind);
        // Word 9 holds the edge flags in kind 2 and is unused in kinds 1, 6 and 12. Changing it
        // shows that the copy takes all ten words and not just the fields of the kind.
        d.words[9] ^= 0x5A5A5A5Au;
        const ImageSpec out = ImageSpec::resolvedForm(d, false);
        EXPECT_EQ(std::memcmp(&out, &d, sizeof d), 0);
    }
}

// Drives the frame formula from a clock set by hand, through the start, the end of a cycle and a
// wrap of the counter.
TEST(ImageSpecIdentity, AnimationFramesRunOnceASecondOnTheTickCounter) {
    const ImageSpec strip = namedImage(40, 8, 39);
    struct Case {
        std::uint32_t start, now;
        std::int32_t frame;
    };
    // With eight frames a frame lasts 125 ms. 999 ms gives 7992 / 1000, cut to 7, and 1000 ms
    // starts again at 0. 2124 ms leaves 124 after the whole seconds, just short of frame 1. 356 ms
    // gives 2848 / 1000, cut to 2.
    const Case cases[] = {
        {5000, 5000, 0},       {5000, 5999, 7}, {5000, 6000, 0},
        {5000, 5500, 4},       {5000, 7124, 0},  // 2124 ms: a full second after the 1124th
        {0xFFFFFF00u, 100, 2},                   // the counter wrapped: 356 ms have passed
    };
    os::ManualTickSource clock;
    os::ScopedTickSource installed(clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        // animationFrame reads the clock when called, so the time has to be set first.
        clock.set(c.now);
        const ImageSpec frame = ImageSpec::animationFrame(strip, c.start);
        EXPECT_EQ(frame.kind, 10);
        // Number, frame count and still image are carried into the frame, so it can be resolved
        // later without the strip at hand.
        EXPECT_EQ(frame.animation.base.id, 40);
        EXPECT_EQ(frame.animation.base.frames, 8);
        EXPECT_EQ(frame.animation.base.baseId, 39);
        EXPECT_EQ(frame.animation.currentFrame, c.frame);
    }
    // Frames of one animation are one image; only sameAnimationFrame tells them apart.
    clock.set(100);
    // 100 ms gives frame 0 and 900 ms gives frame 7, so the two records really differ in their
    // current frame.
    const ImageSpec first = ImageSpec::animationFrame(strip, 0);
    clock.set(900);
    const ImageSpec later = ImageSpec::animationFrame(strip, 0);
    EXPECT_TRUE(ImageSpec::equals(first, later));
    EXPECT_EQ(ImageSpec::hash(first), ImageSpec::hash(later));
    EXPECT_FALSE(ImageSpec::sameAnimationFrame(first, later));
    EXPECT_TRUE(ImageSpec::sameAnimationFrame(first, first));
    // The strip has the same id but is of kind 1, so it does not pass as one of its own frames.
    EXPECT_FALSE(ImageSpec::sameAnimationFrame(first, strip));
    // For other kinds it is plain equality.
    EXPECT_TRUE(ImageSpec::sameAnimationFrame(strip, namedImage(40, 1, -1)));
}

}  // namespace
}  // namespace graphics
