// Rule files come with downloaded voice packs: any bytes must read into rules
// or end in the reader's exception, and what was read must evaluate to a
// bounded list of names, never a crash, a hang or an unbounded allocation,
// however the blocks call each other.  (The fallback behind a broken file
// reads the fixed built-in text, which the tests cover.)
#include <cstddef>
#include <cstdint>

#include "app/sound/SoundItem.h"
#include "base/collections/StringHashMap.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "voice/rules/VoiceRuleObjects.h"
#include "voice/rules/VoiceRulesParser.h"

namespace {

app::VoiceMessage fuzzMessage(std::uint32_t kind, std::uint32_t type, std::int32_t distance,
                              std::int32_t speed) {
    app::VoiceMessage m;
    m.kind = kind;
    m.type = type;
    m.exitNumber = 2;
    m.then = app::VoiceMessage::kThenBefore;
    m.warningType = app::VoiceMessage::kSpeedLimit;
    m.distance = distance;
    m.speed = speed;
    return m;
}

// The first matching top-level line of each message, run as composition runs
// it.
void evaluateFuzzedRules(const voice::VoiceRules::LineList& lines) {
    const app::VoiceMessage messages[] = {
        fuzzMessage(app::VoiceMessage::kLeft, app::VoiceMessage::kNormal, 300, -1),
        fuzzMessage(app::VoiceMessage::kOnRoundabout, app::VoiceMessage::kLong, 1300, -1),
        fuzzMessage(app::VoiceMessage::kWarning, app::VoiceMessage::kNormal, 220, 60),
        fuzzMessage(0xFFFFFFFFu, 0xFFFFFFFFu, -2147483647 - 1, 2147483647),
    };
    for (const app::VoiceMessage& m : messages) {
        for (const auto& line : lines) {
            if (!line->test(m)) continue;
            os::Vector<os::String> names;
            voice::VoiceRules::runLine(*line, m, names);
            if (names.size() > voice::RuleRun::kMaxNames) __builtin_trap();
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const auto length = static_cast<std::uint32_t>(size);
    {
        os::CMemoryInputStream header(data, length);
        os::HashMap<os::String, os::String> values;
        try {
            voice::readRulesHeader(header, values);
        } catch (const os::Exception&) {
        }
    }
    os::CMemoryInputStream stream(data, length);
    voice::VoiceRules::LineList lines;
    voice::VoiceRules::BlockMap blocks;
    try {
        voice::VoiceRulesParser().parse(stream, lines, blocks);
    } catch (const os::Exception&) {
        // What was complete stays and is evaluated below, unresolved.
    }
    evaluateFuzzedRules(lines);
    for (const auto& line : lines) line->resolve(blocks);
    blocks.resolveAll();
    evaluateFuzzedRules(lines);
    return 0;
}
