// The dialogs that every screen of the program is built on: a translated
// caption, an answer the caller reads after the modal run, and the accept,
// reject and back operations that title buttons and hardware keys trigger.
#pragma once

#include <cstdint>

#include "base/text/Translate.h"
#include "ui/dialogs/BaseDlg.h"

namespace ui {

class StdDlg : public BaseDlg {
public:
    // Answers after the run.
    static constexpr std::int32_t kRejected = 0;
    static constexpr std::int32_t kAccepted = 1;
    static constexpr std::int32_t kToMap = 2;
    // Virtual keys that end the dialog.
    static constexpr std::uint8_t kAcceptKey = 2;
    static constexpr std::uint8_t kRejectKey = 3;
    static constexpr std::uint8_t kBackKey = 8;
    static constexpr std::uint8_t kAcceptKey2 = 159;

    // The title shows the caption's translation in its context; the source
    // caption stays the untranslated text.
    StdDlg(const os::TrText& caption, bool showTitle, bool withDialogBackground, bool withSideMargins,
           bool withScreenBackground);

    // A key the widgets leave alone may end the dialog by its code.
    bool keyUp(std::uint16_t key) override;

    virtual void accept();
    virtual void reject();
    virtual void back();

    std::int32_t answer = 0;
};

// The common two-button page: Cancel and Ok, or Back and Map, in the title.
class OkCancelDlg : public StdDlg {
public:
    OkCancelDlg(const os::TrText& caption, bool showTitle, bool okCancel, bool withSideMargins);

    void onWidgetCommand(Widget* widget, Command& command) override;
    // Puts the left button at position and the right one after it; the next
    // free position.
    virtual std::int32_t addButtonsToFocusOrder(std::int32_t position);

    ImageButton* rightButton = nullptr;
    ImageButton* leftButton = nullptr;
    std::uint8_t okCancel;
};

}  // namespace ui
