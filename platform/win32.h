// What only the Windows backend tells: how the pixel format came about, for the smoke test and
// diagnostics.
#pragma once

namespace platform::win32 {

// True when the driver offered an sRGB-capable pixel format through WGL_ARB_pixel_format and the
// window took it; false when it got the plain format of ChoosePixelFormat.
bool srgbPixelFormatChosen();

}  // namespace platform::win32
