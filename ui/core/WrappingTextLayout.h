// The text layout of captions, buttons and fields when the caller brings
// none: lines break at spaces and tabs (which are dropped at the break) and
// after punctuation, hyphens and slashes (which stay on the first line).
#pragma once

#include "graphics/text/WordWrap.h"

namespace ui {

class WrappingTextLayout final : public graphics::HyphenatingTextLayout {
public:
    WrappingTextLayout() : graphics::HyphenatingTextLayout(0) {}
};

}  // namespace ui
