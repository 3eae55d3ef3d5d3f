// Progressive frames.  Until their scan decoding lands here, such files are
// refused as a frame kind the decoder does not handle.
#include "graphics/images/jpeg/JpegDecoder.h"

void JpegDecoder::initProgressive() { fail(kUnsupportedMarker); }

void JpegDecoder::loadNextRow() { fail(kUnsupportedMarker); }
