// The avatar upload over the program's managers, with the menu run by the
// test's script and stand-ins for the file picker and the crop dialog: what
// picture file comes out of a crop, what is refused, what the upload packets
// carry, and how the status entry follows the upload.
#include "screens/friends/common/AvatarUploader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/files/Path.h"
#include "base/testing/Programs.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "base/threads/Progress.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PngWriter.h"
#include "net/testing/AvatarHttpServer.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "screens/friends/testing/FriendsScreensLook.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/testing/FriendsManagersFixture.h"
#include "services/transport/TalkExceptions.h"
#include "ui/controls/ImageCropDlg.h"
#include "ui/controls/ImageCropView.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {
namespace {

namespace t = services::testing;

constexpr std::int32_t kWhole = 65536;
constexpr std::uint16_t kDismiss = 0;
constexpr const char* kTracks = "Documents/GPS Tracks and Waypoints";

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// The fraction of a 1000-pixel side that rounds to the pixel.
constexpr std::int32_t fraction(std::int32_t pixel) { return (pixel * kWhole + 500) / 1000; }

class FakePicker final : public FilePicker {
public:
    bool open(const os::String& key, const FilterRows& rows, os::String& path) override {
        opened.push_back(utf8(key));
        types.clear();
        for (const auto& row : rows)
            types.push_back(utf8(os::String(row->name.text)) + " " + utf8(row->first) + " " +
                            utf8(row->second));
        if (picked.empty()) return false;
        path = os::fromUtf8(picked.data(), picked.size());
        return true;
    }
    std::int32_t save(const os::String&, const FilterRows&, os::String&, std::int32_t) override { return -1; }

    std::string picked;
    std::vector<std::string> opened;
    std::vector<std::string> types;
};

class FakeCropper final : public AvatarCropper {
public:
    bool crop(const os::String& path, os::Rect& fractions, const os::TrText& caption) override {
        paths.push_back(utf8(path));
        captions.push_back(utf8(os::String(caption.text)));
        started = fractions;
        fractions = answer;
        return accept;
    }
    os::Rect answer{0, 0, kWhole, kWhole};
    bool accept = true;
    os::Rect started{0, 0, 0, 0};
    std::vector<std::string> paths;
    std::vector<std::string> captions;
};

struct Boxes {
    static inline std::vector<std::string> seen;
    static bool tell(const os::String&, const os::String& text) {
        seen.push_back(utf8(text));
        return true;
    }
};

class AvatarUploaderTest : public testing::FriendsScreensFixture {
protected:
    AvatarUploaderTest() {
        Boxes::seen.clear();
        ui::setUnseenMessages(&Boxes::tell);
        FileDlg::install(&picker_);
        root_.makeFolder("Documents");
        EXPECT_TRUE(os::Path::setDocumentsFolder(u"\\Documents"));
        root_.putFile("pictures/square.png", net::testing::squarePng(1000, 0xFF3366CCu));
        root_.putFile("pictures/broken.png", "not a picture at all");
        picker_.picked = "\\pictures\\square.png";
    }
    ~AvatarUploaderTest() override {
        FileDlg::install(nullptr);
        ui::setUnseenMessages(nullptr);
    }

