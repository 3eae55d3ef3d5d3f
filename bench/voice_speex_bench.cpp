// Decoding voice prompts: twelve Ogg Speex prompts (narrowband and wideband,
// mono, one stereo, 8 s each) go through our sound file reader into the sound
// device's blocks, beside speexdec decoding the same files to /dev/null, one
// process per prompt as a voice pack's sounds would be.  Both are timed by
// the wall clock, one run of the whole set each (repeated three times for the
// medians), and the bench prints the ratio of the times; the aim is at most
// 1.1x.  Run it pinned (taskset) on an otherwise quiet machine.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/WaveOut.h"
#include "base/threads/Event.h"
#include "bench/QuietProgram.h"
#include "bench/RatioReporter.h"
#include "platform/Audio.h"
#include "voice/player/SoundFileReader.h"
#include "voice/testing/SoundFixtures.h"

namespace {

using voice::testing::Bytes;

struct Prompts {
    std::string folder;
    std::vector<std::string> paths;
    std::vector<Bytes> files;
    double seconds = 0;
};

const Prompts& prompts() {
    static const Prompts* made = [] {
        auto* p = new Prompts;
        char pattern[] = "/tmp/voice_speex_benchXXXXXX";
        p->folder = mkdtemp(pattern) ? pattern : "";
        const struct {
            int mode;
            int channels;
        } shapes[] = {{0, 1}, {1, 1}, {0, 1}, {1, 1}, {0, 2}, {1, 1}};
        int n = 0;
        for (int round = 0; round < 2; ++round) {
            for (const auto& shape : shapes) {
                voice::testing::SpeexShape s;
                s.mode = shape.mode;
                s.channels = shape.channels;
                const std::uint32_t rate = 8000u << shape.mode;
                const Bytes bytes =
                    voice::testing::makeSpeex(voice::testing::tone(rate * 8, rate, s.channels), s).bytes;
                const std::string path = p->folder + "/prompt" + std::to_string(n++) + ".spx";
                voice::testing::writeFile(path, bytes);
                p->paths.push_back(path);
                p->files.push_back(bytes);
                p->seconds += 8;
            }
        }
        return p;
    }();
    return *made;
}

void BM_OurReader(benchmark::State& state) {
    const Prompts& set = prompts();
    // The blocks go to a null output that never plays them: the device does
    // not wait for it and takes what fits, so the reader decodes at full
    // speed into the device's blocks as it does when playing.
    platform::NullWaveOutput output;
    os::SoundDevice device(&output);
    device.setDisabled(true);
    for (auto _ : state) {
        for (const Bytes& file : set.files) {
            os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
            voice::SoundFileReader reader(stream, device);
            os::Event stop(true, false);
            if (!reader.play(stop)) {
                state.SkipWithError("a prompt did not play");
                return;
            }
            reader.close();
            device.reset();
        }
    }
}
BENCHMARK(BM_OurReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

bool runSpeexdec(const std::string& path) { return runQuietly({"speexdec", path, "/dev/null"}, false); }

void BM_Speexdec(benchmark::State& state) {
    const Prompts& set = prompts();
    for (auto _ : state) {
        for (const std::string& path : set.paths) {
            if (!runSpeexdec(path)) {
                state.SkipWithError("speexdec did not run (scripts/setup.sh installs speex)");
                return;
            }
        }
    }
}
BENCHMARK(BM_Speexdec)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

class SpeexRatioReporter final : public RatioReporter {
public:
    SpeexRatioReporter() : RatioReporter(0) {}

    void printRatio() const {
        const Prompts& set = prompts();
        std::printf("\n%zu prompts, %.0f s of speech (medians of 3 runs)\n", set.files.size(), set.seconds);
        const double ours = medianSeconds("BM_OurReader");
        const double reference = medianSeconds("BM_Speexdec");
        if (ours > 0) std::printf("%-28s %8.0fx real time\n", "our reader", set.seconds / ours);
        if (reference > 0) std::printf("%-28s %8.0fx real time\n", "speexdec", set.seconds / reference);
        if (ours > 0 && reference > 0)
            std::printf("%-28s %8.2fx (aim <= 1.1x)\n", "time, ours / speexdec", ours / reference);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    prompts();
    SpeexRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    std::system(("rm -rf '" + prompts().folder + "'").c_str());
    return 0;
}
