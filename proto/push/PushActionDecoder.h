// The push actions of "push_notification" links, read with the message
// classes of the push schema: the decoder the program hands to the link
// commands.
#pragma once

#include "app/uri/PushActionDecoderSeam.h"

namespace proto::push {

class PushActionDecoder final : public app::PushActionDecoderSeam {
public:
    bool decode(const os::ByteBuffer& bytes, app::PushAction& action) override;
};

}  // namespace proto::push
