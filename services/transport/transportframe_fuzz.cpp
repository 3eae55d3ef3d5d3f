// The transport's frame reader over any bytes: frames are read one after
// another until the input refuses, every refusal is the transport's own
// exception, and nothing taken breaks the caps.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "services/transport/NetFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os::CMemoryInputStream input(data, static_cast<std::uint32_t>(size));
    for (int frames = 0; frames < 64; ++frames) {
        services::NetFrame frame;
        try {
            services::readNetFrame(input, frame);
        } catch (const os::IOException&) {
            return 0;
        }
        if (frame.body.size() > services::NetFrame::kMaxBodyBytes) __builtin_trap();
        if (frame.body.size() > size) __builtin_trap();
        if (!frame.hasTransaction && frame.transactionId != 0) __builtin_trap();
    }
    return 0;
}
