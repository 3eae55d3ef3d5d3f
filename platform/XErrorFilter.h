// On X, SDL sends a wake to a window over a second connection to the
// server, which can arrive after the window was destroyed over the first;
// the server then answers BadWindow, and Xlib's default answer to any error
// ends the process.  Such an error is only a wake that found no window: the
// filter drops it and hands every other error to the handler that was
// there before.
#pragma once

namespace platform {

// Installs the filter once, where Xlib can be loaded.  Before SDL's video
// is first initialised: SDL's X driver keeps the handler it finds, puts it
// back as it ends and only then closes its connections, so a wake's error
// still on its way must find this filter there, not Xlib's default.
void installXErrorFilter();

// Whether the filter drops an X error with these codes.
bool dropsXError(unsigned char errorCode, unsigned char requestCode);

}  // namespace platform
