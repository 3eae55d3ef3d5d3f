// Every message class of the service schemas by its type name, for the tests
// and fuzz targets that go over all of them.
#pragma once

#include <span>

namespace os::protobuf {
class Message;
}  // namespace os::protobuf

namespace proto::testing {

struct MessageType {
    const char16_t* name;
    // A default-state message of the type, owned by the caller.
    os::protobuf::Message* (*make)();
};

// In the schema files' registration order, each file's messages in its own
// order.
std::span<const MessageType> messageTypes();

}  // namespace proto::testing
