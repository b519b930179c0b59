// The studio: the show's engine played under a transport (pause, seek, loop) while the workshop
// swaps in edited shaders and timeline between two frames. The frame time is always read from the
// music's position plus the lead (the demo's unless --lead gives another), and the scene
// recomputed from it, so a seek shows what playing to that time shows.
#pragma once

#include "audio/music.h"
#include "audio/playback.h"
#include "platform/keys.h"
#include "render/show.h"
#include "studio/file_watch.h"
#include "studio/frame_rate.h"
#include "studio/heads_up.h"
#include "studio/options.h"
#include "studio/track_panel.h"
#include "studio/track_view.h"
#include "studio/transport.h"
#include "studio/workshop.h"

#include <cstdint>
#include <string>
#include <vector>

namespace studio {

struct Studio {
    Options options;
    IblSettings ibl;           // the image-based lighting's sizes and sample counts
    std::string lightingCache; // folder of the lighting-map cache; empty: none
    audio::Music music;        // decoded by load() unless already given
    audio::Playback playback;
    Workshop workshop;
    FileWatch watch;
    Show show;
    HeadsUp headsUp;
    Loop loop;
    bool quitRequested = false;           // Escape or a closed window during long loading work
    bool statusShown = true;              // the heads-up status line (H); errors are always shown
    int32_t lastReloadMilliseconds = -1;  // from noticing a change to the new picture presented
    int64_t previousPresent = 0;          // monotonic milliseconds of the previous frame's present
    FrameRate frameRate;                  // of the frames drawn, over about the last second
    TrackView tracks;                     // the track editor (T), its text the picture's once edited
    TrackPanel trackPanel;
    bool tracksShown = false;
    bool curveShown = false;              // the curve view of the cursor's column (C)
    int32_t trackGroup = -1;              // of parameterGroups; −1: the --tracks list
    struct CurveDrag {
        bool on = false;
        int32_t column = 0;
        int32_t from = 0;                 // the dragged key's time
        int32_t pressX = 0, pressY = 0;   // cells
        int32_t x = 0, y = 0;
    } drag;

    // After platform::open: decodes the music, opens the sound unless muted, builds the pipeline
    // at the options' size, reads the tree, starts playing at the start time. False with one
    // sentence in `error`.
    bool load(std::string& error);
    // One frame: keys, changed files, loop, draw, present. False once Escape is pressed.
    bool frame();
    void unload();

    int32_t frameTime() const;  // MilliBeats
    void seekTo(int32_t t);     // to the frame time t, within the show
    void togglePause();
    bool paused() const { return playback.paused; }
    void handle(platform::KeyPress press);
    // Reloads now, redraws the lighting maps after a new sky, reports on stderr, and answers what
    // happened.
    ReloadResult reloadSources();
    // What the heads-up text shows at frame time t: the status line (beat, MilliBeats, scene,
    // lead, frame time, frame rate, transport and reload state) while shown, then the errors of
    // the last reload.
    std::vector<TextLine> headsUpLines(int32_t t, int32_t frameMilliseconds) const;
    // Draws frame time t onto the screen without presenting.
    void draw(int32_t t);

    // The track view (studio_tracks.cpp): its keys (false for those it leaves to the transport),
    // the curve view's mouse, an edit taken in, a save, an outside change of the timeline file
    // and the panel drawn from cell row `top` down.
    bool handleTrackKey(platform::KeyPress press);
    void handleMouse(const platform::MouseEvent& event);
    void openTracks();
    void showGroup(int32_t group);
    void trackEdited();
    void saveTracks();
    void timelineFileChanged();
    void keepUnsavedTracks();  // at the end: unsaved edits go to <timeline>.unsaved
    void drawTracks(int32_t top);
};

}  // namespace studio
