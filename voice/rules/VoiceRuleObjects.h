// The objects a rule file is read into, and how they are evaluated.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/StringHashMap.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "voice/rules/VoiceRules.h"

namespace voice {

// What one evaluation may still do.  A block that calls itself (directly or
// through others) is cut off past kMaxDepth nested calls, and a rule set
// whose calls fan out is cut off after kMaxRuns block runs, so that no rule
// file can hang the player or exhaust memory.
struct RuleRun {
    static constexpr std::int32_t kMaxDepth = 32;
    static constexpr std::int32_t kMaxRuns = 4096;
    static constexpr std::uint32_t kMaxNames = 1024;

    // The distance unit setting: 0 metric, 1 nautical, 2 statute.
    static std::int32_t distanceUnit();

    const app::VoiceMessage& message;
    os::Vector<os::String>& out;
    std::int32_t depth = 0;
    std::int32_t runs = 0;
};

class VoiceRules::Action {
public:
    virtual ~Action() = default;
    virtual void run(RuleRun& run) const = 0;
    virtual void resolve(const BlockMap& blocks) = 0;
};

class VoiceRules::PlaySound final : public VoiceRules::Action {
public:
    explicit PlaySound(const os::String& name) : name_(name) {}
    void run(RuleRun& run) const override;
    void resolve(const BlockMap&) override {}
    const os::String& name() const { return name_; }

private:
    os::String name_;
};

class VoiceRules::CallBlock final : public VoiceRules::Action {
public:
    explicit CallBlock(const os::String& name) : name_(name) {}
    void run(RuleRun& run) const override;
    void resolve(const BlockMap& blocks) override;
    const os::String& name() const { return name_; }
    const Block* block() const { return block_; }

private:
    os::String name_;
    const Block* block_ = nullptr;
};

class VoiceRules::Condition {
public:
    enum Kind : std::int32_t {
        kMsg,
        kType,
        kThen,
        kWarningType,
        kExitNumber,
        kToRamp,
        kVignette,
        kMetricType
    };
    Condition(Kind kind, std::int32_t value) : kind_(kind), value_(value) {}
    bool test(const app::VoiceMessage& message) const;
    Kind kind() const { return kind_; }
    std::int32_t value() const { return value_; }

private:
    Kind kind_;
    std::int32_t value_;
};

class VoiceRules::Line {
public:
    virtual ~Line() = default;
    void addAction(std::unique_ptr<Action> action) { actions_.push_back(std::move(action)); }
    virtual bool test(const app::VoiceMessage& message) const = 0;
    const std::vector<std::unique_ptr<Action>>& actions() const { return actions_; }
    void run(RuleRun& run) const;
    void resolve(const BlockMap& blocks);

private:
    std::vector<std::unique_ptr<Action>> actions_;
};

// Holds when every one of its conditions holds (no conditions: always).
class VoiceRules::RuleLine final : public VoiceRules::Line {
public:
    void addCondition(const Condition& condition) { conditions_.push_back(condition); }
    bool test(const app::VoiceMessage& message) const override;
    const std::vector<Condition>& conditions() const { return conditions_; }

private:
    std::vector<Condition> conditions_;
};

class VoiceRules::ThresholdLine final : public VoiceRules::Line {
public:
    ThresholdLine(std::int32_t variable, std::int32_t threshold)
        : variable_(variable), threshold_(threshold) {}
    bool test(const app::VoiceMessage& message) const override;
    std::int32_t threshold() const { return threshold_; }

private:
    std::int32_t variable_;
    std::int32_t threshold_;
};

class VoiceRules::Block {
public:
    explicit Block(const os::String& name) : name_(name) {}
    virtual ~Block() = default;
    virtual void run(RuleRun& run) const = 0;
    virtual void resolve(const BlockMap& blocks) = 0;
    const os::String& name() const { return name_; }

private:
    os::String name_;
};

class VoiceRules::RuleBlock final : public VoiceRules::Block {
public:
    using Block::Block;
    void addLine(std::unique_ptr<RuleLine> line) { lines_.push_back(std::move(line)); }
    void run(RuleRun& run) const override;
    void resolve(const BlockMap& blocks) override;
    const LineList& lines() const { return lines_; }

private:
    LineList lines_;
};

class VoiceRules::ThresholdBlock final : public VoiceRules::Block {
public:
    static constexpr std::int32_t kDistance = 0;
    static constexpr std::int32_t kSpeed = 1;
    ThresholdBlock(const os::String& name, std::int32_t variable) : Block(name), variable_(variable) {}
    void addLine(std::unique_ptr<ThresholdLine> line) { lines_.push_back(std::move(line)); }
    void run(RuleRun& run) const override;
    void resolve(const BlockMap& blocks) override;
    // The line with the largest threshold not above value (the first for a
    // value below them all); null without lines.
    const ThresholdLine* find(std::int32_t value) const;
    std::int32_t variable() const { return variable_; }
    const std::vector<std::unique_ptr<ThresholdLine>>& lines() const { return lines_; }

private:
    std::int32_t variable_;
    std::vector<std::unique_ptr<ThresholdLine>> lines_;
};

// Blocks by name; a later block of a name takes the place of the earlier one.
class VoiceRules::BlockMap {
public:
    BlockMap() : byName_(16) {}
    BlockMap(const BlockMap&) = delete;
    BlockMap& operator=(const BlockMap&) = delete;
    void enter(std::unique_ptr<Block> block);
    const Block* find(const os::String& name) const;
    std::uint32_t count() const { return byName_.count(); }
    void resolveAll();

private:
    os::HashMap<os::String, Block*> byName_;
    // Every block read, replaced ones too: nothing is freed while the set
    // lives, so no reference can outlive its block.
    std::vector<std::unique_ptr<Block>> owned_;
};

struct VoiceRules::Data {
    LineList lines;
    BlockMap blocks;
};

}  // namespace voice
