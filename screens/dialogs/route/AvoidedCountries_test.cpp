// The avoided countries: the " DE FR" code lists and their substring
// matching, the dialog's two pages over a fake atlas's countries (the list
// that drops a country from both settings, the add page whose "Confirm"
// needs a tick), and the border crossings of the alternatives: the hit box
// of the flag's size, the start and end maps that only allow "Cancel", and
// the question's answers written to the settings.
#include "screens/dialogs/route/AvoidedCountries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/testing/FreshSettings.h"
#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/CalcFakes.h"
#include "render/view/MapViewport.h"
#include "screens/testing/ScriptedRoutePlanning.h"
#include "screens/testing/SettingsSkinLook.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/lists/ListView.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens {
namespace {

namespace img = graphics::img;

// The fake atlas files its names under these two ids, and the tests put the same ids into
// SystemLanguage. The setting therefore decides which name a row shows and how the rows sort.
constexpr std::uint16_t kEnglish = 0x409;
constexpr std::uint16_t kGerman = 0x407;

// Built from pointer and length, so leading and trailing blanks survive into the comparison. The
// code lists below differ in just those blanks.
std::u16string countryText(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Each case runs one add and one remove on the same starting list. Removing "DE" from " DE FR"
// takes "DE" and the blank behind it, which leaves " FR". In " FR DE" nothing stands behind the
// code, so the blank before it stays and the result is " FR ".
TEST(CodeLists, AddingAndRemovingKeepTheBlankBeforeEachCode) {
    const struct Case {
        const char16_t* list;
        const char16_t* code;
        const char16_t* added;
        const char16_t* removed;
    } cases[] = {
        {u"", u"DE", u" DE", u""},
        {u" DE", u"DE", u" DE", u" "},
        {u" DE FR", u"DE", u" DE FR", u" FR"},
        {u" FR DE", u"DE", u" FR DE", u" FR "},
        {u" FR", u"DE", u" FR DE", u" FR"},
        // Codes are found as substrings: "DE" is taken to be in "DEU".
        {u" DEU", u"DE", u" DEU", u" "},
        // Every occurrence goes, each with the character behind it.
        {u" DE AT DE", u"DE", u" DE AT DE", u" AT "},
        {u" AT", u"", u" AT", u" AT"},
    };
    for (const Case& c : cases) {
        // Names the list and the code in a failure message, since the expectations in the loop
        // share their line numbers between cases.
        SCOPED_TRACE(std::string(os::toUtf8String(os::String(c.list))) + " / " +
                     os::toUtf8String(os::String(c.code)));
        // A code that is already found leaves the list as it was, so adding twice gives no
        // duplicate. Otherwise a blank and the code go to the end, even when the list is empty.
        EXPECT_EQ(countryText(codeListAdd(c.list, c.code)), c.added);
        EXPECT_EQ(countryText(codeListRemove(c.list, c.code)), c.removed);
    }
    // Lookup matches substrings too, so "EU" counts as present in " DEU".
    EXPECT_TRUE(codeListHas(u" DE FR", u"FR"));
    EXPECT_TRUE(codeListHas(u" DEU", u"EU"));
    EXPECT_FALSE(codeListHas(u" DE FR", u"AT"));
    // An empty code is in no list, although a plain substring search would find it everywhere. The
    // last case of the table keeps the same rule: adding or removing it changes nothing.
    EXPECT_FALSE(codeListHas(u" DE", u""));
}

// Three countries with English and German names, and one without a code.
class FakeCountries final : public CountrySource {
public:
    // Clears the output first, so a second fill does not pile up on the first. The records come in
    // neither alphabetical order, which makes the sorting visible: by English names the codes run
    // AT, FR, DE, by German ones DE, FR, AT.
    void countries(std::vector<CountryRecord>& out) override {
        out.clear();
        add(out, u"DE", u"Germany", u"Deutschland");
        add(out, u"AT", u"Austria", u"Oesterreich");
        add(out, u"FR", u"France", u"Frankreich");
        // A country without a code cannot be stored in a code list. The tests expect it in neither
        // page and do not count it as one that is left to add.
        add(out, u"", u"Nowhere", u"Nirgendwo");
        ++asked;
    }
    int asked = 0;

private:
    // Files both names in one record under their language ids. The model picks between them by the
    // interface's language.
    static void add(std::vector<CountryRecord>& out, const char16_t* code, const char16_t* english,
                    const char16_t* german) {
        CountryRecord record;
        record.code = code;
        record.names.add(kEnglish, english);
        record.names.add(kGerman, german);
        out.push_back(record);
    }
};

// One call of the question as the stub received it: the finished sentence, and whether the country
// was reported as not avoidable.
struct AskedAvoid {
    std::u16string text;
    bool unavailable = false;
};
// Kept outside the fixture because the stub is a free function and has no object to write to. The
// fixture's constructor resets this and the answer, so no test sees what another one left.
std::vector<AskedAvoid> gAsked;
std::int32_t gAnswer = 0;

// Stands in for the prompt: it records the call and returns at once with the answer the test has
// chosen.
std::int32_t answerAvoid(const os::String& text, bool unavailable) {
    gAsked.push_back({countryText(text), unavailable});
    return gAnswer;
}

// Gives each test fresh settings, the fake atlas, an image cache and the recording question. These
// are installed as process-wide services, so whatever is set up in the constructor has to be taken
// down again in the destructor.
class AvoidedCountriesTest : public ::testing::Test {
protected:
    AvoidedCountriesTest() : frames_(cache_) {
        app::testing::freshSettings();
        settings().SystemLanguage.set(kEnglish);
        CountrySource::install(&countries_);
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        // The hit box of a border crossing takes its size from this picture. The 28 by 20 pixels
        // are what the limits of 14 and 10 in the hit test are derived from.
        cache_.add(img::kDefaultFlag.named.id,
                   os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(28, 20)));
        setAvoidCountryQuestion(&answerAvoid);
        gAsked.clear();
        gAnswer = 0;
    }
    // The services hold plain pointers to members of this fixture. The body of the destructor runs
    // before the members are destroyed, so the pointers are withdrawn while their targets still
    // exist.
    ~AvoidedCountriesTest() override {
        setAvoidCountryQuestion(nullptr);
        AvoidedCountriesDlg::setAddPageRunner(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
        CountrySource::install(nullptr);
        app::testing::dropSettings();
    }
    static settings::Settings& settings() { return settings::Settings::instance(); }
    // Keeps the order of the model's entries, so a comparison checks the sorting as well as the
    // choice of countries.
    static std::vector<std::u16string> codes(const AvoidedCountryListModel& model) {
        std::vector<std::u16string> out;
        for (const AvoidedCountryEntry& e : model.entries()) out.push_back(countryText(e.code));
        return out;
    }
    // Hands the dialog the click command of the button directly, without sending a mouse event
    // through the widgets.
    static void click(AvoidedCountriesDlg& dlg, ui::Widget* button) {
        ui::Command command(ui::ClickableImage::kClickCommand, button);
        dlg.onWidgetCommand(button, command);
    }

    // The order of these members matters: frames_ is constructed from cache_, so the cache has to
    // be declared before it.
    graphics::testing::ScopedSkin skin_;
    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
    FakeCountries countries_;
};

// Both modes work from the permanent list: one shows the countries in it, the other those not in
// it.
TEST_F(AvoidedCountriesTest, TheListHoldsThePermanentOnesAndTheAddPageTheOthersByName) {
    settings().AvoidCountriesPermanent.set(u" FR");
    AvoidedCountryListModel list(AvoidedCountryListModel::kListMode);
    list.fill();
    EXPECT_EQ(codes(list), std::vector<std::u16string>{u"FR"});
    // Austria and Germany are not on the permanent list yet, so there is still something to add.
    EXPECT_TRUE(list.hasMore());
    EXPECT_EQ(countryText(list.rowText(0)), u"France (FR)");
    // The second argument is the pressed state, which swaps in the pressed picture of the same
    // icon.
    EXPECT_EQ(list.rowIcon(0, false), &img::kNpDelete);
    EXPECT_EQ(list.rowIcon(0, true), &img::kNpDeleteP);
    EXPECT_EQ(list.count(), 1);

    // Sorted by the names in the interface's language.
    settings().SystemLanguage.set(kGerman);
    AvoidedCountryListModel add(AvoidedCountryListModel::kAddMode);
    add.fill();
    // By the German names Deutschland comes before Oesterreich. Under the English ones Austria
    // would stand before Germany, so this order shows that the names of the current language are
    // the ones compared.
    EXPECT_EQ(codes(add), (std::vector<std::u16string>{u"DE", u"AT"}));
    EXPECT_EQ(countryText(add.entries()[0].name), u"Deutschland");
    EXPECT_EQ(add.rowIcon(0, false), &img::kNpSwitchOff);
    // Row 1 is Austria here. Its icon changes to the switched-on pair.
    add.toggle(1);
    EXPECT_EQ(add.rowIcon(1, false), &img::kNpSwitchOn);
    EXPECT_EQ(add.rowIcon(1, true), &img::kNpSwitchOnP);

    // Everything avoided: nothing more to add.
    settings().AvoidCountriesPermanent.set(u" FR DE AT");
    // The same model is filled again after the setting changed. It has to replace its old entries,
    // or there would be more than three.
    list.fill();
    EXPECT_EQ(list.entries().size(), 3u);
    EXPECT_FALSE(list.hasMore());
    // Without an atlas there are no countries.
    CountrySource::install(nullptr);
    // With no source installed the fill still runs and ends up empty, although the setting names
    // three codes.
    list.fill();
    EXPECT_TRUE(list.entries().empty());
    EXPECT_FALSE(list.hasMore());
}

TEST_F(AvoidedCountriesTest, ConfirmWaitsForATickAndPutsTheTickedIntoBothLists) {
    // Both settings start with France, so the add page leaves it out and the new codes have
    // something to be appended to.
    settings().AvoidCountries.set(u" FR");
    settings().AvoidCountriesPermanent.set(u" FR");
    AvoidedCountriesDlg dlg(AvoidedCountryListModel::kAddMode);
    ASSERT_NE(dlg.thirdButton(), nullptr);
    EXPECT_EQ(countryText(dlg.caption()), u"Add avoided countries");
    EXPECT_EQ(countryText(dlg.thirdButton()->text()), u"Confirm");
    EXPECT_TRUE(dlg.thirdButton()->isDisabled());
    EXPECT_EQ(codes(dlg.model()), (std::vector<std::u16string>{u"AT", u"DE"}));
    // Row 1 is Germany. Activating a row flips its tick, so the second activation below takes it
    // away and the button is disabled again.
    dlg.activateRow(1);
    EXPECT_FALSE(dlg.thirdButton()->isDisabled());
    dlg.activateRow(1);
    EXPECT_TRUE(dlg.thirdButton()->isDisabled()) << "the last tick taken away";
    // A tap on the row (body or icon) flips its tick.
    ui::Command body(ui::ListView::kActivateCommand, std::intptr_t{0});
    // The row index travels as the command's value. The body command ticks row 0 and the icon
    // command row 1, so both countries are ticked afterwards.
    dlg.onWidgetCommand(dlg.listView(), body);
    ui::Command icon(ui::ListView::kRowActionCommand, std::intptr_t{1});
    dlg.onWidgetCommand(dlg.listView(), icon);
    // Ticking alone neither closes the page nor confirms anything.
    EXPECT_FALSE(dlg.closed);
    click(dlg, dlg.thirdButton());
    EXPECT_TRUE(dlg.closed);
    // Confirm closes with answer 1 and result 0. The Map button answers 1 as well, so the result
    // is what tells the two apart.
    EXPECT_EQ(dlg.answer, 1);
    EXPECT_EQ(dlg.result, 0);
    // The ticked codes are appended in row order, Austria then Germany, behind the France that was
    // there.
    EXPECT_EQ(countryText(settings().AvoidCountries.get()), u" FR AT DE");
    EXPECT_EQ(countryText(settings().AvoidCountriesPermanent.get()), u" FR AT DE");
}

TEST_F(AvoidedCountriesTest, ConfirmIsTranslatedInItsOwnContext) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // In a gettext catalogue a message with a context is stored under the context, the byte 4 and
    // the message. The literal is split after \x04 because a hex escape takes as many hex digits
    // as follow, and the "C" of "Confirm" is one. The catalogue also holds a plain "Confirm", so a
    // lookup that lost its context would show "Plain".
    root.writeFile("lang/de_DE.mo",
                   os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                         {"Confirm", "Plain"},
                                         {std::string("Confirmation on adding new countries to avoid list\x04"
                                                      "Confirm"),
                                          "In context"},
                                         {"Add countries", "Laender dazu"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(kGerman), os::String(u"\\lang")));
    AvoidedCountriesDlg add(AvoidedCountryListModel::kAddMode);
    AvoidedCountriesDlg list(AvoidedCountryListModel::kListMode);
    // The buttons got their texts when the dialogs were built, so they can still be read after
    // this. Unloading here keeps the German texts of the shared translator away from later tests.
    translator.unload();
    EXPECT_EQ(countryText(add.thirdButton()->text()), u"In context");
    EXPECT_EQ(countryText(list.thirdButton()->text()), u"Laender dazu");
}

TEST_F(AvoidedCountriesTest, ATappedCountryLeavesBothListsAndAddingCountriesRefills) {
    // The two settings hold the codes in different orders. The rows follow neither, but the
    // English names: Austria, France, Germany.
    settings().AvoidCountries.set(u" DE AT");
    settings().AvoidCountriesPermanent.set(u" AT DE FR");
    AvoidedCountriesDlg dlg(AvoidedCountryListModel::kListMode);
    EXPECT_EQ(countryText(dlg.caption()), u"Avoided countries");
    EXPECT_EQ(codes(dlg.model()), (std::vector<std::u16string>{u"AT", u"FR", u"DE"}));
    EXPECT_TRUE(dlg.thirdButton()->isDisabled()) << "every country is avoided already";
    // Row 2 is Germany. In list mode activating a row drops its country at once, with no tick and
    // no confirmation.
    dlg.activateRow(2);
    EXPECT_EQ(codes(dlg.model()), (std::vector<std::u16string>{u"AT", u"FR"}));
    // Taking "DE" and the blank behind it out of " DE AT" leaves " AT". In the permanent list " AT
    // DE FR" becomes " AT FR".
    EXPECT_EQ(countryText(settings().AvoidCountries.get()), u" AT");
    EXPECT_EQ(countryText(settings().AvoidCountriesPermanent.get()), u" AT FR");
    EXPECT_FALSE(dlg.thirdButton()->isDisabled());

    // The add page takes Germany back; the list shows it when it returns.
    static int runs = 0;
    // A static keeps its value when the test is repeated in the same process, so it is set back
    // here. The lambda can reach it without a capture.
    runs = 0;
    AvoidedCountriesDlg::setAddPageRunner([] {
        ++runs;
        settings::Settings& s = settings::Settings::instance();
        // Writing the permanent list is enough, as that is the one the list page is filled from.
        s.AvoidCountriesPermanent.set(codeListAdd(s.AvoidCountriesPermanent.get(), u"DE"));
    });
    click(dlg, dlg.thirdButton());
    EXPECT_EQ(runs, 1);
    // The model is filled again after the runner has returned. Without that Germany would be
    // missing and the button would still be enabled.
    EXPECT_EQ(codes(dlg.model()), (std::vector<std::u16string>{u"AT", u"FR", u"DE"}));
    EXPECT_TRUE(dlg.thirdButton()->isDisabled());
    EXPECT_FALSE(dlg.closed);
}

TEST_F(AvoidedCountriesTest, MapAndBackCloseWithTheirResults) {
    // Map answers 1 with its own result, Back answers 0 with result 0. Both modes of the dialog
    // share this.
    const struct Case {
        bool map;
        std::int32_t answer;
        std::int32_t result;
    } cases[] = {{true, 1, AvoidedCountriesDlg::kClosedForMap}, {false, 0, 0}};
    for (const Case& c : cases) {
        for (std::int32_t mode : {AvoidedCountryListModel::kListMode, AvoidedCountryListModel::kAddMode}) {
            SCOPED_TRACE(std::to_string(c.map) + " mode " + std::to_string(mode));
            AvoidedCountriesDlg dlg(mode);
            // A value neither button gives, so a click that failed to write the answer would show
            // up, most of all for Back with its 0.
            dlg.answer = 7;
            click(dlg, c.map ? dlg.mapButton() : dlg.backButton());
            EXPECT_TRUE(dlg.closed);
            EXPECT_EQ(dlg.answer, c.answer);
            EXPECT_EQ(dlg.result, c.result);
        }
    }
}

TEST_F(AvoidedCountriesTest, TheAnswerAvoidsNowOrAlwaysAndAnUnknownCodeAsksNothing) {
    // Answer 2 puts the country into both lists, 1 into the current one alone, and 0 into neither.
    const struct Case {
        std::int32_t answer;
        const char16_t* now;
        const char16_t* always;
    } cases[] = {{2, u" FR DE", u" DE"}, {1, u" FR DE", u""}, {0, u" FR", u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case writes to the settings, so both lists are set back before the next one.
        settings().AvoidCountries.set(u" FR");
        settings().AvoidCountriesPermanent.set(u"");
        gAsked.clear();
        gAnswer = c.answer;
        askAvoidCountry(u"DE", false);
        // The lines below read the first entry, so the test has to stop here when nothing was
        // asked.
        ASSERT_EQ(gAsked.size(), 1u);
        EXPECT_EQ(gAsked[0].text, u"Do you want to avoid country 'Germany'?");
        EXPECT_FALSE(gAsked[0].unavailable);
        EXPECT_EQ(countryText(settings().AvoidCountries.get()), c.now);
        EXPECT_EQ(countryText(settings().AvoidCountriesPermanent.get()), c.always);
    }
    gAsked.clear();
    // With this answer a question that did get asked would change both settings. The unchanged
    // list at the end therefore counts as evidence too.
    gAnswer = 2;
    askAvoidCountry(u"XX", false);
    // The atlas has a record with an empty code, and the empty code must not be matched to it.
    askAvoidCountry(u"", false);
    EXPECT_TRUE(gAsked.empty());
    // France is still there from the last case of the table, whose answer 0 changed nothing.
    EXPECT_EQ(countryText(settings().AvoidCountries.get()), u" FR");
}

// --- Border crossings -------------------------------------------------------------------------

class BorderCrossingTest : public AvoidedCountriesTest {
protected:
    // Three different maps, so a crossing can lead into the first, the last or one in between.
    static constexpr std::int32_t kStartMap = 3;
    static constexpr std::int32_t kMiddleMap = 5;
    static constexpr std::int32_t kEndMap = 7;

    // Centres the view on the point where the tests place their crossings, so that these lie well
    // inside the 320 by 240 screen.
    BorderCrossingTest() {
        view_.setScreenRect(os::Point{320, 240}, 1);
        view_.setScale(os::Point{320, 240}, units_, nullptr, 12.0f);
        view_.setCenter(nullptr, kMiddle);
    }
    // The key a route item names its element by: the id twice, plus one
    // against the element's direction.
    static std::int32_t directedKey(std::int32_t map, std::uint32_t local, bool along) {
        // An element id of n gives the key 2n along its direction and 2n + 1 against it.
        return static_cast<std::int32_t>(app::RoutingGraph::makeElementId(map, local) * 2u +
                                         (along ? 0u : 1u));
    }
    // A route from the start map through the middle one to the end map,
    // with a crossing into the map of the code at the point.
    guidance::testing::FakeRoute& route(std::vector<std::pair<const char16_t*, std::int32_t>> crossings,
                                        const os::Point& at) {
        auto made = std::make_unique<guidance::testing::FakeRoute>();
        // One element in each map, in travel order. The first and the last of them decide which
        // maps count as start and end.
        for (std::int32_t map : {kStartMap, kMiddleMap, kEndMap}) {
            guidance::RoutePoint element;
            // A high local id: read as an id, the key would mix its top bit
            // into the map number.
            element.elementId = directedKey(map, 0x2000000u | 100u, true);
            made->elements.pushBack(element);
        }
        for (const auto& [code, map] : crossings) {
            guidance::RoutePoint crossing;
            crossing.setFlags(guidance::RoutePoint::kTransition);
            crossing.position = os::Point3{at.x, at.y, 0};
            crossing.name = code;
            // Crossings use the key against the direction, so its lowest bit is set. Getting the
            // map number right means removing that bit first.
            crossing.elementId = directedKey(map, 200, false);
            made->marks.pushBack(crossing);
        }
        // A marked point that is no crossing is never hit.
        guidance::RoutePoint zone;
        zone.setFlags(guidance::RoutePoint::kMarked);
        zone.position = os::Point3{at.x, at.y, 0};
        zone.name = u"ZZ";
        // Added behind the crossings at the same point. As the last hit wins, a search that
        // ignored the flags would answer "ZZ" instead of the crossing's code.
        made->marks.pushBack(zone);
        // The route is moved into its owner before its address is handed out. The vector may grow
        // later, but each route has its own allocation, so the pointer in the alternative and the
        // returned reference stay valid.
        routes_.push_back(std::move(made));
        planning_.alternatives.push_back({routes_.back().get(), 1000, 60, 0});
        return *routes_.back();
    }
    // Gives the pixel of a map position under the current centre and scale. It has to be asked
    // again after the view has moved.
    os::Point onScreen(const os::Point& map) const {
        os::Point out;
        view_.mapToScreenInt(map.x, map.y, out);
        return out;
    }

    const os::Point kMiddle{0x10000000, 0x08000000};
    os::SettingsUnitPreferences units_;
    render::MapViewport view_;
    testing::ScriptedRoutePlanning planning_;
    // Owns the routes that the alternatives merely point to. Clearing the alternatives leaves
    // these alive until the fixture goes.
    std::vector<std::unique_ptr<guidance::testing::FakeRoute>> routes_;
};

TEST_F(BorderCrossingTest, TheHitBoxIsTheFlagsSizeAroundTheCrossing) {
    route({{u"DE", kMiddleMap}}, kMiddle);
    const os::Point at = onScreen(kMiddle);
    // "default_flag.png" is 28 x 20: 14 and 10 pixels on each side.
    const struct Case {
        // The edges belong to the box: 14 across and 10 down still hit, while 15 and 11 miss on
        // either side.
        std::int32_t dx, dy;
        bool hit;
    } cases[] = {{0, 0, true},   {14, 10, true},  {-14, -10, true}, {15, 0, false},
                 {0, 11, false}, {-15, 0, false}, {0, -11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        BorderCrossingHit hit;
        EXPECT_EQ(hitBorderCrossing(planning_, view_, os::Point{at.x + c.dx, at.y + c.dy}, hit), c.hit);
        if (c.hit) {
            EXPECT_EQ(countryText(hit.code), u"DE");
            EXPECT_FALSE(hit.unavailable);
        }
    }
    // A crossing outside the view is not there to be tapped.
    BorderCrossingHit hit;
    // After the move onScreen gives the crossing's new pixel, which lies outside the screen.
    // Tapping exactly there must not hit, so it is the visibility of the crossing that is checked
    // here and not the distance.
    view_.setCenter(nullptr, os::Point{kMiddle.x + 0x01000000, kMiddle.y});
    EXPECT_FALSE(hitBorderCrossing(planning_, view_, onScreen(kMiddle), hit));
}

TEST_F(BorderCrossingTest, CrossingsIntoTheStartOrEndMapAreUnavailableAndTheLastHitWins) {
    // The map the crossing leads into decides: the first and the last map of the route cannot be
    // avoided, the middle one can.
    const struct Case {
        std::int32_t map;
        bool unavailable;
    } cases[] = {{kStartMap, true}, {kEndMap, true}, {kMiddleMap, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        // Without this the routes of earlier cases would remain candidates at the same point.
        planning_.alternatives.clear();
        route({{u"AT", c.map}}, kMiddle);
        BorderCrossingHit hit;
        ASSERT_TRUE(hitBorderCrossing(planning_, view_, onScreen(kMiddle), hit));
        EXPECT_EQ(hit.unavailable, c.unavailable);
    }
    // Two alternatives crossing at the same place: the later one is asked
    // about, through the question.
    planning_.alternatives.clear();
    route({{u"AT", kMiddleMap}}, kMiddle);
    // Three crossings now share the point: AT on the first route, FR and DE on the second. DE is
    // the last of the last route, so it is the one asked about, and as it leads into the start map
    // it is unavailable.
    route({{u"FR", kMiddleMap}, {u"DE", kStartMap}}, kMiddle);
    gAnswer = 0;
    EXPECT_TRUE(findTappedBorderCrossing(planning_, view_, onScreen(kMiddle)));
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gAsked[0].text, u"Do you want to avoid country 'Germany'?");
    EXPECT_TRUE(gAsked[0].unavailable);
    gAsked.clear();
    // The crossing sits in the middle of the screen, so a tap in the corner finds nothing and no
    // question comes up.
    EXPECT_FALSE(findTappedBorderCrossing(planning_, view_, os::Point{1, 1}));
    EXPECT_TRUE(gAsked.empty());
}

// --- The pages in the default skin ------------------------------------------------------------

class AvoidedCountriesLook : public testing::SettingsSkinLook {
protected:
    static constexpr std::int32_t kLookWidth = 480;
    static constexpr std::int32_t kLookHeight = 320;
    AvoidedCountriesLook() : SettingsSkinLook(kLookWidth, kLookHeight) {}
    void SetUp() override {
        // The base class goes first here and last in TearDown, so the atlas is installed and
        // removed while the base's set-up is in place.
        SettingsSkinLook::SetUp();
        CountrySource::install(&countries_);
        settings::Settings::instance().SystemLanguage.set(kEnglish);
    }
    void TearDown() override {
        CountrySource::install(nullptr);
        SettingsSkinLook::TearDown();
    }
    // Builds, sizes, shows and paints the dialog, then saves the picture. A failed ASSERT in here
    // leaves this helper alone; the calling test carries on.
    void look(AvoidedCountriesDlg& dlg, const char* name) {
        dlg.create();
        dlg.setScreenSize(kLookWidth, kLookHeight);
        dlg.show();
        graphics::Painter screen(graphics::Argb32, kLookWidth, kLookHeight);
        // Opaque green under the dialog: any pixel it leaves unpainted stands out in the saved
        // picture.
        screen.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), 0xFF00FF00u);
        dlg.paint(screen);
        graphics::testing::saveForLooking(screen, name);
        // The list's rows are drawn over the dialog's ground.
        ASSERT_NE(dlg.listView(), nullptr);
        EXPECT_GT(dlg.listView()->width(), kLookWidth / 2);
        EXPECT_GT(dlg.listView()->height(), 0);
    }
    FakeCountries countries_;
};

TEST_F(AvoidedCountriesLook, TheListAndTheAddPage) {
    // Germany is the one country left over, which keeps the button for adding enabled.
    settings::Settings::instance().AvoidCountriesPermanent.set(u" FR AT");
    AvoidedCountriesDlg list(AvoidedCountryListModel::kListMode);
    look(list, "avoided_countries");
    EXPECT_FALSE(list.thirdButton()->isDisabled());
    settings::Settings::instance().AvoidCountriesPermanent.set(u" FR");
    AvoidedCountriesDlg add(AvoidedCountryListModel::kAddMode);
    // The tick is set before look() creates and shows the dialog. It has to outlast both for
    // Confirm to be enabled at the end.
    add.activateRow(1);
    look(add, "avoided_countries_add");
    EXPECT_FALSE(add.thirdButton()->isDisabled());
}

}  // namespace
}  // namespace screens
