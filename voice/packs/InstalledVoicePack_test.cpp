// Installed packs opened from a folder of loose sounds and from a
// "voices.zip": which file a name finds, names without case, the rules each
// kind of pack takes, and durations measured once.
#include "voice/packs/InstalledVoicePack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/sound/SoundItem.h"
#include "base/streams/Stream.h"
#include "base/testing/Printers.h"
#include "base/testing/Programs.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"

namespace voice {
namespace {

std::string storedUtf8(const os::String& value) { return os::toUtf8String(value); }

// A PCM WAV file of dataBytes silent bytes at 16000 bytes a second.
std::string packWavBytes(std::uint32_t dataBytes) {
    // Lowest byte first, as WAV stores its numbers: 16000 is 0x3E80 and gives 80 3E 00 00.
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    // The header takes 44 bytes, and the RIFF size counts all but the first 8 of them, hence 36 +
    // dataBytes. Mono 16-bit samples at 8000 a second make the 16000 bytes a second. Callers pass
    // a size less 44 to get a file of exactly that size.
    return "RIFF" + le32(36 + dataBytes) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
           le32(16000) + le16(2) + le16(16) + "data" + le32(dataBytes) + std::string(dataBytes, '\0');
}

class InstalledVoicePackTest : public ::testing::Test {
protected:
    // Replaces a file that is already there, which the duration test uses to change a sound under
    // an open pack.
    void put(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path(root.hostOf(relative));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Stores the folder's files (paths relative to it) in folder/voices.zip
    // without compression, then removes them.
    void zipUp(const std::string& folder, const std::string& files) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(os::testing::programInstalled("zip"));
        // Changing into the folder first keeps the entry names relative to it. The files are
        // removed only after zip succeeded, so a pack opened later can find the sounds in the
        // archive alone.
        const std::string command =
            "cd '" + root.hostOf(folder) + "' && zip -q -0 -r voices.zip " + files + " && rm -rf " + files;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // What the rules answer to one fixed speed control warning at distance 300. Two rule sets are
    // compared by these answers, not by their contents.
    std::vector<std::string> namesFor(const VoiceRules& rules) {
        app::VoiceMessage message;
        message.kind = app::VoiceMessage::kWarning;
        message.type = app::VoiceMessage::kNormal;
        message.warningType = app::VoiceMessage::kSpeedControl;
        message.distance = 300;
        os::Vector<os::String> names;
        rules.namesFor(message, names);
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < names.size(); ++i) out.push_back(storedUtf8(names[i]));
        return out;
    }

