// The navigator as the program's tests build it: recording subsystems behind
// it and an 800x480 fake screen, whose message boxes the tests read.
#pragma once

#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "program/root/Navigator.h"
#include "program/testing/RecordingSubsystems.h"

namespace program::testing {

struct NavigatorOnScreen {
    // The texts of the message boxes shown so far, cleared.
    std::vector<std::u16string> takeBoxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : platform.boxes) texts.push_back(box.second);
        platform.boxes.clear();
        return texts;
    }

    app::testing::FakeNativeWindow window{800, 480};
    app::testing::FakeDisplay display{window, {800, 480, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform{&display};
    Log log;
    RecordingSubsystems subsystems{log};
    Navigator navigator{subsystems};
};

}  // namespace program::testing
