// The reader of the voice message rule language.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/StringHashMap.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "voice/rules/VoiceRules.h"

namespace os {
class InputStream;
class Lexer;
}  // namespace os

namespace voice {

// Throws voice::VoiceMsgsParserException (base/system/Exception.h) for a file
// that does not follow the language; the message names the fault, never the
// line.
class VoiceRulesParser {
public:
    explicit VoiceRulesParser(SoundNameListener* listener = nullptr);
    ~VoiceRulesParser();
    VoiceRulesParser(const VoiceRulesParser&) = delete;
    VoiceRulesParser& operator=(const VoiceRulesParser&) = delete;

    // Reads a whole file into lines and blocks, resolves their block
    // references and tells the listener that reading ended.  On an error
    // whatever was complete before it stays in lines and blocks; throws
    // VoiceMsgsParserException or os::TokenizerFormatException.
    void parse(os::InputStream& stream, VoiceRules::LineList& lines, VoiceRules::BlockMap& blocks);
    // Only the header block, into values; false when the file does not begin
    // with one.
    bool readHeader(os::InputStream& stream, os::HashMap<os::String, os::String>& values);

    // Token kinds.
    enum Token : std::int32_t {
        kNumber = 0,
        kQuoted = 1,
        kBoolean = 2,
        kEquals = 3,
        kAtLeast = 4,
        kSemicolon = 5,
        kComma = 6,
        kOpen = 7,
        kClose = 8,
        kBar = 9,
        kWtype = 10,
        kWarningName = 11,
        kMetricType = 12,
        kUnitName = 13,
        kType = 14,
        kTypeName = 15,
        kMsg = 16,
        kKindName = 17,
        kThen = 18,
        kThenName = 19,
        kExitNum = 20,
        kToRamp = 21,
        kVignette = 22,
        kDistPrefixed = 23,
        kSpeedPrefixed = 24,
        kDist = 25,
        kSpeed = 28,
        kArrow = 31,
        kHeader = 32,
        kWord = 33,
        kOther = 34,
        kEnd = 35,
    };

private:
    void setUp(os::InputStream& stream);
    void advance();
    [[noreturn]] static void fail(const char16_t* message);
    void expect(Token kind);
    void readHeaderBlock(os::HashMap<os::String, os::String>& values);
    void readBlock(VoiceRules::BlockMap& blocks);
    std::unique_ptr<VoiceRules::RuleLine> readRuleLine();
    void readCondition(VoiceRules::RuleLine& line);
    void readActions(VoiceRules::Line& line, bool soundsOnly);

    std::int32_t kind_ = kOther;
    os::String text_;
    std::int32_t number_ = 0;
    std::uint8_t boolean_ = 0;
    // The bit or value of the last value name read.
    std::int32_t nameValue_ = 0;
    std::unique_ptr<os::Lexer> lexer_;
    SoundNameListener* listener_;
};

}  // namespace voice