    // Each menu run records its caption and items and picks the item.
    void pickOnRun(std::uint16_t item) {
        app_.script = [this, item](app::Window& window) {
            auto* menu = dynamic_cast<ui::PopupMenuDlg*>(&window);
            ASSERT_NE(menu, nullptr) << "only the menu runs";
            menuItems.clear();
            for (std::uint32_t i = 0; i < menu->menu()->itemCount(); ++i) {
                const ui::MenuItem& entry = menu->menu()->item(i);
                menuItems.push_back(std::to_string(entry.commandId) + " " + utf8(entry.caption));
            }
            menu->dispatchCommand(item);
        };
    }
    // The files left in the tracks folder.
    std::vector<std::string> tracksFiles() const {
        std::vector<std::string> out;
        const std::string folder = root_.hostOf(kTracks);
        if (!std::filesystem::exists(folder)) return out;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            out.push_back(entry.path().filename().string());
        return out;
    }
    // The avatar packets that went out.  A cancelled upload's packet drops
    // itself as the connection writes it, and the connection goes on.
    std::vector<t::AvatarRequest> uploads() {
        std::vector<t::AvatarRequest> out;
        services::FriendsPacketSender& sender = service_->sender();
        for (;;) {
            os::CBufferOutputStream stream(64);
            std::uint8_t version = 0, type = 0;
            bool got = false;
            sender.lock();
            try {
                got = sender.writeNext(stream, version, type);
            } catch (const services::PacketEncodeException&) {
                sender.unlock();
                continue;
            }
            sender.unlock();
            if (!got) return out;
            const t::FriendsRequest request =
                t::decodeFriendsRequest(type, version,
                                        std::string(stream.bytes().begin(), stream.bytes().end()));
            if (const auto* body = std::get_if<t::AvatarRequest>(&request.body)) out.push_back(*body);
        }
    }
    const app::StatusEntry* shownStatus() {
        pump();
        // The list gives its newest entry to writers only.
        return const_cast<app::StatusList&>(app_.statusList()).newest();
    }

