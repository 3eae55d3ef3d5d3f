// Describes a skin package and writes it as a stored zip: the root files,
// resolution folders with their skin files and "brushes.png", night folders,
// and image files.  Images are a tiny valid PNG unless the caller gives
// bytes, so packages stay small and every image decodes.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "skin/testing/ZipStoreWriter.h"

namespace skin::testing {

// Which of the program's registered named images get a file.
enum class RegisteredImages {
    Required,  // those a complete skin must hold
    All,       // the optional ones too
};

class SkinPackageBuilder {
public:
    // The root files the program requires, each non-empty: "Font.ttf" and
    // "FontBD.ttf" (placeholder bytes, not fonts: give real ones with
    // rootFile when a test opens them), the two keyboard layout files (valid
    // files of one layout each) and the three 3D models (placeholders).
    SkinPackageBuilder();

    static const std::vector<std::string>& requiredRootFiles();
    // The textures a complete skin must hold besides the registered images:
    // "tex3.png", "tex17.png", "tex22.png", "tex40.png".
    static const std::vector<std::string>& requiredTextures();
    // 2 x 2 RGBA pixels.
    static const std::string& tinyPng();

    // Adds the root file or replaces its bytes (empty bytes: present but
    // empty, which the program counts as absent).
    SkinPackageBuilder& rootFile(const std::string& name, const std::string& bytes);
    // A resolution folder ("800x480x32", "svg"): its folder entry,
    // "day.skin", "night.skin" and "brushes.png"; with nightFolder also the
    // folder entry "<folder>/night/".
    SkinPackageBuilder& resolution(const std::string& folder, bool nightFolder = false);
    // Replaces the texts of a resolution's two skin files (placeholders by
    // default).
    SkinPackageBuilder& skinFiles(const std::string& folder, const std::string& day,
                                  const std::string& night);
    // Adds a file to a folder ("800x480x32", "800x480x32/night", "icons"),
    // or replaces its bytes.
    SkinPackageBuilder& file(const std::string& folder, const std::string& name, const std::string& bytes);
    SkinPackageBuilder& image(const std::string& folder, const std::string& name) {
        return file(folder, name, tinyPng());
    }
    SkinPackageBuilder& images(const std::string& folder, const std::vector<std::string>& names);
    // A file for each of the program's registered named images (the one
    // with the empty name has none), from the list as it stands: names
    // registered twice get one file.
    SkinPackageBuilder& registeredImages(const std::string& folder, RegisteredImages which);
    // Drops a file or folder entry by its full name ("sky.y3o",
    // "800x480x32/day.skin", "800x480x32/").
    SkinPackageBuilder& without(const std::string& path);

    bool has(const std::string& path) const;
    // The entries in the order they were first added.
    ZipStoreWriter writer() const;
    std::string bytes() const { return writer().bytes(); }
    void writeTo(const std::string& hostPath) const { writer().writeTo(hostPath); }

private:
    struct File {
        std::string path;
        std::string bytes;
        bool folder;
    };
    void put(const std::string& path, const std::string& bytes, bool folder);

    std::vector<File> files_;
    std::unordered_map<std::string, std::size_t> where_;  // path -> position in files_
};

// Writes bytes to a device path ("\\Program\\Orvalis.ys2") through the program's own file
// writer, so that the zip reader's block cache forgets what an earlier file of that path
// held (tests in one process write packages under the same name).
void writeDeviceFile(const char16_t* devicePath, const std::string& bytes);

}  // namespace skin::testing
