// Makes the default voice packs, one folder per language, and checks them:
//
//   make_voice_pack --out DIR      writes every pack into DIR/<langid>~<name> (WAV)
//   make_voice_pack --check DIR    checks one pack folder
//
// espeak-ng speaks the words, sox makes the tones and brings every sound to
// mono 16-bit PCM at 22,050 Hz; the tool writes each WAV file itself with a
// plain 44-byte header.  A pack is checked before it is put in place: its
// rule file is read with the program's own reader (an error fails, there is
// no fallback) and every sound the rules or the program's events name must
// have a well-formed file.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/files/SystemName.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "tools/voicepack/PackWords.h"
#include "tools/voicepack/VoiceRuleTable.h"
#include "voice/rules/VoiceRuleObjects.h"
#include "voice/rules/VoiceRulesParser.h"

// POSIX leaves this declaration to the program. The child programs are started with the tool's own
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Must agree with the rate in kRawOut. The WAV header is written and checked from this constant,
// so if the two differed, sounds would play at the wrong speed and the check would still pass.
constexpr std::uint32_t kRate = 22050;

// Keeps ASCII and turns each other UTF-16 unit into "?". Sound names from the rules pass through
// here before their files are looked up, so they have to be ASCII.
std::string toUtf8(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) {
        const char16_t c = *s.charAt(i);
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// Runs a program to its end; false (with a message) unless it exits with 0.
bool runProgram(const std::vector<std::string>& args) {
    // The pointers refer to the strings in args, which outlive the call, and the list must end in
    // a null pointer. No shell is involved, so spaces and quotes in an argument need no escaping.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Looks the program up in PATH and returns an error number instead of setting errno. Some
    // systems report a missing program through the child's exit status instead, which the test
    // below catches.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "make_voice_pack: cannot run %s (scripts/setup.sh installs it)\n", argv[0]);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended, and then the wait is simply
    // repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // A child killed by a signal has no exit code and counts as failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::string line;
    for (const std::string& a : args) line += " " + a;
    std::fprintf(stderr, "make_voice_pack: failed:%s\n", line.c_str());
    return false;
}

// WAV numbers are little-endian whatever the machine: 22050 is 0x5622 and is written as 22 56.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool writeWav(const fs::path& path, const std::string& samples) {
    std::string out = "RIFF";
    // The size field counts what follows it: 36 more header bytes (44 less the first 8) and the
    // samples.
    put32(out, static_cast<std::uint32_t>(36 + samples.size()));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);          // PCM
    put16(out, 1);          // mono
    put32(out, kRate);      // samples per second
    put32(out, kRate * 2);  // bytes per second
    put16(out, 2);          // block align
    put16(out, 16);         // bits per sample
    out += "data";
    put32(out, static_cast<std::uint32_t>(samples.size()));
    out += samples;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