    os::testing::TempDeviceRoot root;
};

TEST_F(InstalledVoicePackTest, AFolderPackFindsSoundsWithoutCasePreferringSpeex) {
    // The two names differ in case and extension only, so they are one sound to the pack and the
    // Speex file has to win. Its content is no real Speex, which is enough because nothing here is
    // measured.
    put("pack/Turn.wav", packWavBytes(100));
    put("pack/turn.spx", "speex");
    put("pack/bell.wav", packWavBytes(100));
    put("pack/note.txt", "text");
    std::unique_ptr<InstalledVoicePack> pack = openInstalledVoicePack(os::String(u"\\pack"));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(storedUtf8(pack->folder()), "\\pack");
    struct Case {
        const char16_t* name;
        const char* path;
    };
    // An empty path means the pack must not offer the sound. "note" exists as a file but has no
    // playable extension.
    const Case cases[] = {
        {u"turn", "\\pack\\turn.spx"},
        {u"TURN", "\\pack\\turn.spx"},
        {u"Bell", "\\pack\\bell.wav"},
        {u"note", ""},
        {u"missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(storedUtf8(os::String(c.name)));
        EXPECT_EQ(storedUtf8(pack->soundPath(os::String(c.name))), c.path);
        // The path, hasSound and openSound have to agree on whether the sound is there.
        EXPECT_EQ(pack->hasSound(os::String(c.name)), *c.path != 0);
        std::unique_ptr<os::InputStream> stream(pack->openSound(os::String(c.name)));
        EXPECT_EQ(stream != nullptr, *c.path != 0);
    }
}

TEST_F(InstalledVoicePackTest, DurationsAreMeasuredOnceAndAMissingSoundIsZero) {
    // The expected durations fit the whole file, header included: 16000 bytes at 16000 a second
    // give 1000, where the 15956 data bytes alone would give about 997.
    put("pack/bell.wav", packWavBytes(16000 - 44));
    std::unique_ptr<InstalledVoicePack> pack = openInstalledVoicePack(os::String(u"\\pack"));
    EXPECT_EQ(pack->soundDuration(os::String(u"BELL")), 1000);
    // Now twice as long. The open pack must still answer 1000, and only the fresh pack below sees
    // 2000.
    put("pack/bell.wav", packWavBytes(32000 - 44));
    EXPECT_EQ(pack->soundDuration(os::String(u"bell")), 1000) << "kept from the first measurement";
    EXPECT_EQ(pack->soundDuration(os::String(u"gong")), 0);
    // A fresh pack measures again.
    EXPECT_EQ(openInstalledVoicePack(os::String(u"\\pack"))->soundDuration(os::String(u"bell")), 2000);
}

TEST_F(InstalledVoicePackTest, AZipPackReadsItsEntriesAndItsOwnRulesOrTheBuiltInOnes) {
    put("plain/Sounds/Bell.wav", packWavBytes(16000 - 44));
    put("plain/gong.wav", packWavBytes(8000 - 44));
    // Naming the folder "Sounds" makes zip add an entry for the folder too, which the pack has to
    // skip.
    zipUp("plain", "Sounds gong.wav");
    put("ruled/gong.wav", packWavBytes(100));
    put("ruled/vmconfig.cfg", "header { name = \"Ruled\"; }\nto_ramp = false -> \"mine\";\n");
    zipUp("ruled", "gong.wav vmconfig.cfg");

    std::unique_ptr<InstalledVoicePack> plain = openInstalledVoicePack(os::String(u"\\plain"));
    // The folder is part of the sound's name and is asked for with "\", although the archive
    // stores "/". The bare "bell" below is therefore unknown.
    EXPECT_TRUE(plain->hasSound(os::String(u"sounds\\bell")));
    EXPECT_TRUE(plain->hasSound(os::String(u"GONG")));
    EXPECT_FALSE(plain->hasSound(os::String(u"bell")));
    // The sound exists, but an entry has no file path of its own, so it can only be reached
    // through openSound.
    EXPECT_TRUE(plain->soundPath(os::String(u"gong")).isEmpty());
    std::unique_ptr<os::InputStream> stream(plain->openSound(os::String(u"gong")));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size(), 8000u);
    EXPECT_EQ(plain->soundDuration(os::String(u"Sounds\\Bell")), 1000);
    // 8000 bytes at 16000 a second are half a second.
    EXPECT_EQ(plain->soundDuration(os::String(u"gong")), 500);
    EXPECT_EQ(plain->soundDuration(os::String(u"none")), 0);
    const std::vector<std::string> builtIn = namesFor(*VoiceRules::builtIn());
    // Without this check two empty answers would pass as equal rules.
    ASSERT_FALSE(builtIn.empty());
    EXPECT_EQ(namesFor(plain->rules()), builtIn);

    std::unique_ptr<InstalledVoicePack> ruled = openInstalledVoicePack(os::String(u"\\ruled"));
    EXPECT_EQ(namesFor(ruled->rules()), std::vector<std::string>{"mine"});
    std::unique_ptr<PackRulesFile> rules = PackRulesFile::open(os::String(u"\\ruled"));
    ASSERT_NE(rules->stream(), nullptr);
    // Both lines of the rule text take 27 bytes each, so 54 shows that the stream covers the whole
    // file.
    EXPECT_EQ(rules->stream()->size(), 54u);
}

TEST_F(InstalledVoicePackTest, TheRuleFileOfAFolderIsFoundWithoutOpeningThePack) {
    put("loose/vmconfig.cfg", "header { name = \"Loose\"; }\n");
    // Upper case on purpose: the search in the archive must ignore case.
    put("zipped/VMCONFIG.CFG", "header { name = \"Zipped\"; }\n");
    zipUp("zipped", "VMCONFIG.CFG");
    // The folder exists but is empty, so what is tested is the missing rule file and not a missing
    // folder.
    std::filesystem::create_directories(root.hostOf("none"));
    struct Case {
        const char16_t* folder;
        const char* name;  // null: no rule file
    };
    const Case cases[] = {{u"\\loose", "Loose"}, {u"\\zipped", "Zipped"}, {u"\\none", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(storedUtf8(os::String(c.folder)));
        std::unique_ptr<PackRulesFile> file = PackRulesFile::open(os::String(c.folder));
        // Even without a rule file an object comes back; only its stream is null.
        ASSERT_NE(file, nullptr);
        if (c.name == nullptr) {
            EXPECT_EQ(file->stream(), nullptr);
            continue;
        }
        ASSERT_NE(file->stream(), nullptr);
        os::HashMap<os::String, os::String> values;
        // Reading the header shows that the stream delivers the right file from its start, as each
        // file carries a different name.
        ASSERT_TRUE(readRulesHeader(*file->stream(), values));
        const os::String* name = values.find(os::String(u"name"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(storedUtf8(*name), c.name);
    }
}

}  // namespace
}  // namespace voice
