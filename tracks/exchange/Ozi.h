// The line-oriented comma files of the OziExplorer family: tracks (.plt),
// waypoints (.wpt), routes (.rte) and the handheld edition's routes (.rt2).
// Texts are 8-bit in the code page, with the byte 0xD1 standing for a comma
// inside a field; coordinates are WGS 84 degrees, altitudes feet, times OLE
// dates.  The writers end every line in CR LF.
#pragma once

#include <memory>

#include "tracks/exchange/ExchangeFormats.h"

namespace tracks {

// The track of a .plt file; every segment is a track of its own, named
// after the file's track name with " (n)" from the second on.  A file that
// names another datum than WGS 84 has no track.
std::unique_ptr<ExchangeReader> makeOziTrackReader(std::unique_ptr<os::InputStream> stream);
// The routes of a .rte file.  Points named "_auto<n>" (and, in files that
// did not come from the conversion tool, points named by a number) are the
// ones a writer made up and are left out; a large file whose first point
// line is one of four numbers keeps only each route's first and last point.
std::unique_ptr<ExchangeReader> makeOziRouteReader(std::unique_ptr<os::InputStream> stream);
// The routes of a .rt2 file: every point kept.
std::unique_ptr<ExchangeReader> makeOziRoute2Reader(std::unique_ptr<os::InputStream> stream);
// The waypoints of a .wpt file; false when the file names another datum.
std::unique_ptr<WaypointReader> makeOziWaypointReader(std::unique_ptr<os::InputStream> stream);
// The waypoints of content that are not removed, numbered from 1.
std::unique_ptr<FormatWriter> makeOziWaypointWriter(const ExportContent& content);
// The route of content as one route of a .rte file; only the header lines
// when content has no route.
std::unique_ptr<FormatWriter> makeOziRouteWriter(const ExportContent& content);

}  // namespace tracks
