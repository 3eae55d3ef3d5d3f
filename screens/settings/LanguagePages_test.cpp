// The Language and Regional settings pages over fresh settings and a fake
// voice side: what opening the Language page stores, a new interface
// language closing the page to be built again (translated), the voice of
// the new language chosen without a question, the download offered only
// while the connection is allowed, "Exit" asking first, and the focus
// order of both pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/online/ConnectionPermission.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "screens/settings/KeyboardRows.h"
#include "screens/settings/LanguagePage.h"
#include "screens/settings/RegionalPage.h"
#include "screens/settings/UnitRows.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

std::vector<std::string> gQuestions;
std::int32_t gAnswer = 0;
std::int32_t answerQuestion(const ui::UnseenQuestion& question) {
    gQuestions.push_back(toUtf8(question.text));
    return gAnswer;
}

// A usable network without a cellular link.
class NetworkUp final : public app::ConnectionStatus {
public:
    bool cellularDataActive() override { return false; }
    bool radioPresent() override { return false; }
    bool roaming() override { return false; }
    bool networkUsable() override { return true; }
};

class LanguagePagesTest : public testing::PageFixture {
protected:
    LanguagePagesTest() {
        gQuestions.clear();
        gAnswer = 0;
        ui::setUnseenQuestions(&answerQuestion);
        app::ConnectionStatus::install(&network_);
        os::Locale::instance().setLanguage(1033);
        voices_.packs = {{u"English (Anna)", true, false, 1000, 1033, false},
                         {u"Deutsch (Ben)", false, false, 4000, 1031, false},
                         {u"Russkij (Vera)", true, false, 1000, 1049, false},
                         {u"Russkij (Oleg)", true, false, 1000, 1049, true}};
        voices_.current = 0;
        sources_.catalogues = {1031, 1049};
    }
    ~LanguagePagesTest() override {
        app::ConnectionStatus::install(nullptr);
        ui::setUnseenQuestions(nullptr);
        os::Translator::instance().unload();
        os::Locale::instance().setLanguage(1033);
    }
    settings::Settings& s() { return settings::Settings::instance(); }

    // The user picks a language in the interface row of a page.
    template <class Page>
    static void chooseInterfaceLanguage(Page& page, LanguageBlock& block, std::uint16_t language) {
        InterfaceLanguageRow& row = *block.interfaceRow();
        for (std::uint32_t i = 0; i < row.choiceCount(); ++i)
            if (row.choiceAt(i).value == language) row.setCurrentIndex(static_cast<std::int32_t>(i));
        ui::Command changed(ui::ChoiceButton::kChangedCommand, &row);
        page.onWidgetCommand(&row, changed);
    }
    static std::vector<ui::Widget*> focusOrder(ui::BaseDlg& page, std::int32_t count) {
        std::vector<ui::Widget*> order;
        for (std::int32_t i = 0; i < count; ++i) order.push_back(page.root()->focusListAt(i));
        return order;
    }

    NetworkUp network_;
    testing::FakeVoiceServices voices_;
    LanguageSources sources_;
};

TEST_F(LanguagePagesTest, OpeningTheLanguagePageStoresTheCurrentLanguageForAllThree) {
    s().SystemLanguage.set(65535);
    s().KbrdLangs.set(u"0419 ");
    os::Locale::instance().setLanguage(1049);
    LanguagePageDlg page(&voices_, sources_);
    EXPECT_EQ(s().SystemLanguage.get(), 1049u);
    EXPECT_EQ(toUtf8(s().KbrdLangs.get()), "0409 0419");
    EXPECT_EQ(s().MapLanguage.get(), 1049u);
    // The preferred of the two Russian voices.
    EXPECT_EQ(voices_.current, 3);
    LanguageBlock& block = *page.block();
    EXPECT_EQ(block.interfaceRow()->choiceCount(), 3u);
    EXPECT_FALSE(block.interfaceRow()->isDisabled());
    EXPECT_EQ(block.voiceRow()->choiceCount(), 3u) << "installed packs only";
    EXPECT_TRUE(gQuestions.empty());
}

TEST_F(LanguagePagesTest, WithoutCataloguesOrMapsTheLanguageRowsAreDisabled) {
    s().MapLanguage.set(65535);
    LanguagePageDlg page(nullptr, LanguageSources{});
    EXPECT_TRUE(page.block()->interfaceRow()->isDisabled());
    EXPECT_TRUE(page.block()->mapRow()->isDisabled());
    EXPECT_EQ(page.block()->voiceRow()->choiceCount(), 0u);

    // A map language without a catalogue is offered for the map only.
    LanguageSources withMap;
    withMap.mapLanguages = {1036};
    RegionalPageDlg regional(nullptr, withMap);
    EXPECT_EQ(regional.languageBlock()->interfaceRow()->choiceCount(), 1u);
    EXPECT_EQ(regional.languageBlock()->mapRow()->choiceCount(), 2u);
    EXPECT_FALSE(regional.languageBlock()->mapRow()->isDisabled());
}

