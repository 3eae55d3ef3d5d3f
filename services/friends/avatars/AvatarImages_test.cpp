// Picture files and avatars for the image cache: the background loader's
// list, a cancel during a read, the fitting rule, and the avatar loader over
// a store whose files the test writes.
#include "services/friends/avatars/AvatarImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "graphics/testing/PngWriter.h"
#include "net/requests/EndpointTable.h"
#include "services/friends/avatars/AvatarStore.h"

namespace services {
namespace {

// Upper bound for each blocking wait below, so that a loader that gets stuck fails a test instead
// of hanging the run.
constexpr auto kPatience = std::chrono::seconds(10);

// Builds the bytes of a plain PNG in memory. Colour type 2 is truecolour without alpha, three
// bytes a pixel, so each row must hold width * 3 bytes: 180 for a picture 60 wide.
std::string pngOf(std::uint32_t width, std::uint32_t height) {
    graphics::testing::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = 2;
    for (std::uint32_t y = 0; y < height; ++y)
        picture.rows.push_back(std::vector<std::uint8_t>(width * 3, 0x40));
    const std::vector<std::uint8_t> bytes = graphics::testing::writePng(picture);
    return std::string(bytes.begin(), bytes.end());
}

os::RefPtr<graphics::Bitmap> pictureOf(std::int32_t width, std::int32_t height) {
    return os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(width, height));
}

// Each n gives a path of its own and so a descriptor of its own; calling it twice with the same n
// gives descriptors that compare equal, which the list tests rely on. The final true asks for
// background loading, and the box is 10 x 10.
graphics::ImageSpec backgroundDescriptor(int n) {
    graphics::ImageSpec descriptor;
    setImageFile(descriptor, os::String(u"\\pictures\\p").concat(os::String::format(u"%d", n)), 10, 10, true);
    return descriptor;
}

// A read that waits for the test: the loader thread stays inside it until
// the gate opens, and the test can tell when it got there.
class Gate {
public:
    // The wait releases the mutex, so waitEntered and open can run while the loader thread is held
    // here. Once the gate is open the predicate holds at once and later reads pass straight
    // through. The path is ignored: every read gives a 40 x 20 picture.
    os::RefPtr<graphics::Bitmap> read(const os::String&) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait_for(lock, kPatience, [&] { return open_; });
        return pictureOf(40, 20);
    }
    // Counts reads since the gate was made and never resets, hence the >= in the predicate. False
    // means the patience ran out first.
    bool waitEntered(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return entered_ >= count; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

// What the loader handed over. The callbacks fill it while the test body reads it, so the list has
// a mutex and the counter is atomic.
struct Delivered {
    std::mutex mutex;
    std::vector<std::pair<graphics::ImageSpec, graphics::Point>> pictures;
    std::atomic<int> updates{0};
    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return pictures.size();
    }
};

class ImageFileLoaderTest : public ::testing::Test {
protected:
    // The picture is measured before the reference is dropped: only its size is kept, next to its
    // descriptor. The callbacks capture this and use gate and delivered, so both must outlive the
    // loader.
    ImageFileLoaderTest()
        : loader({[this](const os::String& path) { return gate.read(path); },
                  [this](const graphics::ImageSpec& descriptor, os::RefPtr<graphics::Bitmap>&& picture) {
                      std::lock_guard<std::mutex> lock(delivered.mutex);
                      delivered.pictures.push_back({descriptor, {picture->width(), picture->height()}});
                      picture = nullptr;
                  },
                  [this] { ++delivered.updates; }}) {}
    // Runs before the members are destroyed. A test that stops early at a failed ASSERT may leave
    // a read held at the gate, and the loader's destruction would then have to wait for it.
    ~ImageFileLoaderTest() override { gate.open(); }

