// schedule_check <scene_schedule.h> <song.txt> <stamp>: the scene schedule's rows must follow the
// song's sections. Each row starts where a section starts and where the row before ends, and the
// last row ends within the song. A row that does not stops the build with the schedule's file
// and line and the section it missed; otherwise the stamp is written.
#include "music_cues.h"  // written from the song
#include "timeline/scene_schedule.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using content::music_cues::sections;

std::string beats(int32_t milliBeats) {
    char text[32];
    std::snprintf(text, sizeof text, "%gb", static_cast<double>(milliBeats) / 1000.0);
    return text;
}

// The section that starts at t, or null.
const content::music_cues::MusicCue* sectionStartingAt(int32_t t) {
    for (const auto& section : sections)
        if (section.start == t) return &section;
    return nullptr;
}

// The section that holds t (the last when t is past the song).
const content::music_cues::MusicCue& sectionHolding(int32_t t) {
    for (const auto& section : sections)
        if (section.start <= t && t < section.end) return section;
    return sections[sizeof sections / sizeof sections[0] - 1];
}

// The line of the schedule's file that holds row `row` (its rows are the lines that open with
// "{<start>, <end>, Scene::"), or 0 when it cannot be told.
int lineOfRow(const char* path, int32_t row) {
    std::ifstream file(path);
    int line = 0;
    int32_t seen = -1;
    bool inTable = false;
    for (std::string text; std::getline(file, text);) {
        ++line;
        if (text.find("SceneSchedule[] = {") != std::string::npos) inTable = true;
        if (!inTable) continue;
        if (text.find("Scene::") != std::string::npos && ++seen == row) return line;
        if (text.find("};") != std::string::npos) break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: schedule_check <scene_schedule.h> <song.txt> <stamp>\n", stderr);
        return 2;
    }
    const char* schedule = argv[1];
    const char* song = argv[2];
    const int32_t songEnd = sections[sizeof sections / sizeof sections[0] - 1].end;
    int wrong = 0;
    for (int32_t row = 0; row < SceneCueCount; ++row) {
        const SceneCue& cue = SceneSchedule[row];
        const char* scene = SceneNames[indexOf(cue.scene)];
        const int line = lineOfRow(schedule, row);
        std::string problem;
        if (row > 0 && cue.start != SceneSchedule[row - 1].end) {
            problem = "starts at " + beats(cue.start) + " but the row before ends at " + beats(SceneSchedule[row - 1].end);
        } else if (!sectionStartingAt(cue.start)) {
            const auto& section = sectionHolding(cue.start);
            problem = "starts at " + beats(cue.start) + ", where no section of " + song + " starts (" + section.name +
                      " runs from " + beats(section.start) + " to " + beats(section.end) + ")";
        } else if (row == SceneCueCount - 1 && cue.end > songEnd) {
            problem = "ends at " + beats(cue.end) + ", after the song's end at " + beats(songEnd) + " in " + song;
        }
        if (problem.empty()) continue;
        std::fprintf(stderr, "%s:%d: the %s row %s; move the row or the section so that they agree\n", schedule, line,
                     scene, problem.c_str());
        ++wrong;
    }
    if (wrong > 0) return 1;
    std::ofstream(argv[3]) << "the schedule follows the song's sections\n";
    return 0;
}
