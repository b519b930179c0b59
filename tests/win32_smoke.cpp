// The Windows backend end to end, as the demo uses it: the full-screen window and its context,
// the entry points, a compiled pass, the loading bar drawn and read back, the sRGB encoding of
// the default framebuffer, the waveOut clock (or the silent fallback) and its transport, the keys
// an interactive tool records, and Escape, injected as key presses. Prints what it saw; exits 0
// when every check held.
#include "audio/clock.h"
#include "audio/music.h"
#include "audio/playback.h"
#include "gl/gl.h"
#include "host/graphics.h"
#include "host/loading_bar.h"
#include "platform/audio.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/win32.h"
#include "render/shader_pass.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Opens the real window, then runs each check in turn against the live context, audio device and
// keyboard input, and turns the two counters below into the summary and exit code. A failed check
// is counted and the run goes on; only a window that does not open ends it early. The drawing
// checks need the context that main opens first. Each audio check opens and closes its own
// playback. Escape comes last, because it makes the message pump report that the program should
// stop.
int failures = 0;
int passes = 0;

void check(bool condition, const char* what) {
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    condition ? ++passes : ++failures;
}

struct Pixel {
    int r, g, b;
};

// Reads one pixel of the back buffer, with y counted from the bottom. Callers must read before
// platform::present(), since a swap leaves the back buffer undefined. It binds no framebuffer, so
// the default one must already be bound for reading.
Pixel readBackPixel(int x, int y) {
    unsigned char rgba[4] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// All three channels must lie within the tolerance: 128 with a tolerance of 2 accepts 126 to 130.
bool isGrey(Pixel p, int value, int tolerance) {
    return std::abs(p.r - value) <= tolerance && std::abs(p.g - value) <= tolerance && std::abs(p.b - value) <= tolerance;
}

void checkLoadingBar() {
    ShaderPass bar = loadingBarPass();
    std::string diagnostic;
    const bool compiled = bar.compile(diagnostic);
    check(compiled, "the loading bar compiles");
    if (!compiled) {
        std::printf("%s\n", diagnostic.c_str());
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
    glViewport(0, 0, ShowWidth, ShowHeight);
    glDisable(GL_FRAMEBUFFER_SRGB);
    bar.use();
    // glUniform1f writes to the program in use, so bar.use() has to come first.
    glUniform1f(UniformLocation::Progress, 0.5f);
    bar.draw(ShowWidth, ShowHeight, -1);
    // At 0.5 the bar ends at half the width, so a quarter lies well inside the filled part and
    // three quarters well inside the empty one. The third point, at three quarters of the height,
    // is above the bar.
    const Pixel filled = readBackPixel(ShowWidth / 4, ShowHeight / 2);
    const Pixel empty = readBackPixel(ShowWidth * 3 / 4, ShowHeight / 2);
    const Pixel above = readBackPixel(ShowWidth / 4, ShowHeight * 3 / 4);
    std::printf("loading bar at 0.5: filled part (%d,%d,%d), empty part (%d,%d,%d), above it (%d,%d,%d)\n", filled.r,
                filled.g, filled.b, empty.r, empty.g, empty.b, above.r, above.g, above.b);
    check(isGrey(filled, 255, 0) && isGrey(empty, 0, 0) && isGrey(above, 0, 0),
          "the loading bar reads back white up to its progress and black elsewhere");
    platform::present();
    bar.release();
}

// The output pass relies on the default framebuffer encoding linear colour to sRGB.
void checkSrgbEncoding() {
    // Linear 0.214 encodes to about 0.5 in sRGB and reads back as 127 or 128; without encoding it
    // would be about 55, far outside the tolerance. The shader text starts right after the opening
    // parenthesis because GLSL wants the version line before any other code.
    ShaderPass grey(R"(#version 430
out vec4 out_color;
void main() { out_color = vec4(vec3(0.2140), 1.0); }
)",
                    0, nullptr, "linear_grey.frag");
    std::string diagnostic;
    if (!grey.compile(diagnostic)) {
        check(false, "a linear grey pass compiles");
        std::printf("%s\n", diagnostic.c_str());
        return;
    }
    // Encoding is on for this draw only, so that later drawing is not encoded by accident.
    glEnable(GL_FRAMEBUFFER_SRGB);
    grey.draw(ShowWidth, ShowHeight, -1);
    glDisable(GL_FRAMEBUFFER_SRGB);
    const Pixel p = readBackPixel(ShowWidth / 2, ShowHeight / 2);
    const bool encoded = isGrey(p, 128, 2);
    const bool chosen = platform::win32::srgbPixelFormatChosen();
    std::printf("sRGB-capable pixel format chosen: %s; linear 0.214 reads back as %d (%s)\n", chosen ? "yes" : "no", p.r,
                encoded ? "encoded to sRGB" : "not encoded");
    // Only a driver that granted the request can be held to it.
    if (chosen) check(encoded, "the sRGB-capable default framebuffer encodes linear colour");
    platform::present();
    grey.release();
}

// One second of silence through the device (or the silent fallback) until its end.
void checkAudioClock() {
    const int32_t rate = 44100;
    std::vector<int16_t> silence(static_cast<size_t>(rate) * 2);
    audio::Music music;
    music.sampleRate = rate;
    music.channelCount = 2;
    music.frameCount = rate;
    music.pcm = silence.data();
    const int32_t end = audio::milliBeatsFromFrames(static_cast<uint32_t>(music.frameCount), rate);

    audio::Playback playback;
    std::string warning;
    // A false result is not a failure: the silent fallback must pass the same clock checks as a
    // device.
    if (audio::openPlayback(playback, music, warning)) {
        std::printf("audio: %s opened\n", platform::audio::backendName());
    } else {
        std::printf("audio: fallback taken: %s\n", warning.c_str());
    }
    Sleep(100);
    check(audio::readClock(playback) == 0, "the clock reads 0 before playback starts");
    audio::startPlayback(playback);
    const DWORD start = GetTickCount();
    int32_t previous = 0;
    int32_t firstMove = -1;
    bool monotonic = true;
    int32_t clock = 0;
    // The five-second limit keeps a clock that stands still from hanging the run. Subtracting
    // unsigned tick counts stays right even when the counter wraps.
    while (GetTickCount() - start < 5000 && clock < end) {
        Sleep(5);
        clock = audio::readClock(playback);
        if (clock > 0 && firstMove < 0) firstMove = static_cast<int32_t>(GetTickCount() - start);
        monotonic = monotonic && clock >= previous;
        previous = clock;
    }
    const DWORD elapsed = GetTickCount() - start;
    // Waits past the end, so a clock that ran on beyond the music would show in the second
    // reading.
    Sleep(100);
    const int32_t after = audio::readClock(playback);
    std::printf("audio: first movement after %d ms; clock at %d of %d MilliBeats after %lu ms, %d 100 ms later\n",
                firstMove, clock, end, static_cast<unsigned long>(elapsed), after);
    check(monotonic, "the clock never runs back");
    check(clock == end && after == end, "the clock runs to the end of the music and stays there");
    // 1 s of music: neither much faster nor much slower than real time.
    check(elapsed >= 800 && elapsed <= 1600, "the clock keeps pace with real time");
    audio::closePlayback(playback);
}

// What the studio asks of the device: a pause holds the position, a seek lands on its frame,
// paused or playing, and playing goes on from there.
void checkAudioTransport() {
    const int32_t rate = 44100;
    std::vector<int16_t> silence(static_cast<size_t>(rate) * 2 * 4);
    audio::Music music;
    music.sampleRate = rate;
    music.channelCount = 2;
    music.frameCount = rate * 4;
    music.pcm = silence.data();
    audio::Playback playback;
    std::string warning;
    audio::openPlayback(playback, music, warning);
    audio::startPlayback(playback);
    Sleep(300);

    audio::pausePlayback(playback);
    const uint32_t held = audio::playedFrames(playback);
    Sleep(200);
    const uint32_t stillHeld = audio::playedFrames(playback);
    audio::seekPlayback(playback, 88200);
    const uint32_t sought = audio::playedFrames(playback);
    audio::resumePlayback(playback);
    const uint32_t resumed = audio::playedFrames(playback);
    Sleep(600);
    const uint32_t later = audio::playedFrames(playback);
    audio::seekPlayback(playback, 22050);
    const uint32_t back = audio::playedFrames(playback);
    std::printf("audio transport: paused at %u, %u 200 ms later; sought %u while paused, %u on resuming, %u 600 ms "
                "later; %u right after seeking back to 22050\n",
                held, stillHeld, sought, resumed, later, back);
    check(held > 0 && stillHeld == held, "a pause holds the position");
    // rate / 100 is 441 frames, so resuming may add less than 10 ms to the sought position.
    check(sought == 88200 && resumed >= 88200 && resumed < 88200 + rate / 100,
          "a seek while paused lands on its frame and playing resumes there");
    // The device may take a moment to count again; the position must still be well under way.
    check(later > 88200 + rate / 5 && later < 88200 + rate * 7 / 10, "playing goes on from the sought frame");
    check(back >= 22050 && back < 22050 + rate / 100, "a seek while playing lands on its frame");
    audio::closePlayback(playback);
}

// Sends the whole press in one SendInput call, so no other input can fall between its events.
// Shift goes down first and up last, which leaves it released for the next press. The events enter
// the system's input stream and reach the window that has the focus.
void pressKey(WORD virtualKey, bool shift = false) {
    std::vector<INPUT> keys;
    auto add = [&keys](WORD key, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = flags;
        keys.push_back(input);
    };
    if (shift) add(VK_SHIFT, 0);
    add(virtualKey, 0);
    add(virtualKey, KEYEVENTF_KEYUP);
    if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof keys[0]);
}

