// The pictures of the friends and chat screens, listed in one table in
// FriendsArt.cpp:
// - the chat list's and the friends lists' rows ("np_friends_list_*"): the
//   plain, pressed, unavailable and highlighted rows, the cut rows whose
//   right end stays clear for a row's privacy button, and the section header;
// - the unread badges ("np_friend_chat_counter", its "_offline" form and
//   "np_group_chat_counter"): pills as narrow as their picture and
//   stretching with the count;
// - the avatars: the default pictures of users ("np_avatar_no_online",
//   "np_avatar_no_offline", their "_small" forms) and groups
//   ("np_avatar_groups_no"), the SMS conversations' picture
//   ("np_avatar_sms"), and the frames laid over an avatar
//   ("np_avatar_online" and "np_avatar_offline" with the online mark,
//   "np_avatar_groups_frame");
// - the conversation: the bubbles of a run (single, first, middle, last)
//   for incoming, outgoing and selected rows, whose three text colour
//   records are an ordinary message's, one being sent and one that failed,
//   and the rows' grounds
//   ("np_chat_*"), the location icon ("np_chat_location"), the faces of the
//   buttons under the input row ("sm_chat_button" with its pressed, on and
//   disabled forms) and the counter's overlay ("sm_chat_msg_length_warning",
//   which carries the normal and the excess text colours);
// - the group forms' intro picture ("np_friends_registration") and the ban
//   markers of the groupmates' rows ("np_groups_member_blocked" and
//   "np_groups_member_unblocked", with their pressed forms).
// The friend markers on the map have a table of their own: the boxes
// ("np_friend_on_map_frame_*", and "np_friend_on_map_multiframe_*" for a
// place of several devices) in the online and offline colours, the shadow
// under a box of the tilted map, the fade over a name too long for its box
// ("np_friend_on_map_excess_hider") and the badges of old positions
// ("pm_friends_position_age_*", which the friend balloons show too).
// Frames carry the marker border of the skin's nine-part pictures; the other
// pictures keep their outermost pixels clear.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "tools/skinmaker/IconFont.h"

namespace skin::maker {

// The default user avatar's side: the avatar store derives its pixel sizes
// from it (two thirds, itself, four thirds).
inline constexpr int kAvatarSide = 48;
inline constexpr int kSmallAvatarSide = 32;
inline constexpr int kChatLocationSide = 24;
// The clear part at the right end of a cut row, where the privacy button
// (a menu icon) stands.
inline constexpr int kCutRowGap = 52;
// The group forms' intro picture, and a groupmate row's ban marker, which
// fits the cut row's clear end.
inline constexpr int kFormIconSide = 64;
inline constexpr int kMemberMarkSide = 40;

// The friend markers' pictures: a box's size (border not counted) holds the
// small avatar in its frame and a name, and its tip below; a group's box is
// as wide and two stack steps taller.
inline constexpr int kMarkerFrameWidth = 132;
inline constexpr int kMarkerFrameHeight = 54;
inline constexpr int kMarkerTipHeight = 8;
inline constexpr int kMarkerStackStep = 3;
inline constexpr int kMarkerShadowWidth = 96;
inline constexpr int kMarkerShadowHeight = 18;
inline constexpr int kMarkerFadeWidth = 18;
inline constexpr int kAgeBadgeSide = 22;

// Whether the name (state suffixes and extension allowed) is one of these
// pictures, and whether it is drawn as a frame.
bool isFriendsPicture(const std::string& name);
bool isFriendsFrame(const std::string& name);

// The picture of such a name; std::invalid_argument for any other name.
std::unique_ptr<graphics::Bitmap> friendsPicture(const IconFont& icons, const std::string& name, bool night);

// Every name of the table, with its ".png".
std::vector<std::string> friendsPictureNames();
// Every name of the friend markers' table, with its ".png".
std::vector<std::string> friendMarkerPictureNames();

// The glyph of a groups screen's icon whose name alone would not tell it
// from its neighbours (state suffixes and extension allowed); null for
// every other name.
const char* groupsScreenGlyph(const std::string& name);
// The groups screens' bottom-bar buttons ("bm_groups_*" of that table,
// without state suffix): the icon with its caption beside it on the face.
bool isGroupsBarButton(const std::string& base);

}  // namespace skin::maker