// An empty file reads as success with an empty string. False means that the file could not be
// opened.
bool readFile(const fs::path& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Headerless output holds nothing but samples, so makeTone() can join pieces by appending bytes
// and writeWav() can put its own header in front.
const std::vector<std::string> kRawOut = {"-t", "raw", "-r", "22050", "-c",
                                          "1",  "-b",  "16", "-e",    "signed-integer"};

// sox applies format options to the file name that follows them and expects effects after the
// output file. The options therefore go in before raw, and callers append their effects to the
// returned list.
std::vector<std::string> soxTo(std::vector<std::string> head, const fs::path& raw) {
    head.insert(head.end(), kRawOut.begin(), kRawOut.end());
    head.push_back(raw.string());
    return head;
}

// One spoken word: espeak-ng, then sox trims the silence around it and
// normalises it.
bool makeWord(const voice::packmaker::PackLanguage& language, const voice::packmaker::Word& word,
              const fs::path& folder) {
    // The working files are named after the sound because several words are made in the same
    // folder at once. Two entries with the same sound in one language would overwrite each other's
    // files.
    const fs::path spoken = folder / (std::string(word.sound) + ".espeak.wav");
    const fs::path raw = folder / (std::string(word.sound) + ".raw");
    // The option -b 1 tells espeak-ng that the text is UTF-8.
    if (!runProgram({"espeak-ng", "-v", language.espeakVoice, "-b", "1", "-w", spoken.string(), word.text}))
        return false;
    std::vector<std::string> sox = soxTo({"sox", spoken.string()}, raw);
    // The silence effect as used here trims the start of a sound, so the sound is reversed,
    // trimmed again and turned back to cut its end too. The norm effect then brings the peak to -1
    // dB, so that words come out about equally loud.
    for (const char* e :
         {"silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02", "0.5%", "reverse", "norm", "-1"})
        sox.push_back(e);
    std::string samples;
    // A word trimmed down to nothing is a failure here, not a WAV file without samples.
    const bool ok = runProgram(sox) && readFile(raw, samples) && !samples.empty() &&
                    writeWav(folder / (std::string(word.sound) + ".wav"), samples);
    std::error_code ignored;
    fs::remove(spoken, ignored);
    fs::remove(raw, ignored);
    if (!ok) std::fprintf(stderr, "make_voice_pack: could not make the sound %s\n", word.sound);
    return ok;
}

// Makes each segment by itself and appends its samples, so the segments follow one another without
// a gap.
bool makeTone(const voice::packmaker::Tone& tone, const fs::path& folder) {
    std::string samples;
    for (std::size_t i = 0; i < tone.segments.size(); ++i) {
        const voice::packmaker::ToneSegment& s = tone.segments[i];
        const fs::path raw = folder / (std::string(tone.sound) + "." + std::to_string(i) + ".raw");
        std::vector<std::string> sox = soxTo({"sox", "-n"}, raw);
        // The short fades, 0.01 seconds in and 0.02 out, keep the wave from starting or stopping
        // abruptly, which would be heard as a click where segments meet. The fade ends at the
        // segment's full length.
        for (const std::string& e :
             {std::string("synth"), std::to_string(s.seconds), std::string(s.wave), std::to_string(s.hertz),
              std::string("fade"), std::string("q"), std::string("0.01"), std::to_string(s.seconds),
              std::string("0.02"), std::string("vol"), std::string("0.7")})
            sox.push_back(e);
        std::string piece;
        const bool ok = runProgram(sox) && readFile(raw, piece);
        std::error_code ignored;
        fs::remove(raw, ignored);
        if (!ok) {
            std::fprintf(stderr, "make_voice_pack: could not make the sound %s\n", tone.sound);
            return false;
        }
        samples += piece;
    }
    return writeWav(folder / (std::string(tone.sound) + ".wav"), samples);
}

// Receives the sound names while the parser reads the rules. The set keeps a name once however
// many rules speak it, and ended tells checkPack() that the reading came to its end.
class NameCollector final : public voice::SoundNameListener {
public:
    void nameFound(const os::String& name) override { names.insert(toUtf8(name)); }
    void readingEnded() override { ended = true; }
    std::set<std::string> names;
    bool ended = false;
};

// The data length of a plain 44-byte-header WAV file in our format, or -1.
long plainWavDataSize(const fs::path& path) {
    std::string bytes;
    // The length test comes first because the fields below are read at fixed places up to byte 43.
    if (!readFile(path, bytes) || bytes.size() < 44) return -1;
    auto u16 = [&](std::size_t at) {
        // The bytes go through unsigned char because plain char may be signed. The low half of
        // 44100 is stored as 44 AC, and AC would otherwise turn negative and spoil the number.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) |
                                          (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    // Both size fields must fit the file exactly, so a cut-off file, one with further chunks or
    // one without samples is refused. A second of sound makes a file of 44,144 bytes, with 44,136
    // in the first field and 44,100 in the second.
    const bool ok = bytes.compare(0, 4, "RIFF") == 0 && u32(4) == bytes.size() - 8 &&
                    bytes.compare(8, 8, "WAVEfmt ") == 0 && u32(16) == 16 && u16(20) == 1 && u16(22) == 1 &&
                    u32(24) == kRate && u32(28) == kRate * 2 && u16(32) == 2 && u16(34) == 16 &&
                    bytes.compare(36, 4, "data") == 0 && u32(40) == bytes.size() - 44 && bytes.size() > 44;
    return ok ? static_cast<long>(bytes.size() - 44) : -1;
}

// Every fault is told on stderr; true when there is none.
bool checkPack(const fs::path& folder) {
    const fs::path rulesPath = folder / "vmconfig.cfg";
    const os::String path = os::fromSystemName(rulesPath.c_str());
    NameCollector names;
    try {
        os::HashMap<os::String, os::String> header;
        {
            // The header is read through a stream of its own, closed at the end of this block. The
            // parser below opens the file again and reads it from the beginning.
            os::FileInputStream stream(path);
            if (!voice::readRulesHeader(stream, header)) {
                std::fprintf(stderr, "make_voice_pack: %s has no header block\n", rulesPath.c_str());
                return false;
            }
        }
        // Tests that the entries are there, not what they hold.
        for (const char16_t* key : {u"name", u"voice_id", u"version", u"default", u"format", u"langid"}) {
            if (header.find(os::String(key)) == nullptr) {
                std::fprintf(stderr, "make_voice_pack: the header of %s lacks %s\n", rulesPath.c_str(),
                             toUtf8(os::String(key)).c_str());
                return false;
            }
        }
        os::FileInputStream stream(path);
        voice::VoiceRules::LineList lines;
        voice::VoiceRules::BlockMap blocks;
        voice::VoiceRulesParser(&names).parse(stream, lines, blocks);
        if (lines.empty()) {
            std::fprintf(stderr, "make_voice_pack: %s holds no rules\n", rulesPath.c_str());
            return false;
        }
    } catch (const os::Exception& e) {
        std::fprintf(stderr, "make_voice_pack: %s: %s\n", rulesPath.c_str(), toUtf8(e.messageText()).c_str());
        return false;
    }
    if (!names.ended) return false;

    // Joins the sounds the rules speak with those the program plays by name, so one needed by both
    // is checked once.
    std::set<std::string> wanted = names.names;
    for (const std::string& n : voice::packmaker::eventSounds()) wanted.insert(n);
    bool ok = true;
    // Goes on after a fault, so that one run reports all the sounds that lack a proper file.
    for (const std::string& n : wanted) {
        const long size = plainWavDataSize(folder / (n + ".wav"));
        if (size < 0) {
            std::fprintf(stderr,
                         "make_voice_pack: %s: the sound \"%s\" has no plain mono 16-bit 22050 Hz WAV file\n",
                         folder.c_str(), n.c_str());
            ok = false;
        }
    }
    for (const voice::packmaker::Tone& tone : voice::packmaker::packTones()) {
        const long size = plainWavDataSize(folder / (std::string(tone.sound) + ".wav"));
        // One second is 44,100 bytes: 22,050 samples of two bytes. A missing tone has size -1 and
        // passes this test; the loop above reports it if its name is wanted.
        if (tone.beep && size >= static_cast<long>(kRate * 2)) {
            std::fprintf(stderr, "make_voice_pack: %s: the beep \"%s\" lasts a second or more\n",
                         folder.c_str(), tone.sound);
            ok = false;
        }
    }
    return ok;
}

// Builds the pack in a temporary folder next to its final place and moves it there after the
// check, so a pack that fails to build leaves the existing one untouched. Being in the same parent
// folder lets the move be a plain rename.
bool makePack(const voice::packmaker::PackLanguage& language, const fs::path& out) {
    const fs::path folder = out / language.folderName;
    const fs::path temp = out / (std::string(".") + language.folderName + ".tmp");
    std::error_code error;
    // Clears what a failed run may have left, since an old sound file could otherwise hide that a
    // new one is missing.
    fs::remove_all(temp, error);
    fs::create_directories(temp, error);
    if (error) {
        std::fprintf(stderr, "make_voice_pack: cannot make %s\n", temp.c_str());
        return false;
    }
    {
        voice::packmaker::PackHeader header{language.name, std::string("orvalis-") + language.langId + "-wav",
                                            "1", language.langId};
        // The stream closes at the end of this block, so the rule file is complete on disk before
        // checkPack() reads it.
        std::ofstream rules(temp / "vmconfig.cfg", std::ios::binary | std::ios::trunc);
        rules << voice::packmaker::packHeaderText(header) << voice::packmaker::packRuleText(language.statute);
        if (!rules) return false;
    }

    // The workers share these two. Each increment hands out an index once, so no word is made
    // twice, and after a failure the others finish their current word and take no more.
    std::atomic<std::size_t> nextWord{0};
    std::atomic<bool> failed{false};
    auto worker = [&] {
        for (;;) {
            const std::size_t i = nextWord++;
            if (i >= language.words.size() || failed) return;
            if (!makeWord(language, language.words[i], temp)) failed = true;
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) workers.emplace_back(worker);
    // The threads use local variables of this function by reference, so they must all have ended
    // before it can return, on failure too.
    for (std::thread& t : workers) t.join();
    if (failed) return false;
    for (const voice::packmaker::Tone& tone : voice::packmaker::packTones()) {
        if (!makeTone(tone, temp)) return false;
    }
    if (!checkPack(temp)) return false;

    // A rename does not replace a folder that has files in it, so the old pack has to go first.
    fs::remove_all(folder, error);
    fs::rename(temp, folder, error);
    if (error) {
        std::fprintf(stderr, "make_voice_pack: cannot put %s in place\n", folder.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--out") == 0) {
        // Stops at the first language that fails. Packs already put in place stay there.
        for (const voice::packmaker::PackLanguage& language : voice::packmaker::packLanguages()) {
            if (!makePack(language, argv[2])) return 1;
        }
        return 0;
    }
    // Takes the pack folder itself, not the directory that holds the packs. The exit code is 0 for
    // a good pack, 1 for a fault and 2 for wrong arguments.
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return checkPack(argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: make_voice_pack --out DIR | --check PACK_FOLDER\n");
    return 2;
}
