// What the default voice packs say: per language, the words spoken for every
// sound name their rules and the program's events use, and the tones every
// pack shares.
#pragma once

#include <string>
#include <vector>

namespace voice::packmaker {

struct Word {
    const char* sound;
    const char* text;
};

struct PackLanguage {
    const char* langId;      // hexadecimal Windows language id
    const char* folderName;  // "<langid>~<name> (WAV)"
    const char* name;
    const char* espeakVoice;
    bool statute;  // the pack also speaks feet, miles and mph
    std::vector<Word> words;
};

const std::vector<PackLanguage>& packLanguages();

// One piece of a tone: seconds, a sox synth wave form and a frequency.
struct ToneSegment {
    double seconds;
    const char* wave;
    int hertz;
};

struct Tone {
    const char* sound;
    std::vector<ToneSegment> segments;
    bool beep;  // said as a beep: under a second
};

const std::vector<Tone>& packTones();

// The sounds the program plays by name, outside the rules.
const std::vector<std::string>& eventSounds();

}  // namespace voice::packmaker
