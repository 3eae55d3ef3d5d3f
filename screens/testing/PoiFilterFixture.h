// The POI filter screens over a filter of their own on fresh settings, with
// the default skin installed and an application to run them modally on an
// 800 x 480 screen.  The questions they ask are answered from a queue (Yes
// when it is empty) and kept; what a test does inside a modal run it posts
// with runInside before the run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/Functor.h"
#include "base/testing/Printers.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/PageFixture.h"
#include "search/poi/PoiCategories.h"
#include "search/poi/PoiFilterCategories.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens::testing {

class PoiFilterFixture : public skin::testing::DefaultSkinLook {
protected:
    static constexpr std::int32_t kWidth = 800;
    static constexpr std::int32_t kHeight = 480;
    static constexpr graphics::Color kBlank = 0xFF00FF00u;
    // "Food" and two of its categories: "Dining/Fast foods" (rows 20 to 23,
    // one block) and "Cafes".
    static constexpr std::int32_t kFood = 19;
    static constexpr std::int32_t kDining = 20;
    static constexpr std::int32_t kCafes = 24;

    PoiFilterFixture() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }

    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kWidth, kHeight);
        filter_ = std::make_unique<search::PoiFilterCategories>(search::PoiCategories::instance(),
                                                                settings::Settings::instance());
        filter_->load();
        questions().clear();
        answers().clear();
        ui::setUnseenQuestions(&answer);
    }
    void TearDown() override {
        for (const std::unique_ptr<Step>& step : steps_) {
            std::int32_t id = step->id;
            app_.unregisterMessage(id);
        }
        steps_.clear();
        ui::setUnseenQuestions(nullptr);
        filter_->unregister();
        filter_.reset();
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    // A filter anew over fresh settings.
    void restartFilter() {
        filter_->unregister();
        filter_.reset();
        app::testing::freshSettings();
        filter_ = std::make_unique<search::PoiFilterCategories>(search::PoiCategories::instance(),
                                                                settings::Settings::instance());
        filter_->load();
    }

    // The questions asked so far, in UTF-8, cleared.
    static std::vector<std::string> takeQuestions() {
        std::vector<std::string> out;
        out.swap(questions());
        return out;
    }
    static void answerNext(bool yes) { answers().push_back(yes ? 1 : 0); }

    static void click(ui::BaseDlg& dialog, ui::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog.onWidgetCommand(widget, command);
    }
    // A tap on a check button, as the button reports it.
    static void toggle(ui::BaseDlg& dialog, ui::CheckButton* button) {
        ASSERT_NE(button, nullptr);
        button->setChecked(button->isChecked() ? 0 : 1);
        ui::Command command(ui::CheckButton::kToggledCommand, button);
        dialog.onWidgetCommand(button, command);
    }
    static std::string text(const os::String& s) { return os::testing::toUtf8(s); }

    // Runs step on the innermost modal run once it has begun.
    void runInside(std::function<void()> step) {
        steps_.push_back(std::make_unique<Step>());
        Step& posted = *steps_.back();
        posted.step = std::move(step);
        posted.id = app_.registerMessage(&posted);
        app_.postMessage(posted.id, 0);
    }

    // The dialog drawn on a blank screen and saved to be looked at.
    graphics::Painter draw(ui::BaseDlg& dialog, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kWidth, kHeight);
        picture.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        return picture;
    }
    std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kWidth),
                               std::min(b.y1, kHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kBlank) : 0;
    }

    // The stored on/off item of the filter's position.
    static bool storedEnabled(std::int32_t position) {
        return settings::Settings::instance().FilterPOI_Enabled.getAt(static_cast<std::uint32_t>(position),
                                                                      true);
    }
    // The first position of a category.
    std::int32_t firstPosition(std::int32_t category) const {
        std::int32_t first = -1, last = -1;
        EXPECT_TRUE(filter_->positions(category, first, last)) << category;
        return first;
    }
    search::PoiFilterState values(std::int32_t category) const {
        search::PoiFilterState state;
        EXPECT_TRUE(filter_->getValues(category, state)) << category;
        return state;
    }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kWidth, kHeight};
    app::testing::FakeDisplay display_{nativeWindow_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    PageTestApplication app_;
    std::unique_ptr<search::PoiFilterCategories> filter_;

private:
    class Step final : public os::Functor {
    public:
        ~Step() override = default;
        void invoke(std::int32_t, std::intptr_t) override { step(); }
        std::function<void()> step;
        std::int32_t id = 0;
    };

    static std::vector<std::string>& questions() {
        static std::vector<std::string> asked;
        return asked;
    }
    static std::deque<std::int32_t>& answers() {
        static std::deque<std::int32_t> queue;
        return queue;
    }
    static std::int32_t answer(const ui::UnseenQuestion& question) {
        questions().push_back(os::testing::toUtf8(question.text));
        if (answers().empty()) return 1;
        const std::int32_t next = answers().front();
        answers().pop_front();
        return next;
    }

    std::vector<std::unique_ptr<Step>> steps_;
};

}  // namespace screens::testing
