// The dialog in which the user chooses a square part of a picture file, and
// cropImage, which runs it.  The picture is scaled down into the dialog's
// body; the answer is the square as fractions of the picture, so that the
// caller can cut the full-size picture at any resolution.
#pragma once

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/controls/FileImageSource.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {

class ImageCropView;
class PaddingBox;

class ImageCropDlg : public OkCancelDlg {
public:
    // A file that yields no picture is reported in the error box, and the
    // dialog is closed (answer 0) before it runs.
    ImageCropDlg(const os::String& path, const os::TrText& caption);

    // Fits the picture to the body as it is now that the dialog is sized.
    void show() override;

    ImageCropView* view() const { return view_; }
    PaddingBox* padding() const { return padding_; }
    const graphics::ImageSpec& image() const { return image_; }

private:
    // The picture's descriptor for the body's current size.
    graphics::ImageSpec describeForBody();

    // Before the descriptor, so that its producer is there when the view
    // measures the picture.
    ScopedFileImages files_;
    os::String path_;
    graphics::ImageSpec image_;
    ImageCropView* view_ = nullptr;
    PaddingBox* padding_ = nullptr;
};

// Runs the crop dialog on the picture file modally.  out receives the
// square's fractions (16.16 of the picture's width and height; all 0 when the
// file yields no picture); true when the user accepted it.
bool cropImage(const os::String& path, os::Rect& out, const os::TrText& caption);

}  // namespace ui
