/*
 * Evaluates rules for one message: a line runs its actions, and each either adds a sound name to
 * the output or runs another block, which picks one of its own lines. The RuleRun passed along
 * carries the message, the output and the limits, so the rule objects stay unchanged. A call holds
 * only a name until resolve binds it through the BlockMap, so resolving comes before running.
 */
#include "voice/rules/VoiceRuleObjects.h"

#include <new>

#include "app/sound/SoundItem.h"
#include "settings/Settings.h"

namespace voice {

std::int32_t RuleRun::distanceUnit() { return settings::Settings::instance().OptionDistanceUnit.get(); }

void VoiceRules::PlaySound::run(RuleRun& run) const {
    if (run.out.size() >= RuleRun::kMaxNames) return;
    run.out.pushBack(name_);
}

void VoiceRules::CallBlock::run(RuleRun& run) const {
    // An unbound or refused call is skipped and the actions after it still run. depth falls again
    // on return, but runs only grows: a block that just calls itself runs 32 times, then the next
    // call returns.
    if (block_ == nullptr || run.depth >= RuleRun::kMaxDepth || run.runs >= RuleRun::kMaxRuns) return;
    ++run.depth;
    ++run.runs;
    block_->run(run);
    --run.depth;
}

void VoiceRules::CallBlock::resolve(const BlockMap& blocks) {
    // A bound call keeps its block even if enter later puts another one under that name; an
    // unknown name stays null and can be bound by a later resolve.
    if (block_ == nullptr) block_ = blocks.find(name_);
}

bool VoiceRules::Condition::test(const app::VoiceMessage& m) const {
    // The first four kinds are masks, where one common bit is enough: value 6 holds for 2 or 4,
    // and value 0 never holds. The others compare for equality.
    const auto bits = static_cast<std::uint32_t>(value_);
    switch (kind_) {
    case kMsg:
        return (m.kind & bits) != 0;
    case kType:
        return (m.type & bits) != 0;
    case kThen:
        return (m.then & bits) != 0;
    case kWarningType:
        return (m.warningType & bits) != 0;
    case kExitNumber:
        return m.exitNumber == value_;
    case kToRamp:
        return m.toRamp == value_;
    case kVignette:
        return m.vignette == value_;
    case kMetricType:
        return RuleRun::distanceUnit() == value_;
    }
    return false;
}

void VoiceRules::Line::run(RuleRun& run) const {
    for (const auto& action : actions_) action->run(run);
}

void VoiceRules::Line::resolve(const BlockMap& blocks) {
    for (const auto& action : actions_) action->resolve(blocks);
}

bool VoiceRules::RuleLine::test(const app::VoiceMessage& message) const {
    for (const Condition& c : conditions_) {
        if (!c.test(message)) return false;
    }
    return true;
}

bool VoiceRules::ThresholdLine::test(const app::VoiceMessage& message) const {
    if (variable_ == ThresholdBlock::kDistance) return message.distance >= threshold_;
    if (variable_ == ThresholdBlock::kSpeed) return message.speed >= threshold_;
    return false;
}

void VoiceRules::RuleBlock::run(RuleRun& run) const {
    for (const auto& line : lines_) {
        if (line->test(run.message)) {
            line->run(run);
            return;
        }
    }
}

void VoiceRules::RuleBlock::resolve(const BlockMap& blocks) {
    for (const auto& line : lines_) line->resolve(blocks);
}

void VoiceRules::ThresholdBlock::run(RuleRun& run) const {
    const std::int32_t value = variable_ == kDistance ? run.message.distance : run.message.speed;
    // Goes through find, not test, so a value below every threshold still runs the first line.
    if (const ThresholdLine* line = find(value)) line->run(run);
}

void VoiceRules::ThresholdBlock::resolve(const BlockMap& blocks) {
    for (const auto& line : lines_) line->resolve(blocks);
}

const VoiceRules::ThresholdLine* VoiceRules::ThresholdBlock::find(std::int32_t value) const {
    const auto n = static_cast<std::uint32_t>(lines_.size());
    if (n == 0) return nullptr;
    if (value <= lines_[0]->threshold()) return lines_[0].get();
    if (value >= lines_[n - 1]->threshold()) return lines_[n - 1].get();
    // Needs lines in ascending order of threshold. The value now lies strictly between those of lo
    // and hi, and the loop keeps it so: with 100, 200, 400, 800 and value 300, lo becomes 1, hi
    // becomes 2, and the line for 200 is returned.
    std::uint32_t lo = 0;
    std::uint32_t hi = n - 1;
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const std::int32_t t = lines_[mid]->threshold();
        if (value == t) return lines_[mid].get();
        if (value < t)
            hi = mid;
        else
            lo = mid;
    }
    return lines_[lo].get();
}

void VoiceRules::BlockMap::enter(std::unique_ptr<Block> block) {
    Block* raw = block.get();
    // Ownership is taken first, so the map never points to a block that nobody owns.
    owned_.push_back(std::move(block));
    if (byName_.insert(raw->name(), raw) == nullptr) throw std::bad_alloc();
}

const VoiceRules::Block* VoiceRules::BlockMap::find(const os::String& name) const {
    Block* const* found = byName_.find(name);
    return found != nullptr ? *found : nullptr;
}

void VoiceRules::BlockMap::resolveAll() {
    // Walks owned_ rather than the names, because calls bound earlier may still run a replaced
    // block.
    for (const auto& block : owned_) block->resolve(*this);
}

}  // namespace voice
