// The settings file beside GLib's GKeyFile, and a setting's read beside a
// plain atomic, measured in one run.
//
//   OsSettingsLoad / GKeyFileLoad: a file holding every key of the program's
//     settings with a value other than its default (list and map keys with
//     several items) is read and every value taken: by opening a registry
//     on it under a fresh settings object, and by loading the same
//     key/value lines into a GKeyFile and fetching each value.  GKeyFile
//     keeps one value per key, so list and map items become keys of their
//     own ("Gauges_3").
//   OsSettingsSave / GKeyFileSave: the loaded values written back.
//   OsIntSettingGet / AtomicIntLoad: 1,000,000 reads of a loaded integer
//     setting, and of a std::atomic<int>.
//
// After the runs the ratios (ours over the reference) are printed.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/files/Path.h"
#include "base/settingsfile/ListSettings.h"
#include "base/settingsfile/MapSettings.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "platform/FileSystem.h"
#include "settings/Settings.h"

namespace {

constexpr std::uint32_t kVersion = 8;
constexpr std::uint32_t kListItems = 4;
constexpr std::int64_t kReads = 1000000;
const char16_t* const kFolder = u"\\Settings";
const char* const kGroup = "Settings";

os::ByteBuffer block(std::uint32_t seed) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(seed), 0x5A, 0xC3,
                                  static_cast<std::uint8_t>(seed >> 8)};
    return os::ByteBuffer(sizeof bytes, bytes);
}

// Every registered setting gets a value that differs from its default.
void setEveryKeyAway(os::SettingsRegistry& registry) {
    for (std::uint32_t i = 0; i < registry.settingCount(); ++i) {
        os::Setting* s = registry.settingAt(i);
        const os::String tail = os::String::format(u"-%u", i);
        if (auto* b = dynamic_cast<os::BoolSetting*>(s)) {
            b->set(!b->defaultValue());
        } else if (auto* n = dynamic_cast<os::IntSetting*>(s)) {
            n->set(n->defaultValue() == 0 ? 1 : n->defaultValue() - 1);
        } else if (auto* e = dynamic_cast<os::EnumSetting*>(s)) {
            e->set(e->defaultValue() + 1);
        } else if (auto* u = dynamic_cast<os::UInt64Setting*>(s)) {
            u->set(u->get() + 123456789012ull);
        } else if (auto* t = dynamic_cast<os::StringSetting*>(s)) {
            t->set(t->get().concat(os::String(u"value")).concat(tail));
        } else if (auto* p = dynamic_cast<os::PathSetting*>(s)) {
            p->set(os::Path(os::String(u"\\Bench\\folder").concat(tail)));
        } else if (auto* y = dynamic_cast<os::BinarySetting*>(s)) {
            y->set(block(i));
        } else if (auto* sl = dynamic_cast<os::StringListSetting*>(s)) {
            for (std::uint32_t k = 0; k < kListItems; ++k)
                sl->setAt(k, os::String::format(u"item %u of %u", k, i));
        } else if (auto* yl = dynamic_cast<os::BinaryListSetting*>(s)) {
            for (std::uint32_t k = 0; k < kListItems; ++k) yl->setAt(k, block(i * 16 + k));
        } else if (auto* bl = dynamic_cast<os::BoolListSetting*>(s)) {
            for (std::uint32_t k = 0; k < kListItems; ++k) bl->setAt(k, !bl->getAt(k));
        } else if (auto* nl = dynamic_cast<os::IntListSetting*>(s)) {
            for (std::uint32_t k = 0; k < kListItems; ++k)
                nl->setAt(k, nl->getAt(k) + 1 + static_cast<std::int32_t>(k));
        } else if (auto* sm = dynamic_cast<os::StringMapSetting*>(s)) {
            sm->set(os::String(u"folderBrowser"), os::String(u"\\Tracks"));
            sm->set(os::String(u"MapFormat"), os::String(u"\\Maps"));
        } else if (auto* nm = dynamic_cast<os::IntMapSetting*>(s)) {
            nm->set(os::String(u"folderBrowser"), 3);
            nm->set(os::String(u"MapFormat"), 2);
        }
        // FixedSetting keys are never written: nothing to set.
    }
}

std::string readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "Key = value" and "Key = [tag] value" lines as one GKeyFile group; a
// tagged item becomes the key "Key_tag".  None of the values written above
// begins with "[", so a leading bracket is always a tag.
std::string asKeyFile(const std::string& settingsFile, std::size_t& lines) {
    std::string out = std::string("[") + kGroup + "]\n";
    std::istringstream in(settingsFile);
    std::string line;
    lines = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find(" = ");
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 3);
        if (!value.empty() && value[0] == '[') {
            const std::size_t close = value.find("] ");
            if (close != std::string::npos) {
                key.append(1, '_').append(value, 1, close - 1);
                value.erase(0, close + 2);
            }
        }
        out.append(key).append(1, '=').append(value).append(1, '\n');
        ++lines;
    }
    return out;
}

struct Fixture {
    std::string root;
    std::string keyFile;
    std::string keyFileCopy;
    std::size_t lines = 0;
};

