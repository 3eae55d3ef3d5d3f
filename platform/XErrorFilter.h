// On X, SDL sends a wake to a window over a second connection to the
// server, which can arrive after the window was destroyed over the first;
// the server then answers BadWindow, and Xlib's default answer to any error
// ends the process.  Such an error is only a wake that found no window: the
// filter drops it and hands every other error to the handler that was
// there before.
#pragma once

namespace platform {

// Installs the filter once, when SDL's running video driver is X's; does
// nothing on any other driver.  After SDL's video is initialised.
void installXErrorFilter();

// Whether the filter drops an X error with these codes.
bool dropsXError(unsigned char errorCode, unsigned char requestCode);

}  // namespace platform
