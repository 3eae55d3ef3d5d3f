/*
 * Lets the user crop a picture file in a modal dialog and returns the rectangle through cropImage.
 * The picture is described to fit the body on construction and again in show, once the base dialog
 * has been shown.
 */
#include "ui/controls/ImageCropDlg.h"

#include "app/base/ApplicationBase.h"
#include "graphics/skin/SkinServices.h"
#include "ui/controls/ImageCropView.h"
#include "ui/core/SkinMetrics.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/BoxLayout.h"

namespace ui {

ImageCropDlg::ImageCropDlg(const os::String& path, const os::TrText& caption)
    : OkCancelDlg(caption, true, true, false), path_(path) {
    image_ = describeForBody();
    view_ = new ImageCropView(nullptr, image_);
    const std::int32_t h = skinHorizontalMargin();
    const std::int32_t b = skinBottomMargin();
    // The box takes 2h on each side and 3b in height, matching what describeForBody subtracts.
    padding_ = new PaddingBox(contentWidget(), 2 * h, b, 2 * b, view_);
    padding_->setFlags(Widget::kFillBoth);
    contentWidget()->layout();
    // An empty view means the file gave no picture, so the dialog ends as rejected before it is
    // shown.
    if (view_->width() == 0 && view_->height() == 0) {
        showError(os::String(), os::tr(u"Error: unknown image format."));
        answer = kRejected;
        closed = true;
        result = 0;
    }
}

graphics::ImageSpec ImageCropDlg::describeForBody() {
    const Widget* body = contentWidget();
    return FileImageSource::describe(path_, body->width() - 4 * skinHorizontalMargin(),
                                     body->height() - 3 * skinBottomMargin());
}

void ImageCropDlg::show() {
    OkCancelDlg::show();
    image_ = describeForBody();
    view_->setImage(image_);
    contentWidget()->layout();
    DialogServices::requestUpdate();
}

bool cropImage(const os::String& path, os::Rect& out, const os::TrText& caption) {
    ImageCropDlg dlg(path, caption);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&dlg);
    // Written even after a cancel, so callers must check the return value.
    out = dlg.view()->crop();
    return dlg.answer == StdDlg::kAccepted;
}

}  // namespace ui
