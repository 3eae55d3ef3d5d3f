// The skin package: opens "Orvalis.ys2", picks the resolution folders that
// suit the screen, indexes its image files by the program's image numbers
// and hands out streams over the files.  The index is saved beside the
// content so that the next start with the same package and screen reads it
// back instead of classifying thousands of names again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "base/collections/Vector.h"
#include "base/streams/ZipReader.h"
#include "base/text/String.h"
#include "graphics/skin/SkinProvider.h"

namespace graphics {
class ImageCache;
struct ImageSpec;
}  // namespace graphics

namespace skin {

// One file of the package.  A size of 0 counts as absent.
struct SkinEntry : os::ZipEntry {
    SkinEntry() = default;
    SkinEntry(const SkinEntry& other);
    SkinEntry& operator=(const SkinEntry& other);
    SkinEntry(SkinEntry&&) noexcept = default;
    SkinEntry& operator=(SkinEntry&&) noexcept = default;
    ~SkinEntry() override = default;

    std::unique_ptr<SkinEntry> night;   // the night variant, when the package has one
    std::int32_t resolutionIndex = -1;  // rank of the folder the file came from; -1 none

    bool present() const { return size != 0; }
};

// One resolution folder: width x height x depth, 0 x 0 x 0 for "svg".
struct ResolutionEntry {
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::int32_t depth = -1;
    std::uint8_t selected = 0;  // serves the current screen
    SkinEntry day, night, brushes;
};

// The image number -> file tables, each addressed by the number minus its
// block's first number, and the screen they were built for.
struct ImageIndex {
    std::vector<SkinEntry> named, poiGroups, poiBackgrounds, poiBalloons, poiIcons, waypoints, flags,
        warnings, events, textures, mapElements, lanes;
    graphics::ScreenTriple screen;
};

class SkinResources final : public graphics::SkinProvider {
public:
    // The first construction sorts the program's list of named images by name.
    SkinResources();
    ~SkinResources() override;
    SkinResources(const SkinResources&) = delete;
    SkinResources& operator=(const SkinResources&) = delete;

    int switchSkin(const os::String& path, const graphics::ScreenTriple& screen, bool splashOnly) override;
    int reloadForScreen(const graphics::ScreenTriple& screen) override;
    int switchPackage(const os::String& path) override;
    os::InputStream* openRootFile(const os::String& name) override;
    os::InputStream* openKeyboardLayout(const os::String& name, std::int32_t n) override;
    os::InputStream* openSkinFile(bool day) override;
    os::InputStream* openBrushes() override;
    os::InputStream* openFile(std::int32_t imageId) override;
    void writeImageIndex(const os::String& path) override;
    bool hasImage(std::int32_t imageId) override;
    os::RefPtr<graphics::Bitmap> waypointBitmap(std::int32_t n) override;
    os::RefPtr<graphics::Bitmap> textureBitmap(std::int32_t n) override;
    os::RefPtr<graphics::Bitmap> mapElementBitmap(std::int32_t n) override;
    os::RefPtr<graphics::Bitmap> iconBitmap(const graphics::IconDescription& icon, os::Rect& out) override;
    std::int32_t findFlag(const os::String& code) override;
    const os::Vector<std::int32_t>& poiNumbers() const override { return poiNumbers_; }
    bool primaryResolution(graphics::ScreenTriple& out) const override;
    bool resolutions(os::Vector<graphics::ScreenTriple>& out) const override;
    const os::String& packagePath() const override { return packagePath_; }
    std::int32_t loadTime() const override { return loadTime_; }
    graphics::ScreenTriple loadedScreen() const override;

