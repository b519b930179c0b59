// Edits of a timeline source as its text: each one rewrites, adds or removes only the lines of
// the keys and clips it touches, keeping every other byte (comments, spacing, line ends), and the
// result is parsed and checked as the build checks it before it is taken. A key is addressed by
// its parameter and its absolute time, as the studio's track view shows it; a key of a clip's
// repeat is the key written under the clip, so its edit changes every copy.
#pragma once

#include "timeline/source.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace timeline_source {

// A source text with its parsed model; `source` always describes `text`.
struct EditableSource {
    std::string fileName;  // for messages
    std::string text;
    TimelineSource source;
};

// Parses `text` into `out`; false with the reason (file:line: message) in `why`.
bool readEditable(std::string_view text, const std::string& fileName, EditableSource& out, std::string& why);

// Where an absolute time falls among a parameter's clips: the clip that holds it (the first
// listed, as the evaluator picks, unless a later one has a key exactly there) and the key there.
struct KeyAt {
    int32_t clip = -1;  // index into Parameter::clips, −1: outside every clip
    int32_t key = -1;   // index into that clip's keys, −1: no key at exactly this time
};
KeyAt keyAt(const Parameter& parameter, int32_t time);

// Sets the value of the key at `time`, or adds one: inside a clip it joins that clip; after a
// clip it extends the clip before it to reach it; elsewhere it starts a Step clip of its own that
// lasts to the next clip. Ease flags of an existing key are kept.
bool setKey(const EditableSource& in, int32_t parameter, int32_t time, const std::vector<float>& value,
            EditableSource& out, std::string& why);
// Sets the ease flags of the key at `time`.
bool setKeyEase(const EditableSource& in, int32_t parameter, int32_t time, bool easeIn, bool easeOut,
                EditableSource& out, std::string& why);
// Sets the mode of the clip holding `time`.
bool setClipMode(const EditableSource& in, int32_t parameter, int32_t time, timeline::ClipMode mode,
                 EditableSource& out, std::string& why);
// Removes the key at `time`; the clip goes with its only key (and its repeat line with it).
bool removeKey(const EditableSource& in, int32_t parameter, int32_t time, EditableSource& out, std::string& why);
// Moves the key at `from` to `to` within its clip, between its neighbours.
bool moveKey(const EditableSource& in, int32_t parameter, int32_t from, int32_t to, EditableSource& out,
             std::string& why);

// Sets a parameter's default value: for one baked into the shaders (location none), its value.
bool setDefault(const EditableSource& in, int32_t parameter, const std::vector<float>& value, EditableSource& out,
                std::string& why);

// Writes `text` to `path` atomically (files/new_file.h) once it parses and passes every check;
// a text the checks refuse is not written. False with what failed in `error`.
bool saveTimeline(const std::filesystem::path& path, std::string_view text, SourceError& error);

// A value component as the source writes it: the shortest text that reads back as the same float.
std::string numberText(float value);

}  // namespace timeline_source
