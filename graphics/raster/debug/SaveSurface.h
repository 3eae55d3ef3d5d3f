namespace graphics {

// Writes a surface to an image file, to look at what a drawing produced.
// Every format and the palette form are converted to 8-bit RGBA; the alpha
// byte is written as the surface holds it (255 for 16-bit pixels).
#pragma once

class Surface;

// A PNG file (8-bit RGBA, no filtering).  False when the surface has no
// pixels, an undrawable format or the file cannot be written; a partly
// written file is removed.
bool saveSurfacePng(const Surface& surface, const char* utf8Path);
// A 32-bit BMP file (bottom-up rows of blue, green, red, alpha).
bool saveSurfaceBmp(const Surface& surface, const char* utf8Path);

}  // namespace graphics
