#include "proto/push/PushActionDecoder.h"

#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/push/PushNotificationAction.pb.h"

namespace proto::push {

bool PushActionDecoder::decode(const os::ByteBuffer& bytes, app::PushAction& action) {
    action = app::PushAction();
    PushNotificationAction message;
    if (!os::protobuf::parseFromBuffer(message, bytes)) return false;
    // An undeclared kind was dropped on parsing, so the message reads as
    // show-news like one without a kind.
    if (message.type() == SHOW_MARKET) {
        action.kind = app::PushAction::Kind::ShowMarket;
        ShowMarketAction market;
        // Damaged action bytes count as an action without its field.
        if (os::protobuf::parseFromBuffer(market, message.action()) && market.has_product_id()) {
            action.hasProduct = true;
            action.product = market.product_id();
        }
        return true;
    }
    ShowNewsAction news;
    if (os::protobuf::parseFromBuffer(news, message.action())) action.newsId = news.news_id();
    return true;
}

}  // namespace proto::push
