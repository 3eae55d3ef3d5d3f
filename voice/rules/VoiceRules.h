// The rules of a voice pack: which of the pack's sounds make up a spoken
// maneuver or warning.  Read from the pack's "vmconfig.cfg"; where that is
// missing or broken the built-in rules take over.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/sound/SoundItem.h"
#include "base/collections/StringHashMap.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace os {
class InputStream;
}

namespace app {
class ManeuverSoundItem;
class VoicePack;
class WarningSoundItem;
}  // namespace app

namespace voice {

// Told each quoted sound name as the reader meets it, then once that reading
// ended without an error.
class SoundNameListener {
public:
    virtual ~SoundNameListener() = default;
    virtual void nameFound(const os::String& name) = 0;
    virtual void readingEnded() = 0;
};

// The durations of a pack's sounds.
class DurationSource {
public:
    virtual ~DurationSource() = default;
    // 0 when the pack lacks the sound.
    virtual std::int32_t soundDuration(const os::String& name) const = 0;
};

class VoiceRules {
public:
    // The rule objects (VoiceRuleObjects.h).
    class Block;
    class RuleBlock;
    class ThresholdBlock;
    class Line;
    class RuleLine;
    class ThresholdLine;
    class Condition;
    class Action;
    class PlaySound;
    class CallBlock;
    class BlockMap;
    using LineList = std::vector<std::unique_ptr<RuleLine>>;

    virtual ~VoiceRules();

    // Never fail: what the file holds up to an error, then the built-in
    // rules.  listener may be null; it is not kept.
    static std::unique_ptr<VoiceRules> fromFile(const os::String& path,
                                                SoundNameListener* listener = nullptr);
    static std::unique_ptr<VoiceRules> fromStream(os::InputStream& stream,
                                                  SoundNameListener* listener = nullptr);
    // The built-in rules alone.
    static std::unique_ptr<VoiceRules> builtIn(SoundNameListener* listener = nullptr);
    // The built-in rule text (UTF-8, without the terminating zero).
    static const char* builtInText();

    // The chain for a message; null when no rule gives a sound.  pack gives
    // the durations of the elements (null: 0 each, so every chain becomes
    // the warning signal).
    app::SoundFile* compose(const app::VoiceMessage& message, std::int32_t chainKind,
                            const app::VoicePack* pack) const;
    std::int32_t durationOf(const app::VoiceMessage& message, const DurationSource& durations) const;
    // Distances in feet and speeds in mph for the statute and nautical
    // settings; unchanged for metric.
    static app::VoiceMessage convertUnits(const app::VoiceMessage& message);

    virtual app::SoundFile* composeManeuver(const app::ManeuverSoundItem& item,
                                            const app::VoicePack* pack) const;
    virtual app::SoundFile* composeWarning(const app::WarningSoundItem& item,
                                           const app::VoicePack* pack) const;
    virtual std::int32_t maneuverDuration(const app::ManeuverSoundItem& item,
                                          const DurationSource& durations) const;
    virtual std::int32_t warningDuration(const app::WarningSoundItem& item,
                                         const DurationSource& durations) const;

    // The sound names the rules produce for a message, in order (for tests
    // and the log).
    void namesFor(const app::VoiceMessage& message, os::Vector<os::String>& out) const;
    // The first top-level line whose test holds for message, or null.
    const RuleLine* matchTopLevel(const app::VoiceMessage& message) const;
    // Runs line's actions, appending the names they produce to out.
    static void runLine(const Line& line, const app::VoiceMessage& message, os::Vector<os::String>& out);

    struct Data;
    Data& data() { return *data_; }

private:
    VoiceRules();
    std::unique_ptr<Data> data_;
};

// Reads the header block of a rule file into values (a later entry replaces
// an earlier one); false when the file does not begin with one.  Throws the
// reader's errors.
bool readRulesHeader(os::InputStream& stream, os::HashMap<os::String, os::String>& values);

}  // namespace voice
