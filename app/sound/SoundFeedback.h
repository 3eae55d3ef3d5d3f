// The user interface's own feedback sounds (the key click), when the system
// offers them; absent otherwise, and then nothing clicks.
#pragma once

namespace app {

class SoundFeedback {
public:
    virtual ~SoundFeedback() = default;
    virtual void keyClick() = 0;

    // Null when the system has none.
    static SoundFeedback* instance();
    // Returns the one installed before.
    static SoundFeedback* install(SoundFeedback* feedback);
};

}  // namespace app
