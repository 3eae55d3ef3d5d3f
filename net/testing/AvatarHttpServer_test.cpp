// The avatar server as the program meets it: the program's HTTP client asks,
// the program's PNG reader decodes what came back.
#include "net/testing/AvatarHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/streams/MemoryStreams.h"
#include "base/text/Encoding.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "net/http/HttpConnection.h"
#include "net/testing/FakeLookup.h"

namespace net::testing {
namespace {

// The program's Argb32 pixel (0xAABBGGRR) of an opaque 0xAARRGGBB colour.
std::uint32_t programPixel(std::uint32_t argb) {
    // Alpha and green stay in place while red and blue change places: 0xFF2080C0 becomes
    // 0xFFC08020.
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// Status 0 stands for no response at all, so a failed fetch cannot match a status the tests
// expect.
struct Fetched {
    std::int32_t status = 0;
    std::string body;
};

class AvatarHttpServerTest : public ::testing::Test {
protected:
    AvatarHttpServerTest() { lookup.answer("127.0.0.1", {{127, 0, 0, 1}}); }

    // Copies the status and the whole body out while the connection is still in scope. A missing
    // response is reported with EXPECT because the ASSERT macros return without a value, which
    // this function cannot do.
    Fetched fetch(const std::string& url) {
        HttpConnection connection(nullptr, nullptr);
        const os::String target = os::fromUtf8(url.data(), url.size());
        HttpResponse* response = connection.send(HttpRequest(URI(target), HttpRequest::kHttp11));
        EXPECT_NE(response, nullptr) << os::toUtf8String(connection.errorText());
        Fetched fetched;
        if (response == nullptr) return fetched;
        fetched.status = response->status();
        // The body is gathered block by block until a read gives 0. Appending with a count keeps
        // the zero bytes that a PNG contains.
        char block[4096];
        while (std::uint32_t got = response->read(block, sizeof block)) fetched.body.append(block, got);
        return fetched;
    }

    // The order matters: scoped refers to lookup, so lookup is built first and destroyed after it.
    FakeLookup lookup;
    ScopedResolver scoped{lookup};
    AvatarHttpServer server;
};

TEST_F(AvatarHttpServerTest, ServesEachAvatarAsAPngOfTheAskedSize) {
    server.addAvatar("7", 0xFF2080C0);
    server.addAvatar("anna", 0xFF00FF00);
    EXPECT_EQ(server.avatarUrl("7"), "http://127.0.0.1:" + std::to_string(server.port()) + "/avatar?u=7");

    struct Case {
        std::string name;
        std::uint32_t size;
        std::uint32_t argb;
    };
    // The sizes include both ends of the allowed range, 1 and kMaxSize, and two names with
    // different colours show that the name selects the colour.
    for (const Case& c : {Case{"7", 48, 0xFF2080C0}, Case{"7", 1, 0xFF2080C0}, Case{"anna", 32, 0xFF00FF00},
                          Case{"7", AvatarHttpServer::kMaxSize, 0xFF2080C0}}) {
        SCOPED_TRACE(c.name + " at " + std::to_string(c.size));
        const Fetched fetched =
            fetch(server.avatarUrl(c.name) + "&size=" + std::to_string(c.size) + "&format=png");
        // Stops here on an error reply, whose text body could not be decoded as a picture.
        ASSERT_EQ(fetched.status, 200);
        os::CMemoryInputStream stream(reinterpret_cast<const std::uint8_t*>(fetched.body.data()),
                                      static_cast<std::uint32_t>(fetched.body.size()));
        std::unique_ptr<graphics::Surface> picture(
            graphics::PngFile::read(stream, nullptr, 1, graphics::Argb32));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, static_cast<std::int32_t>(c.size));
        EXPECT_EQ(picture->height, static_cast<std::int32_t>(c.size));
        const auto pixel = [&](std::int32_t x, std::int32_t y) {
            // The row is read as 32-bit values because the picture was asked for as Argb32.
            return reinterpret_cast<const std::uint32_t*>(picture->row(y))[x];
        };
        EXPECT_EQ(pixel(0, 0), programPixel(c.argb));
        // The opposite corner shows that the colour reaches the last row and column; at size 1 it
        // is the same pixel as before.
        EXPECT_EQ(pixel(picture->width - 1, picture->height - 1), programPixel(c.argb));
    }
    // A later colour replaces the first.
    server.addAvatar("7", 0xFF0000FF);
    const Fetched again = fetch(server.avatarUrl("7") + "&size=2&format=png");
    os::CMemoryInputStream stream(reinterpret_cast<const std::uint8_t*>(again.body.data()),
                                  static_cast<std::uint32_t>(again.body.size()));
    std::unique_ptr<graphics::Surface> picture(graphics::PngFile::read(stream, nullptr, 1, graphics::Argb32));
    ASSERT_NE(picture, nullptr);
    // Pixel (1, 1) is the last of the 2 × 2 picture; programPixel turns 0xFF0000FF into
    // 0xFFFF0000.
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(picture->row(1))[1], programPixel(0xFF0000FF));
}

TEST_F(AvatarHttpServerTest, RefusesWhatItCannotServe) {
    // The name must be known, or the rows that expect 400 would end at the name check with 404.
    server.addAvatar("7", 0xFF2080C0);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    struct Case {
        const char* what;
        std::string path;
        std::int32_t status;
    };
    // Each avatar row departs from a good request in one point, so its status can be put down to
    // that point. Size 513 is the first above kMaxSize, and "/avatars" shows that a longer path is
    // not taken for the route.
    for (const Case& c : {
             Case{"an unknown name", "/avatar?u=8&size=48&format=png", 404},
             Case{"no name", "/avatar?size=48&format=png", 404},
             Case{"an unknown path", "/avatars?u=7&size=48&format=png", 404},
             Case{"the root", "/", 404},
             Case{"another format", "/avatar?u=7&size=48&format=jpeg", 400},
             Case{"no format", "/avatar?u=7&size=48", 400},
             Case{"size 0", "/avatar?u=7&size=0&format=png", 400},
             Case{"a size above the limit", "/avatar?u=7&size=513&format=png", 400},
             Case{"a size that is no number", "/avatar?u=7&size=4x&format=png", 400},
             Case{"no size", "/avatar?u=7&format=png", 400},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fetch(base + c.path).status, c.status);
    }
}

}  // namespace
}  // namespace net::testing
