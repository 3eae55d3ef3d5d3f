// The language block (the interface language, the map language and the
// voice) and the Language page that the first start shows, which holds
// nothing else.  Choosing another interface language finishes the block:
// the page closes with answer 2 and its runner builds it again in the new
// language.  When no installed voice speaks the new language and the
// connection is allowed, the block first offers to download one and
// finishes when the download has ended, however it ended.
//
// Languages are those of the "*.mo" catalogues in the program's folder,
// English (United States) always; the map language row adds the open map's
// languages.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "screens/voice/VoicePackDownload.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingsPageDlg.h"

namespace ui {
class Command;
class ImageButton;
}  // namespace ui

namespace screens {

class VoiceScreenServices;

// Where the language rows find their languages.
struct LanguageSources {
    // The languages of the installed catalogues and of the open map.
    static LanguageSources current();

    std::vector<std::uint16_t> catalogues;
    std::vector<std::uint16_t> mapLanguages;
};

// The interface language: English (United States) and the catalogues'
// languages.  initial stores the current interface language at once.
class InterfaceLanguageRow final : public ui::ChoiceRow {
public:
    InterfaceLanguageRow(bool initial, const LanguageSources& sources);
};

// The map language: English (United States), the stored one, the
// catalogues' and the open map's languages.  A proposed language other
// than 0 is chosen at once, as is one for an unset MapLanguage.
class MapLanguageRow final : public ui::ChoiceRow {
public:
    MapLanguageRow(std::uint16_t proposed, const LanguageSources& sources);
    // Chooses the language (written); false when it is not offered.
    bool selectLanguage(std::uint16_t langId);
};

// The installed voice packs, valued by their index in the pack list; a tap
// opens the Voice page.  Without voice services the row offers nothing.
class VoiceRow final : public ui::ChoiceRow {
public:
    VoiceRow(VoiceScreenServices* voices, std::uint16_t proposed);

    // The installed packs again, showing packIndex when it is listed (made
    // current when it is not already).
    void fill(std::int32_t packIndex);
    // Chooses the voice of the language (the preferred pack, else the first
    // one); false when no installed pack speaks it.
    bool selectLanguage(std::uint16_t langId);
    // The Voice page over the row's pack; afterwards the row shows the pack
    // chosen there, or the one it showed before when the page was left.
    void openChoiceList() override;

private:
    VoiceScreenServices* voices_;
    // Language id -> choice index.
    std::map<std::uint16_t, std::int32_t> languages_;
};

// Hears that the language block has finished.
class LanguageBlockOwner {
public:
    virtual ~LanguageBlockOwner() = default;
    virtual void languageBlockFinished() = 0;
};

class LanguageBlock final : public ui::SettingsBlock, public VoicePackDownloadListener {
public:
    // initial: the Language page's block, which proposes the current
    // interface language for all three rows; else the rows show what is
    // stored.  owner may be null.
    LanguageBlock(ui::Widget* parent, bool initial, LanguageBlockOwner* owner, VoiceScreenServices* voices,
                  const LanguageSources& sources = LanguageSources::current());
    ~LanguageBlock() override;

    // The interface, map and voice rows from position on; the next place.
    std::int32_t orderFocus(ui::Widget& root, std::int32_t position) override;
    // The page's commands: a new interface language starts what follows
    // it.  True when the command was the block's.
    bool handleCommand(ui::Widget* widget, ui::Command& command);
    // After the user chose another interface language.
    void interfaceLanguageChanged();

    // --- VoicePackDownloadListener ------------------------------------------------------
    void cancelled() override { installed(); }
    void failed() override { installed(); }
    void installed() override;

    bool finished() const { return finished_ != 0; }
    InterfaceLanguageRow* interfaceRow() const { return interface_; }
    MapLanguageRow* mapRow() const { return map_; }
    VoiceRow* voiceRow() const { return voice_; }
    VoicePackDownload* download() const { return download_.get(); }

private:
    void finish();

    LanguageBlockOwner* owner_;
    VoiceScreenServices* voices_;
    std::uint8_t finished_ = 0;
    InterfaceLanguageRow* interface_ = nullptr;
    MapLanguageRow* map_ = nullptr;
    VoiceRow* voice_ = nullptr;
    std::unique_ptr<VoicePackDownload> download_;
};

class LanguagePageDlg final : public ui::StdDlg, public LanguageBlockOwner {
public:
    static constexpr std::int32_t kOkKind = 2;
    static constexpr std::int32_t kExitKind = 3;

    LanguagePageDlg(VoiceScreenServices* voices, const LanguageSources& sources = LanguageSources::current());

    // "Exit" asks whether to quit and closes with answer 0 on Yes; "Ok"
    // closes with 1; a finished block closes with 2.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void languageBlockFinished() override;

    LanguageBlock* block() const { return block_; }
    ui::ImageButton* okButton() const { return ok_; }
    ui::ImageButton* exitButton() const { return exit_; }

    // Runs the page, and while a new interface language closed it, applies
    // the languages and runs it again.  True when it ended with "Ok".
    static bool show(VoiceScreenServices* voices);

private:
    void closeWith(std::int32_t value);

    LanguageBlock* block_ = nullptr;
    ui::ImageButton* ok_ = nullptr;
    ui::ImageButton* exit_ = nullptr;
};

// Applies the interface and map languages the settings now hold (the
// translations, the map's names, a redraw), when an application runs.
void applyLanguages();

}  // namespace screens
