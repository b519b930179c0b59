// Windows backend on Win32 and WGL: the display switched to the demo's resolution, one
// full-screen window of the system's predefined "edit" class (the program registers no class and
// has no window procedure of its own), a plain WGL context on an sRGB-capable pixel format where
// the driver offers one, and Escape read with GetAsyncKeyState. For interactive tools the pump
// also records the keys of keys.h, and the window can become an ordinary one with a title.
//
// A temporary display-mode change outlives a crashed or killed process on some systems, so it is
// undone on every way out: close(), the end of the process, a failure report, an unhandled
// exception and the console being closed or interrupted.
#include "platform/platform.h"
#include "platform/keys.h"
#include "platform/played_frames.h"
#include "platform/win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <GL/gl.h>
#include <GL/wglext.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

struct WindowsHost {
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC context = nullptr;
    HMODULE openGlLibrary = nullptr;  // opengl32.dll, for the GL 1.1 functions wglGetProcAddress does not give
    bool cursorHidden = false;
    bool closeRequested = false;      // the window was destroyed or the queue got WM_QUIT
    bool escapePressed = false;       // a WM_KEYDOWN of Escape seen since the previous pump
    bool srgbPixelFormat = false;     // the pixel format was chosen as sRGB-capable
    bool windowed = false;            // makeWindowed: an ordinary window among others
    bool recordingKeys = false;       // startKeyRecording was called
    std::vector<KeyPress> presses;    // recorded since the previous takeKeyPresses, oldest first
    std::vector<MouseEvent> mouse;    // recorded since the previous takeMouseEvents, oldest first
};

WindowsHost host;

// Set while the display runs in the demo's mode; read by the console and crash handlers, which
// run on other threads.
std::atomic<bool> displayModeChanged{false};

void restoreDisplayMode() {
    if (displayModeChanged.exchange(false)) ChangeDisplaySettingsA(nullptr, 0);
}

BOOL WINAPI restoreOnConsoleEvent(DWORD) {
    restoreDisplayMode();
    return FALSE;  // let the default handler end the process
}

LONG WINAPI restoreOnCrash(EXCEPTION_POINTERS*) {
    restoreDisplayMode();
    return EXCEPTION_CONTINUE_SEARCH;
}

void installRestoreHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(&restoreDisplayMode);
    SetConsoleCtrlHandler(&restoreOnConsoleEvent, TRUE);
    SetUnhandledExceptionFilter(&restoreOnCrash);
}

void changeDisplayModeTo(int32_t width, int32_t height) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    installRestoreHandlers();
    // A display that cannot take the mode keeps its own; the window still covers it and the
    // picture keeps its fixed viewport in the lower left corner.
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) displayModeChanged = true;
}

std::string windowsFailure(const char* step, const char* advice) {
    char code[32];
    std::snprintf(code, sizeof code, "%lu", static_cast<unsigned long>(GetLastError()));
    return std::string("Windows: ") + step + " failed (error " + code + "); " + advice;
}

