// The Voice page: the voice packs that are installed or can be downloaded.
// Tapping an installed pack makes it current and plays a sample prompt in
// its voice; tapping one that is not installed, or one with a newer version,
// downloads and installs it.  "Ok" keeps the highlighted pack, "Cancel"
// brings back the pack that was current when the page opened.  While the
// page is open sound is muted, so that no guidance prompt plays over the
// samples, which play through the forced queue.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/imagecache/ImageServices.h"
#include "screens/voice/VoicePackDownload.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListPageDlg.h"
#include "ui/lists/ListViewListener.h"

namespace graphics {
struct ImageSpec;
}  // namespace graphics

namespace ui {
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class VoicePageDlg;
class VoiceScreenServices;

// Chooses each row's picture and passes the rows' taps and activations to
// the page.
class VoiceRowRenderer final : public ui::ListViewListener {
public:
    static constexpr std::int32_t kImageCount = 36;
    // Positions.
    static constexpr std::int32_t kFirst = 0;
    static constexpr std::int32_t kLast = 1;
    static constexpr std::int32_t kMiddle = 2;
    static constexpr std::int32_t kSingle = 3;
    // States.
    static constexpr std::int32_t kInstalled = 0;
    static constexpr std::int32_t kNotInstalled = 3;
    static constexpr std::int32_t kUpdatable = 6;
    // Variants.
    static constexpr std::int32_t kNormal = 0;
    static constexpr std::int32_t kPressed = 1;
    static constexpr std::int32_t kBusy = 2;

    explicit VoiceRowRenderer(VoicePageDlg& page) : page_(page) {}

    // The picture of a row: position x 9 + state + variant.
    static const graphics::ImageSpec& image(std::int32_t position, std::int32_t state, std::int32_t variant);
    // The picture of row of rows for the pack's state, drawn pressed or
    // not, while a sample plays or not.
    static const graphics::ImageSpec& rowImage(std::int32_t row, std::int32_t rows, std::int32_t state,
                                               bool pressed, bool busy);
    // The same with this page's busy state.
    const graphics::ImageSpec& imageFor(std::int32_t row, std::int32_t rows, std::int32_t state,
                                        bool pressed) const {
        return rowImage(row, rows, state, pressed, busy != 0);
    }

    bool onClick(std::int32_t row, ui::UIEvent& event) override;
    bool onActivate(std::int32_t row, ui::UIEvent& event) override;

    // Set while a sample plays.
    std::uint8_t busy = 0;

private:
    VoicePageDlg& page_;
};

// The rows: one per pack of the list, the pack's name in the label font.
class VoicePackListModel final : public ui::ListAdapter {
public:
    VoicePackListModel(VoiceScreenServices& services, const VoiceRowRenderer& renderer);

    std::int32_t count() override;
    void drawBackground(graphics::Canvas& canvas, graphics::Rect& rect) override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    std::int32_t measureRow(std::int32_t width, std::int32_t x) override;
    // The rows' pictures are loaded again from the new skin.
    void onSkinChanged() override;

    // The state part of the pack's pictures.
    std::int32_t stateOf(std::int32_t row);
    // The picture of the current row as it is drawn now.
    const graphics::ImageSpec& currentImage();

private:
    const graphics::Picture& pictureOf(const graphics::ImageSpec& image);

    VoiceScreenServices& services_;
    const VoiceRowRenderer& renderer_;
    graphics::Picture pictures_[VoiceRowRenderer::kImageCount];
    std::uint8_t loaded_[VoiceRowRenderer::kImageCount] = {};
};

class VoicePageDlg final : public ui::ListPageDlg, public VoicePackDownloadListener {
public:
    static constexpr std::uint32_t kBusyPeriod = 200;
    static constexpr std::int32_t kButtonKind = 2;

    VoicePageDlg(VoiceScreenServices& services, std::int32_t currentIndex);
    ~VoicePageDlg() override;

    ui::ListView* listView() override { return list_; }
    void show() override;
    bool onCommand(std::int32_t id, std::intptr_t value) override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void invoke(std::int32_t timerId, std::intptr_t flag) override;

    // A tap on the row of pack index; ignored while a sample plays.
    void tapRow(std::int32_t index);
    // The list's current row activated.
    void activateRow(std::int32_t index);

    // --- VoicePackDownloadListener ------------------------------------------------------
    void cancelled() override;
    void failed() override { cancelled(); }
    void installed() override;

    // The list's current row.
    std::int32_t currentRow() const;
    bool busy() const { return renderer_->busy != 0; }
    std::int32_t busyTimer() const { return busyTimerId_; }
    std::int32_t selectedIndex() const { return selectedIndex_; }
    ui::ImageButton* cancelButton() const { return cancelButton_; }
    ui::ImageButton* okButton() const { return okButton_; }
    VoicePackDownload& download() { return *download_; }
    VoicePackListModel& model() { return *model_; }

private:
    void selectAndPlay(std::int32_t index);
    void startBusyWait();
    void busyTick();
    void setCurrentRow(std::int32_t index);
    void showCurrentRow(std::int32_t index);
    void refreshIndexes();

    VoiceScreenServices& services_;
    std::unique_ptr<VoiceRowRenderer> renderer_;
    std::int32_t selectedIndex_;
    std::int32_t busyTimerId_ = -1;
    std::unique_ptr<VoicePackListModel> model_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* cancelButton_ = nullptr;
    ui::ImageButton* okButton_ = nullptr;
    std::uint8_t soundWasOn_ = 0;
    std::int32_t previousIndex_ = 0;
    std::int32_t clickedIndex_ = 0;
    std::uint8_t pendingSelect_ = 0;
    std::unique_ptr<VoicePackDownload> download_;
};

// Builds the Voice page over the current pack, runs it modally, then makes
// current the highlighted pack when the page was accepted, or the pack of
// the opening otherwise.
void openVoicePage(VoiceScreenServices& services);

}  // namespace screens
