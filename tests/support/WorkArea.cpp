// Xlib on its own: its macros (None, Bool, Status) clash with the test headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// What a window manager does: publish the work area on the root window.
bool publishWorkArea()
{
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    long area[4] = { 0, 0, DisplayWidth (d, 0), DisplayHeight (d, 0) };
    XChangeProperty (d, DefaultRootWindow (d), XInternAtom (d, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<unsigned char*> (area), 4);
    XCloseDisplay (d);
    return true;
}