    // Polls until nothing is being read and nothing is listed. That says nothing about the thread
    // itself, so the tests call waitFor afterwards before they look at the results.
    bool waitIdle() {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (loader.current().kind != 0 || !loader.queued().empty())
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    Gate gate;
    Delivered delivered;
    // Declared last, so it is destroyed first, while the gate and the record its callbacks use
    // still exist.
    ImageFileLoader loader;
};

TEST_F(ImageFileLoaderTest, TheListKeepsTheNewestThirtyOneAndMovesAListedDescriptorToTheFront) {
    loader.enqueue(backgroundDescriptor(0));
    // Descriptor 0 must have left the list for the reader before the others come in; otherwise it
    // would take one of the 31 places and the counts below would shift.
    ASSERT_TRUE(gate.waitEntered(1));
    for (int n = 1; n <= 32; ++n) loader.enqueue(backgroundDescriptor(n));
    std::list<graphics::ImageSpec> list = loader.queued();
    // 32 requests meet a limit of 31: the oldest, 1, falls off the back and 2 to 32 remain, newest
    // in front.
    ASSERT_EQ(31u, list.size());
    EXPECT_TRUE(graphics::ImageSpec::equals(backgroundDescriptor(32), list.front()));
    EXPECT_TRUE(graphics::ImageSpec::equals(backgroundDescriptor(2), list.back()));  // 1 was dropped

    loader.enqueue(backgroundDescriptor(10));
    list = loader.queued();
    EXPECT_EQ(31u, list.size());
    EXPECT_TRUE(graphics::ImageSpec::equals(backgroundDescriptor(10), list.front()));
    EXPECT_EQ(1, std::count_if(list.begin(), list.end(), [](const graphics::ImageSpec& s) {
                  return graphics::ImageSpec::equals(s, backgroundDescriptor(10));
              }));
    // The descriptor being read is not queued again.
    loader.enqueue(backgroundDescriptor(0));
    EXPECT_EQ(31u, loader.queued().size());

    gate.open();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(loader.waitFor(10000));
    // The picture held at the gate plus the 31 listed ones. The order is 0, then 10, because the
    // list is served from the front and 10 was moved there last.
    EXPECT_EQ(32u, delivered.count());
    EXPECT_TRUE(graphics::ImageSpec::equals(backgroundDescriptor(0), delivered.pictures[0].first));
    EXPECT_TRUE(graphics::ImageSpec::equals(backgroundDescriptor(10), delivered.pictures[1].first));
    EXPECT_EQ(32, delivered.updates.load());
    // Fitted into 10 x 10 from 40 x 20.
    EXPECT_EQ(10, delivered.pictures[0].second.x);
    // The width limits: 10 / 40 is a quarter, and a quarter of 20 is 5.
    EXPECT_EQ(5, delivered.pictures[0].second.y);

    // The thread ended with its list; the next request starts it again.
    loader.enqueue(backgroundDescriptor(1));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(loader.waitFor(10000));
    EXPECT_EQ(33u, delivered.count());
}

// The cancel has to take effect at once, with the read still held at the gate, and the picture
// that read returns later must reach neither callback.
TEST_F(ImageFileLoaderTest, ACancelDuringTheReadDropsThePicture) {
    loader.enqueue(backgroundDescriptor(0));
    loader.enqueue(backgroundDescriptor(1));
    // Without this wait the cancel could come before the read began, and the test would only show
    // that a list can be emptied.
    ASSERT_TRUE(gate.waitEntered(1));
    loader.cancel();
    EXPECT_EQ(0, loader.current().kind);
    EXPECT_TRUE(loader.queued().empty());
    gate.open();
    ASSERT_TRUE(loader.waitFor(10000));
    EXPECT_EQ(0u, delivered.count());
    EXPECT_EQ(0, delivered.updates.load());
}

// A wanted side of 0 is free and follows the other one; two zeros keep the size. With both given,
// the tighter side wins and small pictures are enlarged too: 10 x 10 into 40 x 30 becomes 30 x 30.
// Fractions are cut: 3 x 7 at width 2 gives 7 * 2 / 3 = 4.67, so 4.
TEST(FitImage, ScalesInFloatingPointAndTruncates) {
    const struct Case {
        std::int32_t width, height, wantW, wantH, gotW, gotH;
    } cases[] = {
        {400, 300, 100, 0, 100, 75},
        {400, 300, 100, 100, 100, 75},
        {400, 300, 0, 150, 200, 150},
        {400, 300, 0, 0, 400, 300},
        {3, 7, 2, 0, 2, 4},
        {300, 400, 100, 100, 75, 100},
        {10, 10, 40, 30, 30, 30},
        // The limiting side keeps the length asked for: one scale factor
        // for both sides left it a pixel short.
        {100, 198, 100, 100, 50, 100},
        {100, 171, 100, 100, 58, 100},
        {1, 7, 8, 31, 4, 31},
    };
    for (const Case& c : cases) {
        const os::RefPtr<graphics::Bitmap> fitted = fitImage(pictureOf(c.width, c.height), c.wantW, c.wantH);
        ASSERT_TRUE(fitted) << c.width << "x" << c.height << " into " << c.wantW << "x" << c.wantH;
        EXPECT_EQ(c.gotW, fitted->width())
            << c.width << "x" << c.height << " into " << c.wantW << "x" << c.wantH;
        EXPECT_EQ(c.gotH, fitted->height())
            << c.width << "x" << c.height << " into " << c.wantW << "x" << c.wantH;
    }
}

TEST(ImageFileRegistry, KeysArePathCrcsAndDescriptorsCarryThem) {
    const os::String path(u"\\pictures\\a.png");
    const std::uint32_t key = registerImageFile(path);
    EXPECT_EQ(avatarKeyOfUrl(path), key);  // the same CRC of UTF-16LE bytes
    EXPECT_TRUE(imageFilePath(key).equals(path));
    // A key nobody registered gives an empty path rather than an error.
    EXPECT_TRUE(imageFilePath(key + 1).isEmpty());
    graphics::ImageSpec descriptor;
    setImageFile(descriptor, path, 100, 0, false);
    EXPECT_EQ(11, descriptor.kind);
    EXPECT_EQ(key, descriptor.sourceAvatar.sourceKey);
    EXPECT_EQ(100, descriptor.sourceAvatar.width);
    EXPECT_EQ(0, descriptor.sourceAvatar.height);
    EXPECT_EQ(0, descriptor.sourceAvatar.asynchronous);
}

class AvatarImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.makeFolder("Avatars");
        root.makeFolder("pictures");
        AvatarStoreParts parts;
        parts.folder = os::Path(u"\\Avatars");
        parts.endpoints = &endpoints;  // no avatar host: nothing downloads
        // With a base width of 48 the size classes 0, 1 and 2 come to 32, 48 and 64 pixels, which
        // is why the tests below use files ending in _64.
        parts.baseWidth = [] { return 48; };
        // A fixed time keeps the store's age and retry checks independent of the machine's clock.
        parts.clock = [] { return os::DateTime::fromUnixTime(1800000000u); };
        parts.redrawMap = [] {};
        store = std::make_unique<AvatarStore>(parts);
    }

