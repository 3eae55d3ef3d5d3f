// What a "push_notification" link asks the program to do, read from the
// bytes the link carries.  The message classes live above the application
// core (proto/), so the link command sees them only through this interface,
// which proto/push/PushActionDecoder implements and the program hands to the
// commands at start-up.
//
// The chain from link to action: the command percent-decodes its argument
// and Base64-decodes the text into bytes (app/uri/UriCommands.cpp); the
// decoder parses those bytes as the push action and the action message it
// holds.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {
class ByteBuffer;
}  // namespace os

namespace app {

struct PushAction {
    enum class Kind { ShowNews, ShowMarket };

    // A message without its kind shows the news.
    Kind kind = Kind::ShowNews;
    // Show-news only: the news item, 0 when the action does not name one.
    std::uint32_t newsId = 0;
    // Show-market only: whether the action names a product, and which.
    bool hasProduct = false;
    os::String product;
};

class PushActionDecoderSeam {
public:
    virtual ~PushActionDecoderSeam() = default;
    // False when the bytes are no push action; the action message inside
    // that cannot be read counts as one without its field.
    virtual bool decode(const os::ByteBuffer& bytes, PushAction& action) = 0;
};

}  // namespace app