    os::testing::TempDeviceRoot root_;
    FakePicker picker_;
    FakeCropper cropper_;
    std::vector<std::string> menuItems;
};

TEST_F(AvatarUploaderTest, TheMenuOffersStandardAndFromFileAndThePickerTheImageTypes) {
    AvatarUploader uploader(*service_, &cropper_);
    os::String path(u"left over");
    bool deleteAfter = true;
    pickOnRun(AvatarUploader::kStandardItem);
    EXPECT_TRUE(uploader.chooseImage(path, deleteAfter));
    EXPECT_EQ(menuItems, (std::vector<std::string>{"1 Standard", "3 From file"}));
    EXPECT_EQ(app_.runs, (std::vector<std::string>{"Upload avatar"}));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(deleteAfter);
    EXPECT_TRUE(picker_.opened.empty()) << "the standard avatar needs no file";
    EXPECT_TRUE(tracksFiles().empty());

    pickOnRun(AvatarUploader::kFromFileItem);
    EXPECT_TRUE(uploader.chooseImage(path, deleteAfter));
    EXPECT_EQ(picker_.opened, (std::vector<std::string>{"Images"}));
    EXPECT_EQ(picker_.types,
              (std::vector<std::string>{"All formats *.bmp;*.png;*.jpg;*.jpeg ", "BMP *.bmp bmp",
                                        "PNG *.png png", "JPG *.jpg jpg", "JPEG *.jpeg jpeg"}));
    EXPECT_EQ(cropper_.paths, (std::vector<std::string>{"\\pictures\\square.png"}));
    EXPECT_EQ(cropper_.captions, (std::vector<std::string>{"Upload avatar"}));
    EXPECT_EQ(cropper_.started, (os::Rect{INT_MAX, INT_MAX, INT_MIN, INT_MIN}));
    EXPECT_EQ(uploader.menuChoice(), AvatarUploader::kFromFileItem);
}

TEST_F(AvatarUploaderTest, NothingIsChosenWhenTheMenuThePickerOrTheCropIsLeft) {
    const struct {
        const char* name;
        std::uint16_t item;
        bool picks;
        bool crops;
        std::int32_t choice;
    } cases[] = {
        {"menu dismissed", kDismiss, true, true, AvatarUploader::kNoChoice},
        {"an item of no meaning", 2, true, true, AvatarUploader::kNoChoice},
        {"no file picked", AvatarUploader::kFromFileItem, false, true, AvatarUploader::kFromFileItem},
        {"crop cancelled", AvatarUploader::kFromFileItem, true, false, AvatarUploader::kFromFileItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarUploader uploader(*service_, &cropper_);
        picker_.picked = c.picks ? "\\pictures\\square.png" : "";
        cropper_.accept = c.crops;
        pickOnRun(c.item);
        os::String path;
        bool deleteAfter = false;
        EXPECT_FALSE(uploader.chooseImage(path, deleteAfter));
        EXPECT_EQ(uploader.menuChoice(), c.choice);
        EXPECT_TRUE(path.isEmpty());
        EXPECT_TRUE(Boxes::seen.empty());
        EXPECT_TRUE(tracksFiles().empty());
    }
}

TEST_F(AvatarUploaderTest, TheCropBecomesASquareJpegOfAtMost800Pixels) {
    const struct {
        const char* name;
        os::Rect crop;
        std::int32_t side;
    } cases[] = {
        {"the whole picture", {0, 0, kWhole, kWhole}, 800},
        {"a 300 x 300 area", {fraction(100), fraction(250), fraction(400), fraction(550)}, 300},
        {"800 exactly", {fraction(200), fraction(200), fraction(1000), fraction(1000)}, 800},
    };
    pickOnRun(AvatarUploader::kFromFileItem);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarUploader uploader(*service_, &cropper_);
        cropper_.answer = c.crop;
        os::String path;
        bool deleteAfter = false;
        ASSERT_TRUE(uploader.chooseImage(path, deleteAfter));
        EXPECT_TRUE(deleteAfter);
        EXPECT_TRUE(os::Path(path).isUnder(u"\\Documents\\GPS Tracks and Waypoints")) << utf8(path);
        // The temporary name keeps three letters of the prefix.
        EXPECT_EQ(utf8(os::Path(path).fileName()).rfind("cro", 0), 0u) << utf8(path);
        const os::RefPtr<graphics::Bitmap> written = services::loadImageFile(path);
        ASSERT_TRUE(services::isValidPicture(written));
        EXPECT_EQ(written->width(), c.side);
        EXPECT_EQ(written->height(), c.side);
        EXPECT_TRUE(Boxes::seen.empty());
        std::filesystem::remove(root_.hostOf(kTracks) + "/" + utf8(os::Path(path).fileName()));
    }
}

TEST_F(AvatarUploaderTest, BadPicturesAndCropsAreRefusedWithTheirTextsAndLeaveNoFile) {
    const struct {
        const char* name;
        const char* picked;
        os::Rect crop;
        const char* text;
    } cases[] = {
        {"right equals left",
         "\\pictures\\square.png",
         {fraction(300), 0, fraction(300), kWhole},
         "Error: incorrect crop area."},
        {"bottom above top",
         "\\pictures\\square.png",
         {0, fraction(600), kWhole, fraction(500)},
         "Error: incorrect crop area."},
        {"past the right edge",
         "\\pictures\\square.png",
         {fraction(100), 0, fraction(1100), kWhole},
         "Error: incorrect crop area."},
        {"left of the picture",
         "\\pictures\\square.png",
         {-fraction(10), 0, fraction(500), kWhole},
         "Error: incorrect crop area."},
        {"the crop left empty",
         "\\pictures\\square.png",
         {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
         "Error: incorrect crop area."},
        {"no picture", "\\pictures\\broken.png", {0, 0, kWhole, kWhole}, "Error: unknown image format."},
        {"no file", "\\pictures\\gone.png", {0, 0, kWhole, kWhole}, "Error: unknown image format."},
    };
    pickOnRun(AvatarUploader::kFromFileItem);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes::seen.clear();
        AvatarUploader uploader(*service_, &cropper_);
        picker_.picked = c.picked;
        cropper_.answer = c.crop;
        os::String path;
        bool deleteAfter = false;
        EXPECT_FALSE(uploader.chooseImage(path, deleteAfter));
        EXPECT_EQ(Boxes::seen, (std::vector<std::string>{c.text}));
        EXPECT_TRUE(path.isEmpty());
        EXPECT_FALSE(deleteAfter);
        EXPECT_TRUE(tracksFiles().empty());
    }
}

TEST_F(AvatarUploaderTest, ASaveThatFailsIsReportedAndLeavesNoPartialFile) {
    // A file where the folder should be: no picture file can be made there.
    root_.putFile(kTracks, "in the way");
    pickOnRun(AvatarUploader::kFromFileItem);
    AvatarUploader uploader(*service_, &cropper_);
    os::String path;
    bool deleteAfter = true;
    EXPECT_FALSE(uploader.chooseImage(path, deleteAfter));
    ASSERT_EQ(Boxes::seen.size(), 1u);
    EXPECT_EQ(Boxes::seen[0].rfind("Error: can't save image file. ", 0), 0u) << Boxes::seen[0];
    EXPECT_GT(Boxes::seen[0].size(), std::string("Error: can't save image file. ").size())
        << "with the reason";
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(deleteAfter);
    std::vector<std::string> documents;
    for (const auto& entry : std::filesystem::directory_iterator(root_.hostOf("Documents")))
        documents.push_back(entry.path().filename().string());
    EXPECT_EQ(documents, (std::vector<std::string>{"GPS Tracks and Waypoints"}));
}

TEST_F(AvatarUploaderTest, TheUploadCarriesTheCroppedJpegWhichDjpegReads) {
    pickOnRun(AvatarUploader::kFromFileItem);
    cropper_.answer = {fraction(100), fraction(250), fraction(400), fraction(550)};
    AvatarUploader uploader(*service_, &cropper_);
    uploader.uploadOwn();
    ASSERT_NE(uploader.requestId(), -1);
    ASSERT_EQ(tracksFiles().size(), 1u) << "the picture waits for the writer";
    const std::vector<t::AvatarRequest> sentUploads = uploads();
    ASSERT_EQ(sentUploads.size(), 1u);
    EXPECT_FALSE(sentUploads[0].groupId.has_value()) << "the own avatar";
    const std::string& bytes = sentUploads[0].bytes;
    EXPECT_EQ(sentUploads[0].size, bytes.size());
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFFu);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8u);
    EXPECT_TRUE(tracksFiles().empty()) << "the writer deletes the picture once sent";

    ASSERT_TRUE(os::testing::programInstalled("djpeg")) << "djpeg is missing: run scripts/setup.sh";
    const std::string jpeg = root_.hostOf("sent.jpg"), pnm = root_.hostOf("sent.pnm");
    std::ofstream(jpeg, std::ios::binary) << bytes;
    ASSERT_EQ(0, std::system(("djpeg -pnm -outfile '" + pnm + "' '" + jpeg + "'").c_str()));
    std::ifstream header(pnm, std::ios::binary);
    std::string magic;
    std::int32_t width = 0, height = 0;
    header >> magic >> width >> height;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 300);
}

