// Voice packs come from outside: any file must be measured and played (or
// refused) without a crash, a hang, a read outside the file or an unbounded
// allocation.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/WaveOut.h"
#include "base/threads/Event.h"
#include "platform/Audio.h"
#include "voice/player/SoundFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    static platform::NullWaveOutput* output = new platform::NullWaveOutput;
    static os::SoundDevice* device = [] {
        auto* d = new os::SoundDevice(output);
        // The manual clock never moves: waiting for a free block would be
        // for ever, so the device does not wait and refuses a third block.
        d->setDisabled(true);
        return d;
    }();

    {
        os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
        voice::measureSound(stream);
    }
    {
        os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
        voice::SoundFileReader reader(stream, *device);
        os::Event stop(true, false);
        reader.play(stop);
        reader.close();
    }
    // The blocks that went out come back for the next input.
    device->reset();
    return 0;
}
