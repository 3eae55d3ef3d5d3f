// The default skin the build made, in a device root of its own, installed the
// way the application installs its skin (skin services, the toolkit's image
// cache and skin provider, the frame services), for benches that draw
// widgets.  The bench's build names the package in ORVALIS_DEFAULT_SKIN; like
// the other bench helpers this lives in an anonymous namespace of the file
// that includes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <stdlib.h>

#include "base/memory/RefObject.h"
#include "base/system/Exception.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/SkinServices.h"
#include "platform/FileSystem.h"
#include "skin/testing/DefaultSkinServices.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"

namespace {

struct SkinSide {
    os::RefPtr<skin::testing::DefaultSkinServices> skin;
    std::unique_ptr<ui::WidgetFrames> frames;
    std::string failure;
    // The temporary device root, removed with the side.
    std::string hostRoot;

    // tempPattern names the temporary device root; the skin's resolution
    // folder is chosen for a screen of width x height.
    SkinSide(const char* tempPattern, std::int32_t width, std::int32_t height) {
        std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string folder = std::string("/tmp/") + tempPattern + "_XXXXXX";
        if (bytes.empty() || !mkdtemp(folder.data())) {
            failure = std::string("no default skin at ") + ORVALIS_DEFAULT_SKIN;
            return;
        }
        hostRoot = folder;
        std::filesystem::create_directories(hostRoot + "/Program");
        std::ofstream(hostRoot + "/Program/Orvalis.ys2", std::ios::binary) << bytes;
        platform::setDeviceRoot(hostRoot.c_str());
        try {
            skin = os::RefPtr<skin::testing::DefaultSkinServices>::adopt(
                new skin::testing::DefaultSkinServices(u"\\Program\\Orvalis.ys2", {width, height, 32}));
        } catch (const os::Exception&) {
            failure = "the default skin did not load";
            return;
        }
        graphics::SkinServices::setCurrent(skin.get());
        ui::Toolkit::setImageCache(&skin->imageCache());
        ui::Toolkit::setSkinProvider(&skin->resources());
        frames = std::make_unique<ui::WidgetFrames>(skin->imageCache());
        graphics::FrameServices::setCurrent(frames.get());
    }
    ~SkinSide() {
        graphics::FrameServices::setCurrent(nullptr);
        ui::Toolkit::setSkinProvider(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::SkinServices::setCurrent(nullptr);
        frames.reset();
        skin = nullptr;
        if (!hostRoot.empty()) std::filesystem::remove_all(hostRoot);
    }
};

}  // namespace