TEST_F(AvatarUploaderTest, TheStatusEntryFollowsTheUploadToItsSuccess) {
    pickOnRun(AvatarUploader::kStandardItem);
    AvatarUploader uploader(*service_, &cropper_);
    uploader.uploadOwn();
    const std::int32_t id = uploader.requestId();
    ASSERT_NE(id, -1);
    ASSERT_NE(uploader.status(), nullptr);
    EXPECT_TRUE(dialogTimers_.running(uploader.timerId()));
    EXPECT_EQ(dialogTimers_.period(uploader.timerId()), AvatarUploader::kTimerMs);
    const app::StatusEntry* entry = shownStatus();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(utf8(entry->caption), "Uploading avatar");
    EXPECT_EQ(utf8(entry->text), "Uploading...");

    // A second upload while this one runs is ignored.
    app_.runs.clear();
    uploader.uploadOwn();
    uploader.uploadGroup(7);
    EXPECT_TRUE(app_.runs.empty());
    EXPECT_EQ(uploader.requestId(), id);

    // The standard avatar: a packet without picture bytes.
    const std::vector<t::AvatarRequest> sentUploads = uploads();
    ASSERT_EQ(sentUploads.size(), 1u);
    EXPECT_EQ(sentUploads[0].size, 0u);
    EXPECT_TRUE(sentUploads[0].bytes.empty());
    entry = shownStatus();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, 100);
    EXPECT_EQ(utf8(entry->text), "Awaiting server response...");
    dialogTimers_.advance(AvatarUploader::kTimerMs * 3);
    EXPECT_EQ(uploader.requestId(), id) << "the timer only watches for a cancel";

    // Events of another upload change nothing.
    uploader.onFailed(static_cast<std::uint32_t>(id + 1), u"not ours");
    uploader.onDone(static_cast<std::uint32_t>(id + 1));
    EXPECT_TRUE(Boxes::seen.empty());

    t::resolvePending(service_->pending(), static_cast<std::uint32_t>(id), 0);
    pump();
    EXPECT_EQ(Boxes::seen, (std::vector<std::string>{"Avatar uploaded successfully."}));
    EXPECT_EQ(uploader.requestId(), -1);
    EXPECT_EQ(uploader.status(), nullptr);
    EXPECT_EQ(uploader.timerId(), -1);
    EXPECT_EQ(dialogTimers_.count(), 0u);
    EXPECT_EQ(shownStatus(), nullptr);
}