HWND createEditWindow(DWORD style, int width, int height) {
    return CreateWindowExA(0, "edit", "", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

PIXELFORMATDESCRIPTOR plainPixelFormatRequest() {
    PIXELFORMATDESCRIPTOR request;
    std::memset(&request, 0, sizeof request);
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    return request;
}

bool hasExtension(const char* list, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// WGL_ARB_pixel_format is reached only through a current context, and a window takes one pixel
// format for its whole life: a throw-away window and context ask the driver for an sRGB-capable
// double-buffered RGBA format for `target`. Answers 0 when the driver offers none.
int chooseSrgbPixelFormat(HDC target) {
    HWND probe = createEditWindow(WS_POPUP, 1, 1);
    if (!probe) return 0;
    HDC probeContext = GetDC(probe);
    PIXELFORMATDESCRIPTOR request = plainPixelFormatRequest();
    const int plain = ChoosePixelFormat(probeContext, &request);
    HGLRC probeGl = plain != 0 && SetPixelFormat(probeContext, plain, &request) ? wglCreateContext(probeContext) : nullptr;
    int format = 0;
    if (probeGl && wglMakeCurrent(probeContext, probeGl)) {
        auto extensionsOf = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
        auto choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
            reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
        const char* extensions = extensionsOf ? extensionsOf(probeContext) : nullptr;
        const bool srgb = hasExtension(extensions, "WGL_ARB_framebuffer_sRGB") ||
                          hasExtension(extensions, "WGL_EXT_framebuffer_sRGB");
        if (choose && srgb && hasExtension(extensions, "WGL_ARB_pixel_format")) {
            const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, TRUE,
                                      WGL_SUPPORT_OPENGL_ARB, TRUE,
                                      WGL_DOUBLE_BUFFER_ARB, TRUE,
                                      WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                                      WGL_COLOR_BITS_ARB, 24,
                                      WGL_FRAMEBUFFER_SRGB_CAPABLE_ARB, TRUE,
                                      0};
            UINT count = 0;
            if (!choose(target, attributes, nullptr, 1, &format, &count) || count == 0) format = 0;
        }
        wglMakeCurrent(nullptr, nullptr);
    }
    if (probeGl) wglDeleteContext(probeGl);
    ReleaseDC(probe, probeContext);
    DestroyWindow(probe);
    return format;
}

bool setPixelFormat(HDC target, std::string& error) {
    PIXELFORMATDESCRIPTOR descriptor = plainPixelFormatRequest();
    const int srgb = chooseSrgbPixelFormat(target);
    if (srgb != 0 && DescribePixelFormat(target, srgb, sizeof descriptor, &descriptor) != 0 &&
        SetPixelFormat(target, srgb, &descriptor)) {
        host.srgbPixelFormat = true;
        return true;
    }
    // The plain request: the driver's own choice, which many drivers make sRGB-capable anyway.
    descriptor = plainPixelFormatRequest();
    const int plain = ChoosePixelFormat(target, &descriptor);
    if (plain == 0 || !SetPixelFormat(target, plain, &descriptor)) {
        error = windowsFailure("choosing an OpenGL pixel format for the window",
                               "install the graphics card's own driver, which brings OpenGL");
        return false;
    }
    host.srgbPixelFormat = false;
    return true;
}

// Auto-repeated presses are recorded too: holding Right seeks on.
void recordKeyDown(WPARAM virtualKey) {
    static constexpr struct {
        WPARAM virtualKey;
        Key key;
    } keyTable[] = {
        {VK_SPACE, Key::Space}, {VK_LEFT, Key::Left}, {VK_RIGHT, Key::Right}, {VK_PRIOR, Key::PageUp},
        {VK_NEXT, Key::PageDown}, {VK_HOME, Key::Home}, {'L', Key::L}, {'H', Key::H},
        {VK_UP, Key::Up}, {VK_DOWN, Key::Down}, {VK_RETURN, Key::Enter}, {VK_DELETE, Key::Delete},
        {VK_BACK, Key::Backspace},
    };
    // GetKeyState answers as of the message just taken from the queue, not as of now.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    for (const auto& row : keyTable) {
        if (row.virtualKey == virtualKey) host.presses.push_back({row.key, shift, control});
    }
    char character = 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z' && virtualKey != 'L' && virtualKey != 'H') {
        character = static_cast<char>('a' + (virtualKey - 'A'));
    } else if (virtualKey >= '0' && virtualKey <= '9') {
        character = static_cast<char>(virtualKey);
    } else if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) {
        character = static_cast<char>('0' + (virtualKey - VK_NUMPAD0));
    } else if (virtualKey == VK_OEM_PERIOD || virtualKey == VK_DECIMAL) {
        character = '.';
    } else if (virtualKey == VK_OEM_MINUS || virtualKey == VK_SUBTRACT) {
        character = '-';
    }
    if (character != 0) host.presses.push_back({Key::Character, shift, control, character});
}

void recordMouse(const MSG& message) {
    const int32_t x = static_cast<int16_t>(LOWORD(message.lParam));
    const int32_t y = static_cast<int16_t>(HIWORD(message.lParam));
    if (message.message == WM_LBUTTONDOWN) {
        SetCapture(message.hwnd);
        host.mouse.push_back({MouseEvent::Press, x, y});
    } else if (message.message == WM_MOUSEMOVE && (message.wParam & MK_LBUTTON) != 0) {
        host.mouse.push_back({MouseEvent::Drag, x, y});
    } else if (message.message == WM_LBUTTONUP) {
        ReleaseCapture();
        host.mouse.push_back({MouseEvent::Release, x, y});
    }
}

}  // namespace

bool open(int32_t width, int32_t height, bool changeDisplayMode, std::string& error) {
    // Without this a scaled desktop would stretch a smaller picture over the screen.
    SetProcessDPIAware();
    if (changeDisplayMode) changeDisplayModeTo(width, height);

    // The screen's size as the mode switch left it, from the window's first moment: a maximized
    // window of no size is left at that size where no window manager steps in (wine on a bare X
    // display), and the picture would be drawn into nothing.
    host.window = createEditWindow(WS_POPUP | WS_VISIBLE, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (!host.window) {
        error = windowsFailure("creating the full-screen window", "the demo must run on the Windows desktop");
        return false;
    }
    host.deviceContext = GetDC(host.window);
    if (!host.deviceContext) {
        error = windowsFailure("getting the window's device context", "the demo must run on the Windows desktop");
        return false;
    }
    if (!setPixelFormat(host.deviceContext, error)) return false;
    host.context = wglCreateContext(host.deviceContext);
    if (!host.context || !wglMakeCurrent(host.deviceContext, host.context)) {
        error = windowsFailure("making an OpenGL context",
                               "install the graphics card's own driver (Windows' built-in one offers only OpenGL 1.1)");
        return false;
    }
    host.openGlLibrary = GetModuleHandleA("opengl32.dll");
    ShowCursor(FALSE);
    host.cursorHidden = true;
    host.closeRequested = host.escapePressed = false;
    return true;
}

bool pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) host.closeRequested = true;
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) host.escapePressed = true;
        if (message.message == WM_KEYDOWN && host.recordingKeys) recordKeyDown(message.wParam);
        if (host.recordingKeys) recordMouse(message);
        DispatchMessageA(&message);
    }
    // The edit control's own handling of Alt+F4 and of a closed session destroys the window.
    if (!IsWindow(host.window)) host.closeRequested = true;
    // The key's state is global: a window among others only listens while it has the focus.
    const bool listening = !host.windowed || GetForegroundWindow() == host.window;
    const bool escape = (listening && GetAsyncKeyState(VK_ESCAPE) != 0) || host.escapePressed;
    host.escapePressed = false;
    return !escape && !host.closeRequested;
}