void pressEscape() { pressKey(VK_ESCAPE); }

// The keys an interactive tool records, in order and with the Shift state of each press.
void checkKeyRecording() {
    platform::startKeyRecording();
    pressKey(VK_SPACE);
    pressKey(VK_RIGHT, true);
    pressKey(VK_NEXT);
    pressKey('L');
    pressKey('X');    // typed: a character
    pressKey(VK_F5);  // not one of them
    std::vector<platform::KeyPress> presses;
    const DWORD start = GetTickCount();
    while (presses.size() < 5 && GetTickCount() - start < 5000) {
        platform::pumpMessages();
        for (const platform::KeyPress& press : platform::takeKeyPresses()) presses.push_back(press);
        if (presses.size() < 5) platform::sleep(5);
    }
    using platform::Key;
    const bool expected = presses.size() == 5 && presses[0].key == Key::Space && !presses[0].shift &&
                          presses[1].key == Key::Right && presses[1].shift && presses[2].key == Key::PageDown &&
                          !presses[2].shift && presses[3].key == Key::L && !presses[3].shift &&
                          presses[4].key == Key::Character && presses[4].character == 'x';
    std::printf("keys: %zu recorded\n", presses.size());
    check(expected, "Space, Shift+Right, Page Down, L and a typed x are recorded in order with their Shift state");
}

