/*
 * Answers avatar requests with a PNG drawn on the spot. The route registered in the constructor
 * passes each request to answer, which picks the query apart with queryValue, looks the colour up
 * in avatars_ and has squarePng encode the picture. lock_ guards avatars_, which addAvatar may
 * change while requests are being answered.
 */
#include "net/testing/AvatarHttpServer.h"

#include <png.h>

#include <cstring>
#include <utility>
#include <vector>

namespace net::testing {

namespace {

// Puts the value of name in a query "a=1&b=2" into value; false when no
// pair has that name.
bool queryValue(const std::string& query, const std::string& name, std::string& value) {
    std::size_t at = 0;
    // After the last pair, at becomes size + 1 and ends the loop; at equal to size is still a
    // valid start for substr.
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        const std::size_t equals = pair.find('=');
        // Compares everything before the '=', so a name that is only a prefix does not match. The
        // first matching pair wins.
        if (equals != std::string::npos && pair.compare(0, equals, name) == 0) {
            value = pair.substr(equals + 1);
            return true;
        }
        at = end + 1;
    }
    return false;
}

// A decimal number of at most four digits, or 0.
std::uint32_t sizeOf(const std::string& text) {
    // Four digits cannot overflow the sum. Bad text gives 0, which the caller refuses just like a
    // real 0: "48" gives 48, "4x" gives 0.
    if (text.empty() || text.size() > 4) return 0;
    std::uint32_t size = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        size = size * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return size;
}

}  // namespace

std::string squarePng(std::uint32_t size, std::uint32_t argb) {
    std::vector<png_byte> pixels(static_cast<std::size_t>(size) * size * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // PNG_FORMAT_RGBA wants the bytes in the order red, green, blue, alpha: 0xFF2080C0 is
        // stored as 20 80 C0 FF.
        pixels[i] = static_cast<png_byte>(argb >> 16);
        pixels[i + 1] = static_cast<png_byte>(argb >> 8);
        pixels[i + 2] = static_cast<png_byte>(argb);
        pixels[i + 3] = static_cast<png_byte>(argb >> 24);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = size;
    image.height = size;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // With a null buffer libpng only reports the size needed, in bytes; the second call writes
    // into a string of that size. The row stride 0 means rows without padding.
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    std::string out(bytes, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    out.resize(bytes);
    return out;
}

AvatarHttpServer::AvatarHttpServer() {
    http_.route("/avatar", [this](const RecordedRequest& request) { return answer(request); });
}

void AvatarHttpServer::addAvatar(const std::string& name, std::uint32_t argb) {
    std::lock_guard<std::mutex> guard(lock_);
    avatars_.insert_or_assign(name, argb);
}

std::string AvatarHttpServer::avatarUrl(const std::string& name) const {
    return http_.url("/avatar?u=" + name);
}

Reply AvatarHttpServer::answer(const RecordedRequest& request) {
    const std::size_t mark = request.path.find('?');
    const std::string query = mark == std::string::npos ? std::string() : request.path.substr(mark + 1);
    std::string name, size, format;
    if (!queryValue(query, "u", name)) return Reply::text(404, "no avatar named");
    std::uint32_t argb = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = avatars_.find(name);
        if (found == avatars_.end()) return Reply::text(404, "no avatar " + name);
        // The colour is copied out so that the encoding below runs without the lock.
        argb = found->second;
    }
    if (!queryValue(query, "format", format) || format != "png") return Reply::text(400, "format=png only");
    // A missing size and an unreadable one both become 0 and share the 400 answer.
    const std::uint32_t pixels = queryValue(query, "size", size) ? sizeOf(size) : 0;
    if (pixels == 0 || pixels > kMaxSize) return Reply::text(400, "size 1 to " + std::to_string(kMaxSize));
    std::string png = squarePng(pixels, argb);
    if (png.empty()) return Reply::text(500, "libpng refused");
    return Reply::text(200, std::move(png), {{"Content-Type", "image/png"}});
}

}  // namespace net::testing
