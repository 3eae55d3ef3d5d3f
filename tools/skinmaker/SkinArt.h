// The pictures of the default skin: nine-patch frames with their marker
// borders, icons drawn from the icon font's glyphs (by FreeType for the
// bitmaps, as outlines for the vector images), POI marks, textures and the
// brush patterns.  Every picture comes
// back as the bytes of a PNG written by the program's own writer.
#pragma once

#include <cstdint>
#include <string>

#include "tools/skinmaker/IconFont.h"

namespace skin::maker {

// Frames, buttons, lists, edit boxes, title bars and balloons: the images
// drawn stretched around a caption.  They carry marker borders and get a
// night look of their own.
bool isFrame(const std::string& name);

// Grounds that other pictures or texts are laid on, drawn as plain fills
// without a glyph (the splash's colour and rows, the lanes' tiles, spacers).
bool isPlainPanel(const std::string& name);

// The SVG text of a registered ".vgpb" image: the vector loader reads SVG
// text when the binary signature is absent.
std::string vectorImageSvg(const IconFont& font, const std::string& name);

// The glyph an icon is drawn with, by the image's name (state suffixes and
// extension allowed); empty for a name the glyph table does not cover.
std::string iconGlyph(const std::string& name);

// The category pictures of the point-of-interest lists, "poi_group-<key>.png":
// one for each group key of the category table that names a picture.
struct PoiGroupPicture {
    int key;
    const char* glyph;
    std::uint32_t ink;  // 0xAARRGGBB
};
extern const PoiGroupPicture kPoiGroupPictures[];
extern const int kPoiGroupPictureCount;

class ArtWriter {
public:
    // PNGs are staged in this host folder (the writer takes a path).
    ArtWriter(std::string stagingFolder, const IconFont& icons);

    // A registered image by its name; frames > 1 stacks that many frames
    // vertically (an animation strip).
    std::string image(const std::string& name, int frames, bool night);
    std::string poiIcon(int number);
    // The waypoint icon of a type 0 to 222 (WaypointArt.h); the lettered and
    // numbered symbols take their characters from characters.
    std::string waypointIcon(int type, const IconFont& characters);
    // The list icon "pm_warn_<type>.png" of a warning type 0 to 42.
    std::string warningTypeIcon(int type);
    // The new-event dialog's icon "pmevent_<type>.png" of a type 1 to 4.
    std::string roadEventTypeIcon(int type);
    // The list picture of a group key; a key without a picture is refused
    // with std::invalid_argument.
    std::string poiGroupIcon(int key);
    // The inks of the lanes gauge's pictures: a lane's directions, the
    // direction the route takes (drawn over the lane's picture), and a
    // lane's directions while there is no route.
    enum class LaneInk { Plain, Route, NoRoute };
    // A lane's picture: one arrow per direction bit (0x40 U-turn left to
    // 0x01 U-turn right) over a transparent ground.
    std::string lane(std::uint8_t directions, LaneInk ink);
    std::string texture(int number);
    // A row of 16 patterns of 8 x 8 pixels.
    std::string brushes();

private:
    std::string staging_;
    const IconFont& icons_;
    int serial_ = 0;
    friend class Staged;
};

}  // namespace skin::maker
