// The push notification messages that a link carries, in protobuf wire
// form.  Fields of other numbers or wire types are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text/String.h"

namespace app::push {

class PushNotificationAction {
public:
    static constexpr std::int32_t kShowNews = 0;
    static constexpr std::int32_t kShowMarket = 1;

    // False for a damaged message and for an action kind other than the two
    // above.  An empty message is a show-news action without data.
    bool parse(const std::uint8_t* data, std::size_t size);

    std::int32_t actionKind = kShowNews;
    // The serialised action (field 2).
    std::string action;
};

class ShowNewsAction {
public:
    bool parse(const std::uint8_t* data, std::size_t size);

    std::uint32_t newsId = 0;
    bool hasNewsId = false;
};

class ShowMarketAction {
public:
    // The product text must be UTF-8.
    bool parse(const std::uint8_t* data, std::size_t size);

    os::String product;
    bool hasProduct = false;
};

}  // namespace app::push