TEST_F(AvatarUploaderTest, AFailureIsShownUnlessTheUserCancelled) {
    pickOnRun(AvatarUploader::kStandardItem);
    AvatarUploader uploader(*service_, &cropper_);
    uploader.uploadOwn();
    const std::int32_t id = uploader.requestId();
    uploads();
    t::resolvePending(service_->pending(), static_cast<std::uint32_t>(id), 11);
    pump();
    EXPECT_EQ(Boxes::seen,
              (std::vector<std::string>{
                  "Failed to set up user avatar. Server cannot recognize uploaded file format."}));
    EXPECT_EQ(uploader.requestId(), -1);
    EXPECT_EQ(shownStatus(), nullptr);

    // Cancelled on the status entry, then failed: no box.
    Boxes::seen.clear();
    uploader.uploadOwn();
    uploader.status()->cancel();
    uploader.onFailed(static_cast<std::uint32_t>(uploader.requestId()), u"too late");
    EXPECT_TRUE(Boxes::seen.empty());
    EXPECT_EQ(uploader.requestId(), -1);
}

TEST_F(AvatarUploaderTest, CancellingTheStatusEntryCancelsTheUploadInEitherManager) {
    const struct {
        const char* name;
        bool group;
    } cases[] = {{"own avatar", false}, {"group avatar", true}};
    pickOnRun(AvatarUploader::kFromFileItem);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes::seen.clear();
        AvatarUploader uploader(*service_, &cropper_);
        if (c.group)
            uploader.uploadGroup(42);
        else
            uploader.uploadOwn();
        const std::int32_t id = uploader.requestId();
        ASSERT_NE(id, -1);
        ASSERT_EQ(tracksFiles().size(), 1u);

        uploader.status()->cancel();
        dialogTimers_.advance(AvatarUploader::kTimerMs - 1);
        EXPECT_EQ(uploader.requestId(), id) << "seen at the next tick only";
        dialogTimers_.advance(1);
        EXPECT_EQ(uploader.requestId(), -1);
        EXPECT_EQ(uploader.status(), nullptr);
        EXPECT_EQ(dialogTimers_.count(), 0u);
        EXPECT_FALSE(
            service_->pending().take(static_cast<std::uint32_t>(id), services::PendingRequestTable::kAnyKind))
            << "no answer is awaited";
        EXPECT_TRUE(uploads().empty()) << "the cancelled upload went out";
        EXPECT_TRUE(tracksFiles().empty()) << "the picture is deleted all the same";
        pump();
        EXPECT_TRUE(Boxes::seen.empty()) << "a cancel shows no error";
    }
}

TEST_F(AvatarUploaderTest, TheGroupAvatarGoesToTheGroup) {
    pickOnRun(AvatarUploader::kStandardItem);
    AvatarUploader uploader(*service_, &cropper_);
    uploader.uploadGroup(42);
    const std::vector<t::AvatarRequest> sentUploads = uploads();
    ASSERT_EQ(sentUploads.size(), 1u);
    EXPECT_EQ(sentUploads[0].groupId, 42u);
    EXPECT_EQ(sentUploads[0].size, 0u);
}

