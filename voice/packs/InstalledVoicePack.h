// An installed voice pack opened for playing: its rules and its sounds by
// name, either loose files of its folder or entries of its "voices.zip".
// Sound names ignore case; sound durations are measured once and kept.
#pragma once

#include <cstdint>
#include <memory>

#include "app/sound/VoicePack.h"
#include "base/text/String.h"
#include "voice/rules/VoiceRules.h"

namespace os {
class InputStream;
class ZipReader;
}  // namespace os

namespace voice {

class InstalledVoicePack : public app::VoicePack, public DurationSource {
public:
    ~InstalledVoicePack() override;
    InstalledVoicePack(const InstalledVoicePack&) = delete;
    InstalledVoicePack& operator=(const InstalledVoicePack&) = delete;

    app::SoundFile* composeManeuver(const app::ManeuverSoundItem& item) const override;
    app::SoundFile* composeWarning(const app::WarningSoundItem& item) const override;
    std::int32_t maneuverDuration(const app::ManeuverSoundItem& item) const override;
    std::int32_t warningDuration(const app::WarningSoundItem& item) const override;

    // The one duration of a sound for the player and the rules alike: 0 when
    // the pack lacks it, -1 for a form the player does not know.
    std::int32_t soundDuration(const os::String& name) const override = 0;
    // The file of a sound; empty when it is none (always for a zip pack).
    virtual os::String soundPath(const os::String& name) const = 0;
    const os::String& folder() const { return folder_; }
    const VoiceRules& rules() const { return *rules_; }

protected:
    explicit InstalledVoicePack(const os::String& folder) : folder_(folder) {}

    os::String folder_;
    std::unique_ptr<VoiceRules> rules_;
};

// A zip pack when the folder holds "voices.zip", else a folder pack; null
// only when no memory was left.
std::unique_ptr<InstalledVoicePack> openInstalledVoicePack(const os::String& folder);

// The rule file of a pack folder without opening the pack: the archive's
// "vmconfig.cfg" (case ignored) when the folder holds "voices.zip", else the
// folder's own.
class PackRulesFile {
public:
    // Null stream when there is no such file.
    static std::unique_ptr<PackRulesFile> open(const os::String& folder);
    ~PackRulesFile();
    PackRulesFile(const PackRulesFile&) = delete;
    PackRulesFile& operator=(const PackRulesFile&) = delete;

    os::InputStream* stream() const { return stream_; }

private:
    PackRulesFile() = default;
    os::ZipReader* archive_ = nullptr;
    os::InputStream* stream_ = nullptr;
};

}  // namespace voice
