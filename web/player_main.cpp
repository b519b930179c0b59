// The browser player: the demo's own driver on the browser backend, started by the page's Play
// button (web/player.html). The page's address can ask for a smaller picture and the quick
// lighting maps (?size=320x180&small-ibl), or for stills instead of the show
// (?stills=9.2b,90b): each still is drawn at its frame time and handed to the page, which the
// browser tests compare with the native capture.
#include "audio/clock.h"
#include "base/picture_size.h"
#include "base/show_time.h"
#include "gl/context.h"
#include "host/driver.h"
#include "platform/platform.h"
#include "platform/web.h"
#include "render/frame_pipeline.h"
#include "render/show.h"
#include "render/show_size.h"
#include "timeline/scene_schedule.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The address's parts as the page decoded them (each part on its own, so that an encoded '&'
// stays in its value), one "key=value" a line.
EM_JS(char*, web_query, (), {
    const items = Module.demoQuery || [];
    return stringToNewUTF8(items.map(([key, value]) => key + "=" + value).join("\n"));
});

// The lead every frame time gets over the music's position (ClockLead), in ms, for the audio
// side, which reads the position for when a frame will be seen.
EM_JS(void, web_fixed_lead, (double milliseconds), { Module.demoFixedLead = milliseconds; });

EM_JS(void, web_still_drawn, (int time, const unsigned char* rgba, int width, int height), {
    if (Module.demoStill) Module.demoStill(time, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, web_stills_done, (const char* error), {
    if (Module.demoStillsDone) Module.demoStillsDone(UTF8ToString(error));
});

struct Query {
    int32_t width = ShowWidth;
    int32_t height = ShowHeight;
    bool smallIbl = false;
    std::vector<std::string> stills;
    std::string error;  // a part the player refuses, in one sentence
};

// "size=320x180\nsmall-ibl=\nstills=9.2b,90b"
Query queryOf(const std::string& text) {
    Query q;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string item = text.substr(at, end - at);
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (key == "small-ibl") q.smallIbl = true;
        if (key == "size" && !base::parsePictureSize("The address's size", value, SmallestFrameSide, q.width, q.height, q.error)) {
            q.error += " (as in player.html?size=1280x720).";
        }
        if (key == "stills") {
            size_t s = 0;
            while (s <= value.size()) {
                const size_t e = std::min(value.find(',', s), value.size());
                if (e > s) q.stills.push_back(value.substr(s, e - s));
                s = e + 1;
            }
        }
        at = end + 1;
    }
    return q;
}

// Draws each still and hands its pixels to the page; answers an empty sentence or what failed.
std::string drawStills(const Query& q) {
    std::string error;
    if (!platform::open(q.width, q.height, false, error)) return error;
    if (!gl::prepareContext(&platform::getProcAddress, "the player", error)) return error;
    Show show;
    ShowSetup setup;
    setup.width = q.width;
    setup.height = q.height;
    setup.ibl = q.smallIbl ? quickIblSettings() : IblSettings{};
    setup.screenFramebuffer = platform::screenFramebuffer();
    std::string warning;
    if (!show.load(setup, "", warning, error)) return error;
    for (const std::string& still : q.stills) {
        base::ShowTime time;
        if (!base::parseShowTime(still, time)) return base::notATime("the still", still);
        const int32_t t = time.milliBeats(audio::BeatsPerMinute);
        show.drawFrame(sceneAt(t), t, t);
        std::vector<uint8_t> rgba;
        int32_t width = 0, height = 0;
        platform::web::readScreen(rgba, width, height);
        web_still_drawn(t, rgba.data(), width, height);
        platform::present();
    }
    show.release();
    platform::close();
    return "";
}

}  // namespace

int main() {
    char* text = web_query();
    const Query q = queryOf(text);
    std::free(text);
    if (!q.error.empty()) {
        platform::reportFailure(q.error);
        if (!q.stills.empty()) web_stills_done(q.error.c_str());
        platform::close();
        return 1;
    }
    if (!q.stills.empty()) {
        const std::string error = drawStills(q);
        if (!error.empty()) platform::reportFailure(error);
        web_stills_done(error.c_str());
        return error.empty() ? 0 : 1;
    }
    web_fixed_lead(ClockLead * 60.0 / audio::BeatsPerMinute);
    DemoSettings settings;
    settings.width = q.width;
    settings.height = q.height;
    settings.changeDisplayMode = false;
    if (q.smallIbl) settings.ibl = quickIblSettings();
    return runDemo(settings);
}