TEST_F(LanguagePagesTest, ANewLanguageWithAnInstalledVoiceClosesThePageToBeBuiltAgainTranslated) {
    ASSERT_EQ(std::system("msgfmt --version >/dev/null 2>&1"), 0) << "GNU msgfmt (package gettext) is needed";
    os::testing::TempDeviceRoot root;
    root.makeFolder("Program");
    const std::string po =
        std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/testdata/de_DE.po";
    const std::string command = "msgfmt -o '" + root.hostOf("Program/de_DE.mo") + "' '" + po + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    voices_.packs[1].installed = true;

    LanguagePageDlg page(&voices_, sources_);
    chooseInterfaceLanguage(page, *page.block(), 1031);
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.answer, ui::StdDlg::kToMap);
    EXPECT_EQ(s().SystemLanguage.get(), 1031u);
    EXPECT_EQ(s().MapLanguage.get(), 1031u);
    EXPECT_EQ(voices_.current, 1) << "the German voice, chosen without asking";
    EXPECT_TRUE(gQuestions.empty());

    // What the runner does before building the page again.
    os::Locale::instance().setLanguage(1031);
    ASSERT_TRUE(os::Translator::instance().loadLanguage(os::Locale::instance(), u"\\Program"));
    LanguagePageDlg again(&voices_, sources_);
    EXPECT_FALSE(again.closed);
    EXPECT_EQ(again.block()->interfaceRow()->currentValue(), 1031);
    EXPECT_EQ(toUtf8(again.block()->interfaceRow()->frame()->captionLabel()->text()),
              "Sprache der Oberfl\u00e4che");
}

TEST_F(LanguagePagesTest, AVoiceIsOfferedForDownloadOnlyWhileTheConnectionIsAllowed) {
    const struct Case {
        const char* what;
        std::uint32_t permission;  // InetPermission
        bool asked;
    } cases[] = {{"allowed", 0, true}, {"forbidden", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQuestions.clear();
        s().InetPermission.set(c.permission);
        voices_.current = 0;
        RegionalPageDlg page(&voices_, sources_);
        chooseInterfaceLanguage(page, *page.languageBlock(), 1031);
        ASSERT_EQ(gQuestions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(gQuestions[0].find("Deutsch (Ben)"), std::string::npos) << gQuestions[0];
        }
        // Declined or not offered: finished with the voice it had.
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.answer, ui::StdDlg::kToMap);
        EXPECT_EQ(voices_.current, 0);
        EXPECT_TRUE(voices_.taskRequests.empty());
        EXPECT_EQ(s().MapLanguage.get(), 1031u);
    }
    // Accepted: the page waits for the download to end.
    gAnswer = 1;
    s().InetPermission.set(0);
    RegionalPageDlg page(&voices_, sources_);
    chooseInterfaceLanguage(page, *page.languageBlock(), 1031);
    ASSERT_EQ(voices_.taskRequests.size(), 1u);
    EXPECT_EQ(voices_.taskRequests[0].first, 1);
    EXPECT_FALSE(page.closed);
    page.languageBlock()->installed();
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.answer, ui::StdDlg::kToMap);
}

TEST_F(LanguagePagesTest, ExitAsksWhetherToQuitAndOkAccepts) {
    const struct Case {
        const char* what;
        bool exit;
        std::int32_t yes;
        bool closed;
        std::int32_t answer;
    } cases[] = {{"Exit, No", true, 0, false, 0}, {"Exit, Yes", true, 1, true, 0}, {"Ok", false, 0, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gQuestions.clear();
        gAnswer = c.yes;
        LanguagePageDlg page(&voices_, sources_);
        clickOn(page, c.exit ? page.exitButton() : page.okButton());
        EXPECT_EQ(gQuestions.size(), c.exit ? 1u : 0u);
        EXPECT_EQ(page.closed, c.closed);
        if (c.closed) {
            EXPECT_EQ(page.answer, c.answer);
        }
    }
}

TEST_F(LanguagePagesTest, FocusFollowsThePagesRows) {
    LanguagePageDlg language(&voices_, sources_);
    LanguageBlock& block = *language.block();
    EXPECT_EQ(focusOrder(language, 5),
              (std::vector<ui::Widget*>{language.exitButton(), language.okButton(), block.interfaceRow(),
                                        block.mapRow(), block.voiceRow()}));

    s().KbrdLangs.set(u"0409 ");
    RegionalPageDlg regional(&voices_, sources_);
    LanguageBlock& languages = *regional.languageBlock();
    const KeyboardLanguagesRow& keyboardLanguages = *regional.keyboardLanguagesRow();
    std::vector<ui::Widget*> expected{languages.interfaceRow(), languages.mapRow(), languages.voiceRow(),
                                      regional.keyboardBlock()->layoutRow()};
    for (std::uint32_t i = 0; i < keyboardLanguages.optionCount(); ++i)
        expected.push_back(keyboardLanguages.optionAt(static_cast<std::int32_t>(i)));
    for (UnitRow* row : regional.unitsBlock()->rows()) expected.push_back(row);
    expected.push_back(regional.leftButton);
    expected.push_back(regional.rightButton);
    EXPECT_EQ(focusOrder(regional, static_cast<std::int32_t>(expected.size())), expected);
}

}  // namespace
}  // namespace screens