    os::testing::TempDeviceRoot root;
    net::EndpointTable endpoints;
    // Declared after root and endpoints because it uses both to the end: its destructor writes the
    // usage file into the folder, and it holds a pointer to the table.
    std::unique_ptr<AvatarStore> store;
    ImageFileLoader loader;
};

TEST_F(AvatarImagesTest, AnAvatarIsReadUnscaledAndABadFileIsReported) {
    AvatarImages images(store.get(), loader);
    graphics::ImageSpec descriptor;
    requestAvatarImage(descriptor, 0xabc, 2, *store);
    EXPECT_EQ(8, descriptor.kind);
    EXPECT_EQ(64, descriptor.friendAvatar.avatarKey);  // the pixel size
    EXPECT_EQ(0xabcu, descriptor.friendAvatar.owner);  // the avatar key

    // The key 0xabc was never registered with a URL, so the store finds no file and has nothing to
    // download either.
    EXPECT_FALSE(images.makeFriendAvatar(descriptor));  // no file yet
    root.writeFile("Avatars/abc_64.png", pngOf(60, 60));
    const os::RefPtr<graphics::Bitmap> picture = images.makeFriendAvatar(descriptor);
    ASSERT_TRUE(picture);
    // The file is 60 pixels wide although the descriptor asks for 64; getting 60 back shows that
    // nothing was scaled.
    EXPECT_EQ(60, picture->width());

    root.writeFile("Avatars/abc_64.png", "not a picture");
    EXPECT_FALSE(images.makeFriendAvatar(descriptor));
    // The undecodable file is gone from the folder, so the next request can't run into it again.
    EXPECT_FALSE(root.existsOnHost("Avatars/abc_64.png"));
}

TEST_F(AvatarImagesTest, APictureFileIsFittedAtOnceOrQueued) {
    AvatarImages images(store.get(), loader);
    root.writeFile("pictures/photo.png", pngOf(400, 300));
    graphics::ImageSpec descriptor;
    setImageFile(descriptor, os::String(u"\\pictures\\photo.png"), 100, 0, false);
    const os::RefPtr<graphics::Bitmap> picture = images.makeSourceAvatar(descriptor);
    ASSERT_TRUE(picture);
    EXPECT_EQ(100, picture->width());
    // Only the width is given, so the height follows: 300 * 100 / 400 = 75.
    EXPECT_EQ(75, picture->height());

    setImageFile(descriptor, os::String(u"\\pictures\\missing.png"), 100, 0, false);
    EXPECT_FALSE(images.makeSourceAvatar(descriptor));
    // The widgets' own file pictures are still served.
    const os::RefPtr<graphics::Bitmap> widget =
        images.makeSourceAvatar(ui::FileImageSource::describe(os::String(u"\\pictures\\photo.png"), 40, 40));
    ASSERT_TRUE(widget);
    EXPECT_EQ(40, widget->width());
    EXPECT_EQ(30, widget->height());

    images.cancelPending();
    setImageFile(descriptor, os::String(u"\\pictures\\photo.png"), 100, 0, true);
    // The same file that was returned at once above now yields nothing, because the asynchronous
    // flag sends it to the loader's list.
    EXPECT_FALSE(images.makeSourceAvatar(descriptor));
    images.cancelPending();
    EXPECT_TRUE(loader.queued().empty());
}

}  // namespace
}  // namespace services
