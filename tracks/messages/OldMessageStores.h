// The message stores of earlier versions: "DataMessage.06.bin",
// "DataMessage.05.bin" and "DataSMS.bin" in the content root, each a framed
// file ("S", a version character, the messages and, from version 5, two
// lists nobody reads any more).  They are read once, handed to the chat
// service and deleted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/String.h"

namespace tracks {

class ReceivedMessageBatch;

struct OldMessageStores {
    // Newest first.
    static constexpr const char16_t* kFileNames[] = {u"DataMessage.06.bin", u"DataMessage.05.bin",
                                                     u"DataSMS.bin"};

    // The path of the first store that exists in folder; empty when none does.
    static os::String find(const os::String& folder);

    // Reads a store's payload (behind its frame).  Messages not marked
    // deleted are appended to the batch; one that does not fit is dropped.
    // False, with the batch left as it was, when the payload is of a version
    // not read (2, 3, 4 or no "S") or does not hold all it announces.
    static bool read(const std::uint8_t* data, std::size_t size, ReceivedMessageBatch& batch);

    // Opens the framed file at path and reads it; false when it does not open
    // or does not read.
    static bool readFile(const os::String& path, ReceivedMessageBatch& batch);
};

}  // namespace tracks
