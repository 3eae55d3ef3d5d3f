/*
 * Surrounds a page test with the process-wide state the pages reach through static calls. The
 * constructor publishes the fixture's own image cache and frame services, fills the cache with
 * built pictures, starts the application host and gives it the map window; the destructor takes
 * those pointers back. A test hands a click straight to a dialog with clickOn, then calls
 * takeCommands to run what was posted and collect what the application kept.
 */
#include "screens/testing/PageFixture.h"

#include "app/testing/FreshSettings.h"
#include "base/threads/Thread.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/BaseDlg.h"

namespace screens::testing {

namespace {

namespace img = graphics::img;
using ui::testing::NinePatchBuilder;

// Frames that stretch both ways over their middle.
os::RefPtr<graphics::Bitmap> stretchingFrame(std::int32_t width, std::int32_t height) {
    // For 40 x 20 the columns get 1 and 38, the rows 1 and 18.
    return NinePatchBuilder(width, height).stretchColumns(1, width - 2).stretchRows(1, height - 2).build();
}

}  // namespace

// frames_ is built on cache_, so cache_ has to stay declared before it in the class.
PageFixture::PageFixture() : frames_(cache_) {
    // The test's thread is the application thread.
    os::Thread::isMainThread();
    app::testing::freshSettings();
    graphics::FrameServices::setCurrent(&frames_);
    ui::Toolkit::setImageCache(&cache_);
    for (const graphics::ImageSpec* frame :
         {&img::kDlgTitle, &img::kTmBack, &img::kTmBackP, &img::kTmBackD, &img::kTmMap, &img::kTmMapP,
          &img::kTmMapD, &img::kNpGpsStatus, &img::kNpGroupBoxHeader, &img::kNpGroupBoxBody})
        cache_.add(frame->named.id, stretchingFrame(40, 20));
    // The pictures' marker borders count in their natural sizes.
    cache_.add(img::kNpSatelitiesEarth.named.id, NinePatchBuilder(kGlobeSize - 2, kGlobeSize - 2).build());
    // The builder gets 8 x 8 here, which with the borders makes the natural 10 x 10.
    for (const graphics::ImageSpec* icon :
         {&img::kMbSattelite, &img::kMbSatteliteRu, &img::kMbSatteliteUsed, &img::kMbSatteliteUsedRu})
        cache_.add(icon->named.id, NinePatchBuilder(kIconSize - 2, kIconSize - 2).build());
    for (const graphics::ImageSpec* bar : {&img::kNpGpsGreen, &img::kNpGpsYellow})
        cache_.add(bar->named.id, stretchingFrame(kBarWidth - 2, kBarHeight - 2));
    app_.host().start();
    app_.setMapWindow(&map_);
    // The page record is static and would otherwise carry over from the test before.
    PageDlg::record() = PageRecord();
    PageDlg::setMapViews(nullptr);
}

// The body runs before the members are destroyed, so the shared pointers are cleared while the map
// window, cache and frames still exist.
PageFixture::~PageFixture() {
    app_.setMapWindow(nullptr);
    PageDlg::setMapViews(nullptr);
    PageDlg::record() = PageRecord();
    ui::Toolkit::setImageCache(nullptr);
    graphics::FrameServices::setCurrent(nullptr);
    app::testing::freshSettings();
}

// The pump comes first because posted commands reach the list only when handled. The swap empties
// the list, so a second call returns just what arrived since.
std::vector<std::pair<std::int32_t, std::intptr_t>> PageFixture::takeCommands() {
    app::testing::pumpAll(app_.host().pump());
    std::vector<std::pair<std::int32_t, std::intptr_t>> taken;
    taken.swap(app_.commands);
    return taken;
}

void PageFixture::clickOn(ui::BaseDlg& dialog, ui::Widget* widget) {
    ui::Command command(ui::ClickableImage::kClickCommand, widget);
    dialog.onWidgetCommand(widget, command);
}

}  // namespace screens::testing
