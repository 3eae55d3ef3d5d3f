/*
 * Plays a file held in memory on a second thread while the calling thread advances the output,
 * then returns what this call alone added to it.
 */
#include "voice/testing/NullDevicePlayer.h"

#include <atomic>
#include <thread>

#include "base/streams/MemoryStreams.h"
#include "base/threads/Event.h"
#include "voice/player/SoundFileReader.h"

namespace voice::testing {

PlayedSound NullDevicePlayer::play(const Bytes& file, std::uint32_t stopAfterWrites) {
    os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
    SoundFileReader reader(stream, device_);
    os::Event stop(true, false);
    std::atomic<bool> done{false};
    PlayedSound result;
    const std::uint32_t writesBefore = output_.writeCount();
    const std::size_t playedBefore = output_.played().size();
    std::thread player([&] {
        result.played = reader.play(stop);
        device_.drain();
        done = true;
    });
    // Zero plays the file to its end. Checking done as well ends the wait when playing finishes
    // with fewer writes than asked for.
    if (stopAfterWrites) {
        while (!done && output_.writeCount() - writesBefore < stopAfterWrites) std::this_thread::yield();
        stop.set();
    }
    while (!done) {
        output_.advance(100);
        std::this_thread::yield();
    }
    player.join();
    reader.close();
    const Bytes all = output_.played();
    // Skips what earlier calls played: with 4000 bytes before and 10000 now, the last 6000 are
    // returned.
    result.bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(playedBefore), all.end());
    result.writes = output_.writeCount() - writesBefore;
    result.format = output_.lastFormat();
    return result;
}

}  // namespace voice::testing
