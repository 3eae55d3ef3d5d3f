// The file picker drawn with the default skin at 800 x 480 and saved as PNGs
// to be looked at (file_picker_<form>_look.png in the look folder): opening
// a file with the plain rows, choosing a folder with the select-folder rows
// and choosing the folder of a new atlas with the create-atlas rows.  The
// test checks that the skin holds each row image and what was drawn where,
// not the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/testing/FreshSettings.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/dialogs/filepicker/FileListModel.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/WidgetFrames.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

namespace img = graphics::img;

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;

class FilePickerLook : public skin::testing::DefaultSkinLook {
protected:
    FilePickerLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {}

    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        root_.makeFolder("Tracks");
        root_.makeFolder("Tracks/2025");
        root_.makeFolder("Tracks/Holidays");
        root_.makeFolder("Tracks/Holidays/Alps");
        root_.writeFile("Tracks/Holidays/alps.gpx", "<gpx/>");
        root_.makeFolder("Tracks/Empty");
        root_.writeFile("Tracks/drive.gpx", "<gpx/>");
        root_.writeFile("Tracks/walk.gpx", "<gpx/>");
        gpx_.push_back(std::make_unique<FilterRow>(
            FilterRow{{u"GPS eXchange Format", nullptr}, os::String(u"*.gpx"), os::String(u"gpx")}));
    }
    void TearDown() override {
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    FilterRows gpx_;
};

TEST_F(FilePickerLook, EachFormShowsItsRowsInTheDefaultSkin) {
    const struct Case {
        const char* look;
        FileListModel::RowLook rows;
        const graphics::ImageSpec* middleRow;  // the skin image of a middle row
    } cases[] = {
        {"file_picker_open_look", FileListModel::RowLook::kPlain, &img::kNpListItem},
        {"file_picker_folder_look", FileListModel::RowLook::kSelectFolder, &img::kNpListItemSelectFolder},
        {"file_picker_create_atlas_look", FileListModel::RowLook::kCreateAtlas, &img::kNpListItemCreateAtlas},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        std::unique_ptr<FileDlg> dlg;
        if (c.rows == FileListModel::RowLook::kCreateAtlas)
            dlg = std::make_unique<CreateAtlasDlg>(gpx_, FilterRows());
        else
            dlg = std::make_unique<FileDlg>(c.rows == FileListModel::RowLook::kPlain ? FileDlg::kOpen
                                                                                     : FileDlg::kFolder,
                                            os::String(u"Tracks"), gpx_, os::String(u"\\Tracks"), 0,
                                            os::String(u"\\"));
        // The atlas form opens at the top level; its rows are the folders there.
        if (c.rows == FileListModel::RowLook::kCreateAtlas) dlg->navigate(os::String(u"\\Tracks"), false);
        dlg->setScreenSize(kWidth, kHeight);
        dlg->show();
        ASSERT_EQ(dlg->model().rowLook(), c.rows);
        const graphics::Picture row = ui::loadPicture(*c.middleRow);
        EXPECT_GT(row.naturalWidth, 0) << "the skin holds the row image";
        EXPECT_GT(row.naturalHeight, 0);

        const graphics::Color blank = 0xFF00FF00u;
        graphics::Painter page(graphics::Argb32, kWidth, kHeight);
        page.fillRect(graphics::Rect(0, 0, kWidth, kHeight), blank);
        dlg->paint(page);
        graphics::testing::saveForLooking(page, c.look);

        ASSERT_GE(dlg->model().count(), 3);
        const ui::ListView* list = dlg->listView();
        ASSERT_GT(list->height(), 0);
        EXPECT_GT(pixelsOtherThan(page, list->bounds(), blank), 0);
        // Every row on the screen is drawn across the list's width.
        for (std::int32_t y = list->bounds().y0; y < list->bounds().y1; ++y) {
            std::int32_t offset = 0;
            if (const_cast<ui::ListView*>(list)->rowAt(ui::Point{list->bounds().x0 + 4, y}, &offset) != 1 ||
                offset != 4)
                continue;
            const graphics::Rect band(list->bounds().x0, y, list->bounds().x1, y + 1);
            EXPECT_EQ(pixelsOtherThan(page, band, blank), band.width()) << "row 1 at " << y;
            break;
        }
        for (const ui::Widget* button : {static_cast<const ui::Widget*>(dlg->backButton()),
                                         static_cast<const ui::Widget*>(dlg->folderChoice())}) {
            ASSERT_GT(button->width(), 0);
            EXPECT_GT(pixelsOtherThan(page, button->bounds(), blank), 0);
        }
    }
}

}  // namespace
}  // namespace screens
