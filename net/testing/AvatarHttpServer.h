// The avatar server of the friends feature for tests and the local services
// host: a ScriptedHttpServer on which "/avatar?u=NAME&size=N&format=png"
// answers a PNG of N × N pixels in the colour given for NAME, written with
// libpng (apart from the program's own codecs, which the tests judge).  An
// unknown path or name is answered 404, a size outside 1..kMaxSize or a
// format other than "png" 400.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "net/testing/ScriptedHttpServer.h"

namespace net::testing {

class AvatarHttpServer {
public:
    static constexpr std::uint32_t kMaxSize = 512;

    // Listens at once; throws std::runtime_error when it cannot.
    AvatarHttpServer();
    AvatarHttpServer(const AvatarHttpServer&) = delete;
    AvatarHttpServer& operator=(const AvatarHttpServer&) = delete;

    // NAME's avatar from now on, in the colour argb (alpha in the top
    // byte, not premultiplied).  NAME is matched as it stands in the
    // query: letters, digits, '-' and '_' keep it clear of encoding.
    void addAvatar(const std::string& name, std::uint32_t argb);
    // "http://127.0.0.1:<port>/avatar?u=NAME": what the friends server
    // hands out as the avatar URL, the client adding size and format.
    std::string avatarUrl(const std::string& name) const;

    std::uint16_t port() const { return http_.port(); }
    // The requests and the bounded waits of the server underneath.
    ScriptedHttpServer& http() { return http_; }

private:
    Reply answer(const RecordedRequest& request);

    std::mutex lock_;
    std::map<std::string, std::uint32_t> avatars_;
    // Last: stopped first, so that no answer runs on a member gone.
    ScriptedHttpServer http_;
};

// A square PNG of size × size pixels in argb, 8-bit RGBA, made with libpng;
// empty when libpng refuses.
std::string squarePng(std::uint32_t size, std::uint32_t argb);

}  // namespace net::testing
