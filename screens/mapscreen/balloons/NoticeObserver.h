// Told when a notice of a button comes on the screen and when it goes, so
// that the button can keep itself shown while one of its notices is up.
#pragma once

namespace screens {

class NoticeObserver {
public:
    virtual ~NoticeObserver() = default;
    virtual void noticeShown() = 0;
    virtual void noticeGone() = 0;
};

}  // namespace screens