TEST_F(AvatarUploaderTest, LeavingTheScreenEndsTheStatusButNotTheUpload) {
    pickOnRun(AvatarUploader::kStandardItem);
    std::int32_t id = -1;
    {
        AvatarUploader uploader(*service_, &cropper_);
        uploader.uploadOwn();
        id = uploader.requestId();
        ASSERT_NE(shownStatus(), nullptr);
    }
    EXPECT_EQ(shownStatus(), nullptr);
    EXPECT_EQ(dialogTimers_.count(), 0u);
    EXPECT_EQ(uploads().size(), 1u) << "the upload goes on";
    t::resolvePending(service_->pending(), static_cast<std::uint32_t>(id), 0);
    pump();
    EXPECT_TRUE(Boxes::seen.empty()) << "nobody listens any more";
}

TEST(FitImage, FitsThePictureKeepingItsAspect) {
    const struct {
        std::int32_t width, height;
        std::int32_t fittedWidth, fittedHeight;
    } cases[] = {
        {100, 0, 100, 50}, {100, 100, 100, 50}, {0, 100, 200, 100}, {0, 0, 400, 200}, {1000, 100, 200, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto picture = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(400, 200));
        const os::RefPtr<graphics::Bitmap> fitted = services::fitImage(picture, c.width, c.height);
        ASSERT_TRUE(services::isValidPicture(fitted));
        EXPECT_EQ(fitted->width(), c.fittedWidth);
        EXPECT_EQ(fitted->height(), c.fittedHeight);
    }
}

// The crop dialog the upload runs, drawn with the default skin over a
// picture of bands (friends_avatar_crop.png): the picture fills the body and
// the square sits on it.
class AvatarCropLook : public testing::FriendsScreensLook {};

TEST_F(AvatarCropLook, TheCropDialogShowsThePictureAndTheSquare) {
    os::testing::TempDeviceRoot root;
    graphics::testing::PngPicture png;
    png.width = 640;
    png.height = 400;
    png.colorType = 2;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < png.width; ++x) {
            const bool band = ((x / 80) + (y / 80)) % 2 == 0;
            row.push_back(band ? 0x30 : static_cast<std::uint8_t>(x * 255 / png.width));
            row.push_back(band ? 0x90 : 0x50);
            row.push_back(static_cast<std::uint8_t>(y * 255 / png.height));
        }
        png.rows.push_back(row);
    }
    const std::vector<std::uint8_t> bytes = graphics::testing::writePng(png);
    root.putFile("picture.png", std::string(bytes.begin(), bytes.end()));

    ui::ImageCropDlg dialog(os::String(u"\\picture.png"), os::TrText{u"Upload avatar", u"AvatarUploader"});
    dialog.setScreenSize(testing::kLookWidth, testing::kLookHeight);
    dialog.show();
    const std::unique_ptr<graphics::Painter> picture = draw(dialog, "friends_avatar_crop");
    const ui::ImageCropView* view = dialog.view();
    ASSERT_NE(view, nullptr);
    const graphics::Rect body = view->bounds();
    ASSERT_GT(body.width(), 200);
    ASSERT_GT(body.height(), 200);
    // The picture's two colours of band show inside the view.
    std::vector<graphics::Color> seen;
    for (std::int32_t y = body.y0 + 10; y < body.y1 - 10; y += 17)
        for (std::int32_t x = body.x0 + 10; x < body.x1 - 10; x += 23) {
            graphics::Color c = 0;
            picture->getPixel(c, x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    EXPECT_GT(seen.size(), 8u) << "a picture, not a plain fill";
    EXPECT_EQ(std::find(seen.begin(), seen.end(), testing::kLookBlank), seen.end()) << "nothing left undrawn";
}

}  // namespace
}  // namespace screens
