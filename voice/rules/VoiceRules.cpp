/*
 * Reads rule sets and turns maneuver and warning messages into chains of sounds or into total
 * durations. Both results start from namesFor, which picks the first matching top-level line and
 * runs it on a copy of the message in the units of the distance setting. A reading that fails is
 * followed by the built-in rules in the same Data, so the order of lines decides which rule wins.
 */
#include "voice/rules/VoiceRules.h"

#include <exception>
#include <new>

#include "app/sound/SoundItem.h"
#include "app/sound/SoundItems.h"
#include "app/sound/VoicePack.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "voice/rules/VoiceRuleObjects.h"
#include "voice/rules/VoiceRulesParser.h"

namespace voice {

namespace {

#include "voice/rules/BuiltInVoiceRules.inc"

constexpr std::int32_t kWarningSignalChainKind = 6;

// Its duration is not checked, so this chain is returned even when the pack has no such sound;
// there is no further fallback.
app::SoundFile* warningSignalChain(const app::VoicePack* pack) {
    return new app::SoundFile(kWarningSignalChainKind, os::String(u"warning_signal"), nullptr, pack);
}

// Reads the built-in rules after whatever an earlier read left in data.
void readBuiltInRules(VoiceRules::Data& data, SoundNameListener* listener) {
    try {
        os::CMemoryInputStream stream(kBuiltInRuleText, sizeof(kBuiltInRuleText));
        VoiceRulesParser(listener).parse(stream, data.lines, data.blocks);
    } catch (const os::Exception&) {
    }
}

// A broken, missing or unreadable file keeps what it held up to the fault;
// the built-in rules are read behind it.
template <class Read>
void readRulesWithFallback(VoiceRules::Data& data, SoundNameListener* listener, Read read) {
    try {
        read();
        // After a clean reading the built-in rules are not added, so a message that no line of the
        // file matches gets no names.
        return;
    } catch (const os::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    // Top-level lines are tried in order, so lines kept from the file win over the built-in ones.
    // Blocks work the other way: a later block takes over the name for calls not yet bound.
    readBuiltInRules(data, listener);
}

}  // namespace

// --- The rule set -----------------------------------------------------------

VoiceRules::VoiceRules() : data_(std::make_unique<Data>()) {}

// Defined here because unique_ptr needs the complete Data to delete it, and the header only
// declares that type.
VoiceRules::~VoiceRules() = default;

std::unique_ptr<VoiceRules> VoiceRules::fromFile(const os::String& path, SoundNameListener* listener) {
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<VoiceRules> rules(new VoiceRules());
    Data& data = *rules->data_;
    readRulesWithFallback(data, listener, [&] {
        // Opened inside the callback, so that an os::Exception from opening leads to the built-in
        // rules just as one from parsing does.
        os::FileInputStream stream(path);
        VoiceRulesParser(listener).parse(stream, data.lines, data.blocks);
    });
    return rules;
}

std::unique_ptr<VoiceRules> VoiceRules::fromStream(os::InputStream& stream, SoundNameListener* listener) {
    std::unique_ptr<VoiceRules> rules(new VoiceRules());
    Data& data = *rules->data_;
    readRulesWithFallback(data, listener,
                          [&] { VoiceRulesParser(listener).parse(stream, data.lines, data.blocks); });
    return rules;
}

std::unique_ptr<VoiceRules> VoiceRules::builtIn(SoundNameListener* listener) {
    std::unique_ptr<VoiceRules> rules(new VoiceRules());
    readBuiltInRules(*rules->data_, listener);
    return rules;
}

const char* VoiceRules::builtInText() { return kBuiltInRuleText; }

// A line without conditions matches everything and hides all lines after it. The result belongs to
// this rule set and must not be used once the set is gone.
const VoiceRules::RuleLine* VoiceRules::matchTopLevel(const app::VoiceMessage& message) const {
    for (const auto& line : data_->lines) {
        if (line->test(message)) return line.get();
    }
    return nullptr;
}

void VoiceRules::runLine(const Line& line, const app::VoiceMessage& message, os::Vector<os::String>& out) {
    // Each call starts with fresh depth and run counters, but the limit on names looks at out
    // itself, so names already in it count.
    RuleRun run{message, out};
    line.run(run);
}

void VoiceRules::namesFor(const app::VoiceMessage& message, os::Vector<os::String>& out) const {
    const RuleLine* line = matchTopLevel(message);
    if (line == nullptr) return;
    // The line was chosen with the unconverted message, which is harmless as no condition looks at
    // distance or speed. Threshold blocks do, and they compare the converted values.
    runLine(*line, convertUnits(message), out);
}

app::VoiceMessage VoiceRules::convertUnits(const app::VoiceMessage& message) {
    app::VoiceMessage out = message;
    const std::int32_t unit = RuleRun::distanceUnit();
    if (unit != 1 && unit != 2) return out;
    // Expects metric input, so converting a message twice would scale it twice. The cast cuts off
    // the fraction: 100 becomes 328.
    out.distance = static_cast<std::int32_t>(static_cast<float>(message.distance) * 3.2808399f);
    const auto mph = static_cast<std::int32_t>(static_cast<float>(message.speed) * 0.62138820f);
    // Rounds to the nearest multiple of 5 after the fraction is cut: 100 gives 62 and then 60,
    // while 120 gives 74 and then 75.
    out.speed = static_cast<std::int32_t>(mph * 0.2 + 0.5) * 5;
    return out;
}

app::SoundFile* VoiceRules::compose(const app::VoiceMessage& message, std::int32_t chainKind,
                                    const app::VoicePack* pack) const {
    os::Vector<os::String> names;
    namesFor(message, names);
    // No names means silence, which callers see as null; the warning signal is only for names
    // whose sound is missing.
    if (names.isEmpty()) return nullptr;
    // A sound the pack lacks measures 0: the whole message becomes the
    // warning signal rather than a prompt with a hole in it.
    app::SoundFile* head = new app::SoundFile(chainKind, names[0], nullptr, pack);
    if (head->remainingMs == 0) {
        delete head;
        return warningSignalChain(pack);
    }
    for (std::uint32_t i = 1; i < names.size(); ++i) {
        auto* element = new app::SoundFile(chainKind, names[i], nullptr, pack);
        if (element->remainingMs == 0) {
            // The element is not linked yet, so deleteChain would not reach it and it is deleted
            // by itself. If the second of three sounds is missing, the third is never created.
            delete element;
            app::SoundFile::deleteChain(head);
            return warningSignalChain(pack);
        }
        app::SoundFile::append(head, element);
    }
    return head;
}

std::int32_t VoiceRules::durationOf(const app::VoiceMessage& message, const DurationSource& durations) const {
    os::Vector<os::String> names;
    namesFor(message, names);
    std::int32_t total = 0;
    // A missing sound adds 0, and a message without names totals 0.
    for (const os::String& name : names) total += durations.soundDuration(name);
    return total;
}

app::SoundFile* VoiceRules::composeManeuver(const app::ManeuverSoundItem& item,
                                            const app::VoicePack* pack) const {
    app::SoundFile* chain = compose(item.message, app::kManeuverSound, pack);
    const app::ManeuverSoundItem* followUp = item.followUp();
    if (followUp == nullptr) return chain;
    // The follow-up is composed separately with its own kind, so a missing sound in one part turns
    // only that part into the warning signal.
    app::SoundFile* next = compose(followUp->message, followUp->kind, pack);
    // With nothing to say first, the follow-up is said alone.
    if (chain == nullptr) return next;
    app::SoundFile::append(chain, next);
    return chain;
}

app::SoundFile* VoiceRules::composeWarning(const app::WarningSoundItem& item,
                                           const app::VoicePack* pack) const {
    return compose(item.message, app::kWarningSound, pack);
}

std::int32_t VoiceRules::maneuverDuration(const app::ManeuverSoundItem& item,
                                          const DurationSource& durations) const {
    // Counts the item's own message only, without the follow-up that composeManeuver appends.
    return durationOf(item.message, durations);
}

std::int32_t VoiceRules::warningDuration(const app::WarningSoundItem& item,
                                         const DurationSource& durations) const {
    return durationOf(item.message, durations);
}

}  // namespace voice