void present() { SwapBuffers(host.deviceContext); }

void sleep(int32_t milliseconds) {
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

int64_t nowMilliseconds() { return monotonicNanoseconds() / 1000000; }

void* getProcAddress(const char* name) {
    void* address = reinterpret_cast<void*>(wglGetProcAddress(name));
    // Some drivers answer small numbers instead of null for what they lack; GL 1.1 functions come
    // only from opengl32.dll itself.
    const auto value = reinterpret_cast<intptr_t>(address);
    if (value >= -1 && value <= 3) {
        address = host.openGlLibrary ? reinterpret_cast<void*>(GetProcAddress(host.openGlLibrary, name)) : nullptr;
    }
    return address;
}

// The window's own framebuffer: the picture is always drawn at the window's size.
uint32_t screenFramebuffer() { return 0; }

const char* backendName() { return "Windows"; }

void close() {
    if (host.context) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(host.context);
    }
    if (host.deviceContext) ReleaseDC(host.window, host.deviceContext);
    if (host.window && IsWindow(host.window)) DestroyWindow(host.window);
    if (host.cursorHidden) ShowCursor(TRUE);
    restoreDisplayMode();
    host = WindowsHost{};
}

void attachStandardStreams() {
    const auto handed = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h != nullptr && h != INVALID_HANDLE_VALUE;
    };
    const bool err = handed(STD_ERROR_HANDLE), out = handed(STD_OUTPUT_HANDLE);
    // Streams redirected to a file or a pipe are the program's already; started from the desktop
    // there is no console to attach to, and the message boxes are what the user sees.
    if (err && out) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!err && std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (!out) std::freopen("CONOUT$", "w", stdout);
}

void reportFailure(const std::string& sentence) {
    std::fprintf(stderr, "%s\n", sentence.c_str());
    std::fflush(stderr);
    // Started from the desktop, a GUI program has no console: the box is what the user sees. It
    // needs the desktop back first.
    restoreDisplayMode();
    if (host.window && IsWindow(host.window)) ShowWindow(host.window, SW_HIDE);
    if (host.cursorHidden) ShowCursor(TRUE);
    host.cursorHidden = false;
    MessageBoxA(nullptr, sentence.c_str(), "demo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

void startKeyRecording() {
    host.presses.clear();
    host.recordingKeys = true;
}

std::vector<KeyPress> takeKeyPresses() {
    std::vector<KeyPress> presses;
    presses.swap(host.presses);
    return presses;
}

std::vector<MouseEvent> takeMouseEvents() {
    std::vector<MouseEvent> events;
    events.swap(host.mouse);
    return events;
}

bool makeWindowed(int32_t width, int32_t height) {
    if (!host.window || !IsWindow(host.window)) return false;
    restoreDisplayMode();
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT frame = {0, 0, width, height};
    if (!AdjustWindowRect(&frame, style, FALSE)) return false;
    const int frameWidth = frame.right - frame.left;
    const int frameHeight = frame.bottom - frame.top;
    const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - frameWidth) / 2);
    const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - frameHeight) / 2);
    SetWindowLongPtrA(host.window, GWL_STYLE, static_cast<LONG_PTR>(style));
    if (!SetWindowPos(host.window, HWND_TOP, x, y, frameWidth, frameHeight, SWP_FRAMECHANGED | SWP_SHOWWINDOW)) return false;
    if (host.cursorHidden) ShowCursor(TRUE);
    host.cursorHidden = false;
    host.windowed = true;
    return true;
}

void setWindowTitle(const char* title) {
    // The edit control would take the text as its content; the default procedure sets the caption.
    if (host.window && IsWindow(host.window)) DefWindowProcA(host.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title));
}

namespace win32 {

bool srgbPixelFormatChosen() { return host.srgbPixelFormat; }
bool displayModeChanged() { return platform::displayModeChanged; }

}  // namespace win32
}  // namespace platform