void checkEscape() {
    bool calm = true;
    // The pump stands left of the && so that it runs in all five rounds, even after one has
    // answered false.
    for (int i = 0; i < 5; ++i) calm = platform::pumpMessages() && calm;
    check(calm, "pumps answer go on while no key is pressed");

    const DWORD start = GetTickCount();
    pressEscape();
    bool seen = false;
    while (!seen && GetTickCount() - start < 5000) {
        // pumpMessages answers false once Escape has been seen, so the loop waits for the first
        // false.
        seen = !platform::pumpMessages();
        if (!seen) platform::sleep(5);
    }
    std::printf("escape: seen by the pump %lu ms after the key press\n", static_cast<unsigned long>(GetTickCount() - start));
    check(seen, "a pressed and released Escape stops the next pumps");
}

}  // namespace

int main() {
    std::string error;
    if (!openGraphics(ShowWidth, ShowHeight, true, error)) {
        std::printf("FAILED: opening the window: %s\n", error.c_str());
        return 1;
    }
    std::printf("backend: %s\nGL_VERSION: %s\nGL_RENDERER: %s\n", platform::backendName(),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Reaching this line is the check itself, as openGraphics has already succeeded.
    check(true, "the window, the context and every entry point");
    std::printf("display mode: %s\n", platform::win32::displayModeChanged()
                                          ? "changed to 1280 x 720"
                                          : "kept (the display has no 1280 x 720 mode); the picture keeps its viewport");

    checkLoadingBar();
    checkSrgbEncoding();
    checkAudioClock();
    checkAudioTransport();
    checkKeyRecording();
    checkEscape();

    platform::close();
    // Asked only after close(), which is what must restore the mode.
    check(!platform::win32::displayModeChanged(), "closing gives the display its own mode back");
    // The number passed can differ between machines, because the sRGB check counts only where such
    // a pixel format was chosen.
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}
