/*
 * Reads rule text into rule lines and named blocks by recursive descent, looking one token ahead.
 * A lexer splits the stream, advance turns its result into a token kind in kind_ with the payload
 * in text_, number_, boolean_ or nameValue_, and the read functions branch on that shared state.
 * Both parse and readHeader call setUp and then advance first, since the read functions expect
 * their first token to be loaded already. A payload lasts only until a later token overwrites it.
 * Faults leave as exceptions, and block references are resolved once the whole text has been read.
 */
#include "voice/rules/VoiceRulesParser.h"

#include "app/sound/SoundItem.h"
#include "base/text/Tokenizer.h"
#include "voice/rules/VoiceRuleObjects.h"

namespace voice {

namespace {

using RulesParser = VoiceRulesParser;

// The value goes into nameValue_ and, cut to a byte, into boolean_. For the warning, type, kind
// and then names readCondition joins several values with bitwise OR, so those values work as bit
// masks.
struct RuleKeyword {
    const char16_t* word;
    RulesParser::Token kind;
    std::int32_t value;
};

using RuleMsg = app::VoiceMessage;

// Compared without regard to case.
constexpr RuleKeyword kRuleKeywords[] = {
    {u"true", RulesParser::kBoolean, 1},
    {u"false", RulesParser::kBoolean, 0},
    {u"wtype", RulesParser::kWtype, 0},
    {u"speed_control", RulesParser::kWarningName, RuleMsg::kSpeedControl},
    {u"speed_limit", RulesParser::kWarningName, RuleMsg::kSpeedLimit},
    {u"sleeping_policeman", RulesParser::kWarningName, RuleMsg::kSleepingPoliceman},
    {u"bad_road", RulesParser::kWarningName, RuleMsg::kBadRoad},
    {u"bad_turn", RulesParser::kWarningName, RuleMsg::kBadTurn},
    {u"bad_crossing", RulesParser::kWarningName, RuleMsg::kBadCrossing},
    {u"other_warning", RulesParser::kWarningName, RuleMsg::kOtherWarning},
    {u"pedestrian_crossing", RulesParser::kWarningName, RuleMsg::kPedestrianCrossing},
    {u"metrictype", RulesParser::kMetricType, 0},
    {u"metric", RulesParser::kUnitName, 0},
    {u"statute", RulesParser::kUnitName, 2},
    {u"type", RulesParser::kType, 0},
    {u"short", RulesParser::kTypeName, RuleMsg::kShort},
    {u"normal", RulesParser::kTypeName, RuleMsg::kNormal},
    {u"long", RulesParser::kTypeName, RuleMsg::kLong},
    {u"additional", RulesParser::kTypeName, RuleMsg::kAdditional},
    {u"msg", RulesParser::kMsg, 0},
    {u"left", RulesParser::kKindName, RuleMsg::kLeft},
    {u"right", RulesParser::kKindName, RuleMsg::kRight},
    {u"keep_left", RulesParser::kKindName, RuleMsg::kKeepLeft},
    {u"keep_right", RulesParser::kKindName, RuleMsg::kKeepRight},
    {u"sharp_left", RulesParser::kKindName, RuleMsg::kSharpLeft},
    {u"sharp_right", RulesParser::kKindName, RuleMsg::kSharpRight},
    {u"uleft", RulesParser::kKindName, RuleMsg::kULeft},
    {u"uright", RulesParser::kKindName, RuleMsg::kURight},
    {u"onroundabout", RulesParser::kKindName, RuleMsg::kOnRoundabout},
    {u"follow", RulesParser::kKindName, RuleMsg::kFollow},
    {u"warning", RulesParser::kKindName, RuleMsg::kWarning},
    {u"vignette_ahead", RulesParser::kKindName, RuleMsg::kVignetteAhead},
    {u"then", RulesParser::kThen, 0},
    {u"no", RulesParser::kThenName, RuleMsg::kThenNo},
    {u"before", RulesParser::kThenName, RuleMsg::kThenBefore},
    {u"after", RulesParser::kThenName, RuleMsg::kThenAfter},
    {u"exit_num", RulesParser::kExitNum, 0},
    {u"to_ramp", RulesParser::kToRamp, 0},
    {u"vignette", RulesParser::kVignette, 0},
    {u"dist", RulesParser::kDist, 0},
    {u"speed", RulesParser::kSpeed, 0},
    {u"header", RulesParser::kHeader, 0},
};

constexpr char16_t kRulesUnexpected[] = u"Unexpected symbol.";
// Used where a semicolon may have been forgotten: for a header entry that does not start with a
// plain word, and for an action of an ordinary rule line that is neither a sound nor a block name.
constexpr char16_t kRulesMissSemicolon[] = u"Unexpected symbol. (Miss semicolon?)";

bool isRuleWordStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Token kinds that a rule line may use to call a block. The words dist and speed are keywords and
// block names at once, so they are let through; a keyword such as then is not.
bool isRuleBlockName(std::int32_t kind) {
    return kind == RulesParser::kWord || kind == RulesParser::kDist || kind == RulesParser::kSpeed ||
           kind == RulesParser::kDistPrefixed || kind == RulesParser::kSpeedPrefixed;
}

}  // namespace

VoiceRulesParser::VoiceRulesParser(SoundNameListener* listener) : listener_(listener) {}

// Defined here because the header only forward-declares os::Lexer, and destroying the unique_ptr
// needs the complete type.
VoiceRulesParser::~VoiceRulesParser() = default;

void VoiceRulesParser::fail(const char16_t* message) { throw VoiceMsgsParserException(message); }

// Replaces the lexer and forgets the last token, so each reading starts afresh. The lexer draws on
// the stream while tokens are fetched, so the stream has to live until parse or readHeader
// returns.
void VoiceRulesParser::setUp(os::InputStream& stream) {
    lexer_ = std::make_unique<os::Lexer>(stream);
    os::Lexer& lexer = *lexer_;
    lexer.clearSyntax();
    lexer.setWordChars(u'A', u'Z');
    lexer.setWordChars(u'a', u'z');
    lexer.setWordChar(u'_');
    // Digits and '-' start numbers and also continue words.
    lexer.enableNumbers();
    lexer.setSpaceChar(u' ');
    lexer.setSpaceChar(u'\t');
    lexer.setSpaceChar(u'\r');
    lexer.setSpaceChar(u'\n');
    lexer.setQuoteChar(u'"');
    lexer.setQuoteChar(u'\'');
    lexer.setLineComments(true);
    lexer.restart();
    kind_ = kOther;
}

// Punctuation, numbers and the end of input leave text_ untouched, so it is meaningful only right
// after a word or a quoted string.
void VoiceRulesParser::advance() {
    os::Lexer& lexer = *lexer_;
    const std::int32_t type = lexer.next();
    switch (type) {
    case os::Lexer::kEnd:
        kind_ = kEnd;
        return;
    case os::Lexer::kInteger:
        number_ = lexer.intValue();
        kind_ = kNumber;
        return;
    case os::Lexer::kQuoted:
        text_.assign(lexer.text(), lexer.textLength());
        kind_ = kQuoted;
        return;
    case os::Lexer::kWord:
        break;
    case u'=':
        kind_ = kEquals;
        return;
    case u';':
        kind_ = kSemicolon;
        return;
    case u',':
        kind_ = kComma;
        return;
    case u'{':
        kind_ = kOpen;
        return;
    case u'}':
        kind_ = kClose;
        return;
    case u'|':
        kind_ = kBar;
        return;
    case u'>':
        if (lexer.next() != u'=') fail(u"Unexpected symbol (expect '=' after '>').");
        kind_ = kAtLeast;
        return;
    // The second character is fetched as a lexer token of its own, so white space between the two
    // is accepted and "- >" reads as an arrow. A minus directly before digits, as in -10, arrives
    // as a number instead.
    case u'-':
        if (lexer.next() != u'>') fail(u"Unexpected symbol (expect '>' after '-').");
        kind_ = kArrow;
        return;
    // Not an error in itself: at the top level parse takes kOther as the end of the rules, while
    // inside a line or block the next check refuses it.
    default:
        kind_ = kOther;
        return;
    }

    text_.assign(lexer.text(), lexer.textLength());
    // Letters beyond ASCII are no word of the language, even where the
    // tokenizer joins them into one.
    const char16_t first = text_.isEmpty() ? u'\0' : *text_.c_str();
    if (!isRuleWordStart(first) && first != u'_') {
        kind_ = kOther;
        return;
    }
    // Only the copy is lowered; text_ keeps its spelling because it may become a block or header
    // name. Whole words are compared, so metrictype does not match type and the table's order does
    // not matter.
    const os::String lower = text_.lowerCopy();
    for (const RuleKeyword& k : kRuleKeywords) {
        if (lower.equals(os::String(k.word))) {
            kind_ = k.kind;
            nameValue_ = k.value;
            boolean_ = static_cast<std::uint8_t>(k.value);
            return;
        }
    }
    // The prefixes are matched against the spelling in the file: dist_km names a threshold block,
    // while Dist_km ends up as kWord and names a rule block.
    if (text_.startsWith(os::String(u"dist_")))
        kind_ = kDistPrefixed;
    else if (text_.startsWith(os::String(u"speed_")))
        kind_ = kSpeedPrefixed;
    else
        kind_ = kWord;
}

void VoiceRulesParser::expect(Token kind) {
    if (kind_ != kind) fail(kRulesUnexpected);
}

// Leaves values alone when the first token is not the header keyword. Entries are stored one at a
// time, so those before a malformed one are in the map when the exception leaves.
bool VoiceRulesParser::readHeader(os::InputStream& stream, os::HashMap<os::String, os::String>& values) {
    setUp(stream);
    advance();
    if (kind_ != kHeader) return false;
    readHeaderBlock(values);
    return true;
}

// Starts with kind_ at the header keyword and ends with it at the token after the closing brace,
// from which parse goes on.
void VoiceRulesParser::readHeaderBlock(os::HashMap<os::String, os::String>& values) {
    advance();
    expect(kOpen);
    for (;;) {
        advance();
        if (kind_ == kClose) break;
        // Keywords are refused as entry names: an entry called type fails here, one called langid
        // passes.
        if (kind_ != kWord) fail(kRulesMissSemicolon);
        // A copy, because the quoted value read next overwrites text_.
        const os::String name = text_;
        advance();
        expect(kEquals);
        advance();
        if (kind_ != kQuoted) fail(u"Unexpected symbol. (String value expected)");
        const os::String value = text_;
        advance();
        expect(kSemicolon);
        values.insert(name, value);
    }
    advance();
}

void VoiceRulesParser::parse(os::InputStream& stream, VoiceRules::LineList& lines,
                             VoiceRules::BlockMap& blocks) {
    setUp(stream);
    advance();
    if (kind_ == kHeader) {
        // The header is checked as in readHeader, but its values are dropped. Only a header at the
        // very start is accepted; a later one falls to readBlock and fails.
        os::HashMap<os::String, os::String> discarded;
        readHeaderBlock(discarded);
    }
    for (bool reading = true; reading;) {
        switch (kind_) {
        case kEnd:
        case kOther:
            // A character the language does not know ends the file.
            reading = false;
            break;
        case kMsg:
        case kType:
        case kThen:
        case kWtype:
        case kMetricType:
        case kExitNum:
        case kToRamp:
        case kVignette:
            // When readRuleLine throws, nothing is added to the list. It stops at the semicolon,
            // hence the advance that follows, whereas readBlock steps past its closing brace
            // itself.
            lines.push_back(readRuleLine());
            advance();
            break;
        default:
            readBlock(blocks);
            break;
        }
    }
    // A line may call a block defined further down, so references wait until everything is read.
    // After an exception this point is not reached, and lines already stored have not been
    // resolved by this call.
    for (const auto& line : lines) line->resolve(blocks);
    blocks.resolveAll();
    if (listener_ != nullptr) listener_->readingEnded();
}

// The block is entered only at its closing brace, so a fault inside drops all of it. Tokens that
// cannot name a block, such as a top-level arrow, fail before one is built.
void VoiceRulesParser::readBlock(VoiceRules::BlockMap& blocks) {
    const std::int32_t kind = kind_;
    const os::String name = text_;
    std::int32_t variable = -1;
    if (kind == kDist || kind == kDistPrefixed)
        variable = VoiceRules::ThresholdBlock::kDistance;
    else if (kind == kSpeed || kind == kSpeedPrefixed)
        variable = VoiceRules::ThresholdBlock::kSpeed;
    else if (kind != kWord)
        fail(kRulesUnexpected);
    advance();
    expect(kOpen);

    if (variable < 0) {
        auto block = std::make_unique<VoiceRules::RuleBlock>(name);
        for (;;) {
            advance();
            if (kind_ == kClose) break;
            block->addLine(readRuleLine());
        }
        blocks.enter(std::move(block));
    } else {
        auto block = std::make_unique<VoiceRules::ThresholdBlock>(name, variable);
        // The prefix belongs to the block's name only: lines inside dist_km still begin with plain
        // dist.
        const Token lineWord = variable == VoiceRules::ThresholdBlock::kDistance ? kDist : kSpeed;
        for (;;) {
            advance();
            if (kind_ == kClose) break;
            expect(lineWord);
            advance();
            expect(kAtLeast);
            advance();
            expect(kNumber);
            auto line = std::make_unique<VoiceRules::ThresholdLine>(variable, number_);
            advance();
            expect(kArrow);
            readActions(*line, true);
            block->addLine(std::move(line));
        }
        blocks.enter(std::move(block));
    }
    advance();
}

// Starts at the first condition or at the arrow and ends at the semicolon. An immediate arrow
// gives a line without conditions, which parse does not let through at the top level but a rule
// block may contain.
std::unique_ptr<VoiceRules::RuleLine> VoiceRulesParser::readRuleLine() {
    auto line = std::make_unique<VoiceRules::RuleLine>();
    if (kind_ != kArrow) {
        for (;;) {
            readCondition(*line);
            if (kind_ == kArrow) break;
            if (kind_ != kComma) fail(kRulesUnexpected);
            advance();
        }
    }
    readActions(*line, false);
    return line;
}

// Conditions have two shapes: names is the token kind of a list whose bits are combined, single
// the kind of exactly one value. kOther in single means the list shape applies.
void VoiceRulesParser::readCondition(VoiceRules::RuleLine& line) {
    using Condition = VoiceRules::Condition;
    Condition::Kind kind;
    Token names = kOther;
    Token single = kOther;
    switch (kind_) {
    case kMsg:
        kind = Condition::kMsg;
        names = kKindName;
        break;
    case kType:
        kind = Condition::kType;
        names = kTypeName;
        break;
    case kThen:
        kind = Condition::kThen;
        names = kThenName;
        break;
    case kWtype:
        kind = Condition::kWarningType;
        names = kWarningName;
        break;
    case kMetricType:
        kind = Condition::kMetricType;
        single = kUnitName;
        break;
    case kExitNum:
        kind = Condition::kExitNumber;
        single = kNumber;
        break;
    case kToRamp:
        kind = Condition::kToRamp;
        single = kBoolean;
        break;
    case kVignette:
        kind = Condition::kVignette;
        single = kBoolean;
        break;
    default:
        fail(u"Expect condition here.");
    }
    advance();
    expect(kEquals);
    advance();

    std::int32_t value = 0;
    if (single != kOther) {
        expect(single);
        value = single == kNumber ? number_ : single == kBoolean ? boolean_ : nameValue_;
        advance();
    } else if (kind_ == names) {
        // Names follow each other, with or without "|" between them; with
        // none at all the condition never holds.
        value = nameValue_;
        advance();
        while (kind_ == names || kind_ == kBar) {
            if (kind_ == kBar) {
                advance();
                expect(names);
            }
            // Both "left | right" and "left right" give kLeft | kRight. A bar must have a name
            // after it; a bar straight after the equals sign is not consumed here, and
            // readRuleLine refuses it.
            value |= nameValue_;
            advance();
        }
    }
    line.addCondition(Condition(kind, value));
}

// Starts at the arrow, since the loop advances first, and ends at the semicolon. The end of input
// is no valid action, so an unterminated line fails instead of looping.
void VoiceRulesParser::readActions(VoiceRules::Line& line, bool soundsOnly) {
    for (;;) {
        advance();
        if (kind_ == kSemicolon) return;
        if (kind_ == kQuoted) {
            line.addAction(std::make_unique<VoiceRules::PlaySound>(text_));
            // The listener gets a reference to text_, which the next word or string changes, so it
            // must copy what it keeps. Names are reported at once, even if their line later proves
            // broken.
            if (listener_ != nullptr) listener_->nameFound(text_);
        } else if (!soundsOnly && isRuleBlockName(kind_)) {
            line.addAction(std::make_unique<VoiceRules::CallBlock>(text_));
        } else {
            fail(soundsOnly ? kRulesUnexpected : kRulesMissSemicolon);
        }
    }
}

bool readRulesHeader(os::InputStream& stream, os::HashMap<os::String, os::String>& values) {
    return VoiceRulesParser().readHeader(stream, values);
}

}  // namespace voice