Fixture makeFixture() {
    Fixture f;
    std::string pattern = (std::filesystem::temp_directory_path() / "settings_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    f.root = pattern;
    platform::setDeviceRoot(f.root.c_str());
    {
        os::SettingsRegistry registry;
        settings::Settings all(registry);
        registry.open(os::Path(kFolder), kVersion);
        registry.beginUpdate();
        {
            os::SettingsUpdateGuard batch(registry);
            setEveryKeyAway(registry);
        }
    }
    const std::string written = readHostFile(f.root + "/Settings/settings.008.ini");
    f.keyFile = f.root + "/keyfile.ini";
    f.keyFileCopy = f.root + "/keyfile-saved.ini";
    std::ofstream(f.keyFile, std::ios::binary) << asKeyFile(written, f.lines);
    // Both sides must hold every line, or they would not do the same work.
    GKeyFile* check = g_key_file_new();
    gsize keys = 0;
    if (g_key_file_load_from_file(check, f.keyFile.c_str(), G_KEY_FILE_NONE, nullptr)) {
        g_strfreev(g_key_file_get_keys(check, kGroup, &keys, nullptr));
    }
    g_key_file_free(check);
    std::fprintf(stderr, "settings file: %zu key/value lines, %zu bytes; GKeyFile holds %zu keys\n", f.lines,
                 written.size(), static_cast<std::size_t>(keys));
    if (keys != f.lines) std::abort();
    return f;
}

const Fixture& fixture() {
    static const Fixture f = makeFixture();
    return f;
}

void OsSettingsLoad(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto registry = std::make_unique<os::SettingsRegistry>();
        auto all = std::make_unique<settings::Settings>(*registry);
        state.ResumeTiming();
        registry->open(os::Path(kFolder), kVersion);
        benchmark::DoNotOptimize(all->Gauges.getAt(3));
        state.PauseTiming();
        all.reset();
        registry.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OsSettingsLoad)->Unit(benchmark::kMicrosecond);

void GKeyFileLoad(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        GKeyFile* file = g_key_file_new();
        if (!g_key_file_load_from_file(file, f.keyFile.c_str(), G_KEY_FILE_NONE, nullptr)) {
            state.SkipWithError("GKeyFile could not load the file");
        }
        gsize count = 0;
        gchar** keys = g_key_file_get_keys(file, kGroup, &count, nullptr);
        for (gsize i = 0; i < count; ++i) {
            gchar* value = g_key_file_get_value(file, kGroup, keys[i], nullptr);
            benchmark::DoNotOptimize(value);
            g_free(value);
        }
        g_strfreev(keys);
        g_key_file_free(file);
    }
}
BENCHMARK(GKeyFileLoad)->Unit(benchmark::kMicrosecond);

void OsSettingsSave(benchmark::State& state) {
    fixture();
    os::SettingsRegistry registry;
    settings::Settings all(registry);
    registry.open(os::Path(kFolder), kVersion);
    for (auto _ : state) {
        if (!registry.storage()->save()) state.SkipWithError("the settings file could not be saved");
    }
}
BENCHMARK(OsSettingsSave)->Unit(benchmark::kMicrosecond);

void GKeyFileSave(benchmark::State& state) {
    const Fixture& f = fixture();
    GKeyFile* file = g_key_file_new();
    g_key_file_load_from_file(file, f.keyFile.c_str(), G_KEY_FILE_NONE, nullptr);
    for (auto _ : state) {
        if (!g_key_file_save_to_file(file, f.keyFileCopy.c_str(), nullptr)) {
            state.SkipWithError("GKeyFile could not save the file");
        }
    }
    g_key_file_free(file);
}
BENCHMARK(GKeyFileSave)->Unit(benchmark::kMicrosecond);

void OsIntSettingGet(benchmark::State& state) {
    fixture();
    os::SettingsRegistry registry;
    settings::Settings all(registry);
    registry.open(os::Path(kFolder), kVersion);
    os::IntSetting& zoom = all.MapZoom;
    zoom.get();
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kReads; ++i) benchmark::DoNotOptimize(zoom.get());
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(OsIntSettingGet)->Unit(benchmark::kMicrosecond);

void AtomicIntLoad(benchmark::State& state) {
    std::atomic<int> value{10};
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kReads; ++i) benchmark::DoNotOptimize(value.load());
    }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(AtomicIntLoad)->Unit(benchmark::kMicrosecond);

// Saves wait for the disk, so their CPU time is printed beside the elapsed
// time.
void printRatios(const RatioReporter& reporter) {
    std::printf("\nratios, ours / reference            elapsed    CPU\n");
    reporter.printRatio("load, settings / GKeyFile", {"OsSettingsLoad"}, {"GKeyFileLoad"});
    reporter.printRatio("save, settings / GKeyFile", {"OsSettingsSave"}, {"GKeyFileSave"});
    reporter.printRatio("load and save, settings / GKeyFile", {"OsSettingsLoad", "OsSettingsSave"},
                        {"GKeyFileLoad", "GKeyFileSave"});
    reporter.printRatio("get, IntSetting / atomic<int>", {"OsIntSettingGet"}, {"AtomicIntLoad"});
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    const Fixture& f = fixture();
    std::error_code ignored;
    std::filesystem::remove_all(f.root, ignored);
    return 0;
}