    // Who hears of a switch: the keyboard layouts after a new package, the
    // image cache and the screen after any skin that loaded.  Empty: nobody.
    void setKeyboardReset(std::function<void()> reset) { keyboardReset_ = std::move(reset); }
    void setSkinChanged(std::function<void()> changed) { skinChanged_ = std::move(changed); }
    // The image cache that the bitmaps come through (not owned; the application's).
    void setImageCache(graphics::ImageCache* cache) { imageCache_ = cache; }
    // The image of a POI icon description: a composite vector image when the description
    // gives a width, else icon B's image at its own size (alone or framing icon A) or icon
    // A's; kind 0 without icons.  out, when given, gets the content rectangle.
    graphics::ImageSpec iconSpec(const graphics::IconDescription& icon, os::Rect* out);
    // The size of a POI icon description's image: as the cache gives it for named and
    // vector images, the descriptor's own for scaled ones, 0 x 0 without one.
    os::Point iconSize(const graphics::IconDescription& icon);
    // The size of "default_flag.png" as the image cache gives it.
    os::Point defaultFlagSize() override;

    // The folder that holds the index cache files (a device path), which the
    // application chooses; while it is empty no cache file is read or written.
    void setCacheFolder(const os::String& folder) { cacheFolder_ = folder; }
    const os::String& cacheFolder() const { return cacheFolder_; }

    bool openArchive(const os::String& path);
    void readEntries();
    void scanNightFolders();
    // The folder's resolution entry (appended when new), or -1 when the name
    // is not a resolution folder.
    std::int32_t findResolution(const os::String& folder);
    bool chooseResolution(const graphics::ScreenTriple& screen);
    int load(const os::String& path, const graphics::ScreenTriple& screen, bool splashOnly);
    bool loadSkin(bool splashOnly);
    bool checkRequiredFiles() const;
    bool hasMissingImages(bool splashOnly) const;
    // The file of an image number, the night variant when the skin is in
    // night mode and the package has one; null when none.
    const SkinEntry* imageEntry(std::int32_t id) const;

    // ".<w>x<h>x<d>.cache" after the package's file name.
    static os::String cacheFileName(const os::String& package, const graphics::ScreenTriple& screen);
    os::String cachePath(const os::String& package, const graphics::ScreenTriple& screen) const;
    // CRC-32 over the sorted names of the named images and the block bases.
    static std::uint32_t imageSetChecksum();
    // True when a valid cache file for the current package and this screen
    // replaced the state; any fault leaves the state as it was.
    bool readCache(const graphics::ScreenTriple& screen);
    // Writes the cache file of the current package and index; a file that
    // could not be written whole is removed.
    void writeCache() const;

    const ImageIndex* index() const { return index_.get(); }
    const std::vector<std::unique_ptr<ResolutionEntry>>& resolutionEntries() const { return resolutions_; }
    const std::vector<SkinEntry>& rootEntries() const { return roots_; }
    bool splashOnly() const { return splash_ != 0; }

private:
    struct CacheBody;
    void dropState();
    void releaseSkin();
    bool holderReloads();
    SkinEntry* findEntry(std::int32_t id);
    os::InputStream* openEntry(SkinEntry* entry, bool evenEmpty = false);
    const SkinEntry* findRoot(const os::String& lowerName) const;
    void classify(const SkinEntry& entry, const os::String& fileName, std::int32_t resolution, bool night);
    void addFlag(const SkinEntry& entry, const os::String& fileName);
    void sortFlags();
    void sortRoots();
    bool loadFull();
    bool loadSplash();
    bool sameScreen(const graphics::ScreenTriple& screen) const;
    void adoptCache(CacheBody& body);

    std::int32_t loadTime_ = 0;
    os::String packagePath_;
    std::unique_ptr<os::ZipReader> reader_;
    std::vector<SkinEntry> entries_;
    std::vector<SkinEntry> roots_;
    std::vector<std::unique_ptr<ResolutionEntry>> resolutions_;
    std::uint8_t splash_ = 0;
    std::unique_ptr<ImageIndex> index_;
    graphics::ScreenTriple lastGood_;
    os::Vector<std::int32_t> poiNumbers_;

    bool flagsSorted_ = true;
    os::String cacheFolder_;
    std::function<void()> keyboardReset_;
    std::function<void()> skinChanged_;
    graphics::ImageCache* imageCache_ = nullptr;
};

}  // namespace skin
