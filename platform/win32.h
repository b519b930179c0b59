// What only the Windows backend tells: how the display and the pixel format came about, for the
// smoke test and diagnostics.
#pragma once

namespace platform::win32 {

// True when the driver offered an sRGB-capable pixel format through WGL_ARB_pixel_format and the
// window took it; false when it got the plain format of ChoosePixelFormat.
bool srgbPixelFormatChosen();

// True while the display runs in the mode open() asked for; false when it was not asked, the
// display could not take it, or the mode was restored.
bool displayModeChanged();

}  // namespace platform::win32
