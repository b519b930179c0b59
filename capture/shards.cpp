#include "capture/shards.h"

#include "base/interrupts.h"
#include "base/line_reader.h"
#include "capture/child_process.h"
#include "capture/fingerprint.h"
#include "files/new_file.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// "shard-K-of-N.mkv" → K and N; false for any other name (the writers' temporary files too).
bool parseShardName(const std::string& name, int32_t& shard, int32_t& shards) {
    int k = 0, n = 0, used = 0;
    // %n stores how many characters were matched and does not count in sscanf's result, hence 2.
    // For "shard-1-of-4.mkv.tmp" it gives 16 of 20 characters, so the name is refused; for another
    // extension it is never reached and `used` stays 0.
    if (std::sscanf(name.c_str(), "shard-%d-of-%d.mkv%n", &k, &n, &used) != 2 || size_t(used) != name.size()) return false;
    // Building the name again and comparing accepts only the one spelling shardFileName produces.
    // The outputs are written only after this check.
    if (k < 1 || k > n || shardFileName(k, n) != name) return false;  // no "+1" or "01"
    shard = k;
    shards = n;
    return true;
}

// What ffprobe says of a shard: its DEMO_SHARD tag, its video stream and its packets, one per frame.
struct ShardProbe {
    std::string tag;
    std::string codec, pixels, rate;
    int32_t width = 0, height = 0;
    // Stays -1 when ffprobe printed no count, which probeShard reports as a failure.
    int64_t frames = -1;
};

bool probeShard(const std::string& ffprobe, const fs::path& path, ShardProbe& probe) {
    const std::vector<std::string> arguments = {
        "ffprobe", "-v", "quiet", "-count_packets", "-select_streams", "v:0",
        "-show_entries", "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_packets:format_tags=DEMO_SHARD",
        "-of", "default=noprint_wrappers=1", "file:" + fs::absolute(path).string()};
    std::string text, error;
    if (runProgram(ffprobe, arguments, &text, error, interrupts::endAtFirstInterrupt) != 0) return false;
    for (base::LineReader lines(text); lines.next();) {
        const std::string line(lines.raw());
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "nb_read_packets") probe.frames = std::atoll(value.c_str());
        else if (key == "TAG:DEMO_SHARD") probe.tag = value;
        else if (key == "codec_name") probe.codec = value;
        else if (key == "pix_fmt") probe.pixels = value;
        else if (key == "r_frame_rate") probe.rate = value;
        else if (key == "width") probe.width = std::atoi(value.c_str());
        else if (key == "height") probe.height = std::atoi(value.c_str());
    }
    return probe.frames >= 0;
}

// Decodes every frame of a shard, checking each slice's checksum: answers the frames decoded, or
// -1 when the decoder found damage (or could not read it); its first message in `damage`.
int64_t decodedFrames(const std::string& ffmpeg, const fs::path& path, std::string& damage) {
    const std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-err_detect", "crccheck",
                                                "-i", "file:" + fs::absolute(path).string(), "-map", "0:v:0",
                                                "-f", "framemd5", "-"};
    std::string text, error;
    const int status = runProgram(ffmpeg, arguments, &text, error, interrupts::endAtFirstInterrupt, true);
    int64_t frames = 0;
    damage.clear();
    for (base::LineReader lines(text); lines.next();) {
        const std::string_view line = lines.raw();
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("0,", 0) == 0) {
            ++frames;
        } else if (damage.empty()) {
            damage = line;  // anything else is the decoder's complaint
        }
    }
    if (status != 0 && damage.empty()) damage = error.empty() ? "ffmpeg could not decode it" : error;
    return damage.empty() ? frames : -1;
}

// A path in an ffconcat list: quoted, each quote closed, escaped and reopened.
std::string concatQuoted(const std::string& path) {
    std::string quoted = "'";
    // "it's" becomes 'it'\''s'.
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool runFfmpeg(const std::string& ffmpeg, const std::vector<std::string>& arguments) {
    std::string error;
    return runProgram(ffmpeg, arguments, nullptr, error, interrupts::endAtFirstInterrupt) == 0;
}

// What a file of the join's folder is when it is not a regular file (none when it is); a link is
// followed.
std::string notRegular(const fs::path& path) {
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (failure) return "cannot be read (" + failure.message() + ")";
    switch (status.type()) {
    case fs::file_type::regular: return "";
    case fs::file_type::directory: return "is a folder, not a video";
    case fs::file_type::fifo: return "is a FIFO, not a video";
    case fs::file_type::block:
    case fs::file_type::character: return "is a device, not a video";
    default: return "is not a regular file";
    }
}

// Whether two paths name one file: the same path, or (when both exist) the same file by links.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code failure;
    if (fs::absolute(a, failure).lexically_normal() == fs::absolute(b, failure).lexically_normal()) return true;
    return fs::equivalent(a, b, failure) && !failure;
}

// The tag without its program fingerprint, and the fingerprint ("" when it has none).
std::pair<std::string, std::string> splitTag(const std::string& tag) {
    const std::string mark = "; program ";
    const size_t at = tag.rfind(mark);
    if (at == std::string::npos) return {tag, ""};
    return {tag.substr(0, at), tag.substr(at + mark.size())};
}

// The files of a join in the making, all of this run's own in the output's folder, removed
// whatever happens (the kept one is renamed first).
struct JoinFiles {
    files::NewFile music, list, master, video;
    ~JoinFiles() {
        for (files::NewFile* file : {&music, &list, &master, &video}) files::discardNewFile(*file);
    }
};

// One name stays as it is, two give "a and b", three give "a, b and c".
std::string joinedNames(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

std::string framesText(int64_t frames) { return std::to_string(frames) + (frames == 1 ? " frame" : " frames"); }

std::string shardOption(int32_t k, int32_t shards) { return "--shard " + std::to_string(k) + "/" + std::to_string(shards); }

// The one split whose shards are all in the folder: its N, or 0 with a sentence in `error`.
int32_t completeSplit(const CaptureOptions& options, std::string& error) {
    const fs::path folder = options.joinFolder;
    std::map<int32_t, std::set<int32_t>> found;  // N → the K found
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(folder, failure)) {
        int32_t k = 0, n = 0;
        if (parseShardName(entry.path().filename().string(), k, n)) found[n].insert(k);
    }
    if (found.empty()) {
        error = "no shard (shard-K-of-N.mkv) is in " + options.joinFolder + "; draw them with capture --shard K/N --output " +
                options.joinFolder;
        return 0;
    }
    if (found.size() > 1) {
        std::vector<std::string> splits;
        for (const auto& [n, ks] : found) splits.push_back("of " + std::to_string(n));
        error = options.joinFolder + " holds shards of different splits (" + joinedNames(splits) +
                "); remove those of the splits not wanted and join again";
        return 0;
    }
    const int32_t shards = found.begin()->first;
    std::vector<std::string> missing, commands;
    for (int32_t k = 1; k <= shards; ++k) {
        if (found.begin()->second.count(k) != 0) continue;
        missing.push_back((folder / shardFileName(k, shards)).string());
        commands.push_back(shardOption(k, shards));
    }
    if (!missing.empty()) {
        error = joinedNames(missing) + (missing.size() == 1 ? " is" : " are") + " missing; draw " +
                (missing.size() == 1 ? "it" : "them") + " with capture " + joinedNames(commands) + " and join again";
        return 0;
    }
    return shards;
}

// Before anything is read: only regular files, and the output none of them.
bool shardsAreFiles(const CaptureOptions& options, int32_t shards, std::string& error) {
    for (int32_t k = 1; k <= shards; ++k) {
        const fs::path path = fs::path(options.joinFolder) / shardFileName(k, shards);
        if (const std::string what = notRegular(path); !what.empty()) {
            error = path.string() + " " + what + "; put the shard drawn by capture " + shardOption(k, shards) + " there";
            return false;
        }
        if (sameFile(path, options.output)) {
            error = "the output " + options.output + " is " + path.string() +
                    ", one of the shards this join reads; name another file for the joined video";
            return false;
        }
    }
    return true;
}

// The tag without its frames ("; frames A to B of C"), and those frames.
std::pair<std::string, std::string> splitFrames(const std::string& tag) {
    const std::string mark = "; frames ";
    const size_t at = tag.rfind(mark);
    if (at == std::string::npos) return {tag, ""};
    return {tag.substr(0, at), tag.substr(at + mark.size())};
}

// What a shard's tag says against what shard K of this join holds: empty when they agree.
std::string tagMismatch(const fs::path& path, int32_t k, int32_t shards, const std::string& drawnWith,
                        const std::string& expected) {
    if (drawnWith == expected) return "";
    const auto [options1, frames1] = splitFrames(drawnWith);
    const auto [options2, frames2] = splitFrames(expected);
    if (!drawnWith.empty() && options1 == options2) {
        return path.string() + " holds frames " + frames1 + ", not those of shard " + std::to_string(k) + " of " +
               std::to_string(shards) + " (frames " + frames2 + "); it is another shard's file under this name: put the file of capture " +
               shardOption(k, shards) + " here";
    }
    return path.string() + " was drawn with other options (" + (drawnWith.empty() ? "no tag" : drawnWith) + ") than this join's (" +
           expected + "); draw it again with the same options";
}

// What the shard's video stream is against what the master copies unchanged: FFV1 in bgr0 at the
// output's size and frame rate. Empty when it is that; otherwise what differs.
std::string streamMismatch(const CaptureOptions& options, const ShardProbe& probe) {
    std::vector<std::string> differences;
    if (probe.codec != "ffv1") differences.push_back("its video is " + (probe.codec.empty() ? "of no codec" : probe.codec) + ", not ffv1");
    if (probe.pixels != "bgr0")
        differences.push_back("its pixels are " + (probe.pixels.empty() ? "of no format" : probe.pixels) + ", not bgr0");
    const int32_t width = outputWidth(options), height = outputHeight(options);
    if (probe.width != width || probe.height != height)
        differences.push_back("its frames are " + std::to_string(probe.width) + "x" + std::to_string(probe.height) + ", not " +
                              std::to_string(width) + "x" + std::to_string(height));
    if (probe.rate != std::to_string(options.fps) + "/1")
        differences.push_back("its frame rate is " + probe.rate + ", not " + std::to_string(options.fps) + "/1");
    return joinedNames(differences);
}

// Shard K read whole: its tag, build, stream and frames are this join's, and every frame decodes
// against its checksums. Appends it to the concat list. False with a sentence (or, when stopped,
// none) in `error`.
bool checkShard(const CaptureOptions& options, int32_t k, int32_t shards, uint64_t fingerprint, std::string& firstProgram,
                std::string& list, std::string& error) {
    const fs::path folder = options.joinFolder;
    const fs::path path = folder / shardFileName(k, shards);
    const std::string again = "; draw it again with capture " + shardOption(k, shards);
    ShardProbe probe;
    const auto [expected, program] = splitTag(shardTag(options, k, shards, fingerprint));
    const FrameSpan span = shardFrames(frameCount(options), k, shards);
    if (!probeShard(options.ffprobe, path, probe)) {
        if (!interrupts::stopAsked()) error = path.string() + " is not a video ffprobe can read" + again;
        return false;
    }
    const auto [drawnWith, drawnBy] = splitTag(probe.tag);
    if (const std::string mismatch = tagMismatch(path, k, shards, drawnWith, expected); !mismatch.empty()) {
        error = mismatch;
        return false;
    }
    if (k > 1 && drawnBy != firstProgram) {
        error = path.string() + " was drawn by another build of the show (program " + (drawnBy.empty() ? "unknown" : drawnBy) +
                ") than " + (folder / shardFileName(1, shards)).string() + " (program " +
                (firstProgram.empty() ? "unknown" : firstProgram) + "); draw every shard with the same build";
        return false;
    }
    firstProgram = drawnBy;
    if (drawnBy != program) {
        error = path.string() + " was drawn by another build of the show (program " + (drawnBy.empty() ? "unknown" : drawnBy) +
                ") than this capture's (program " + program + "); build the same checkout everywhere, with no edits, and draw it again";
        return false;
    }
    const int64_t wanted = span.end - span.first;
    if (probe.frames != wanted) {
        error = path.string() + " holds " + framesText(probe.frames) + " instead of " + std::to_string(wanted) + again;
        return false;
    }
    // The tag may survive a re-encoding the stream does not: the master copies the packets as
    // they are, so they must be what its stream says.
    if (const std::string mismatch = streamMismatch(options, probe); !mismatch.empty()) {
        error = path.string() + " is not as capture draws a shard: " + mismatch + again;
        return false;
    }
    // Every frame decoded, each slice against its checksum: a damaged shard is refused here,
    // not found later in the master.
    std::string damage;
    const int64_t decoded = decodedFrames(options.ffmpeg, path, damage);
    if (interrupts::stopAsked()) return false;
    if (decoded < 0) {
        error = path.string() + " is damaged (" + damage + ")" + again;
        return false;
    }
    if (decoded != wanted) {
        error = path.string() + " decodes to " + framesText(decoded) + " instead of " + std::to_string(wanted) + again;
        return false;
    }
    list += "file " + concatQuoted(fs::absolute(path).string()) + "\n";
    return true;
}

// The files the join writes, each a fresh file of its own in the output's folder: the music, the
// concat list, the master and (for an .mp4) the video; the output's own is renamed into place.
bool openJoinFiles(const CaptureOptions& options, const MusicSpan& music, const std::string& list, JoinFiles& files,
                   std::string& error) {
    const fs::path output = fs::absolute(options.output);
    const fs::path folder = output.parent_path();
    const bool mp4 = options.joined == OutputKind::Video;
    std::string reason;
    // Each named for removal by a second interrupt as soon as it exists.
    const auto made = [](const files::NewFile& file) {
        if (!file.temporary.empty()) interrupts::removeOnAbruptEnd(file.temporary.string());
        return true;
    };
    if (!files::openScratchFile(folder, files.music, reason) || !made(files.music) || !writeMusicWav(files.music, music, reason) ||
        !files::openScratchFile(folder, files.list, reason) || !made(files.list) ||
        !files::writeToNewFile(files.list, list.data(), list.size(), reason) || !files::closeNewFile(files.list, reason) ||
        !(mp4 ? files::openScratchFile(folder, files.master, reason) : files::openNewFile(output, files.master, reason)) ||
        !made(files.master) || !files::closeNewFile(files.master, reason) ||
        (mp4 && (!files::openNewFile(output, files.video, reason) || !made(files.video) || !files::closeNewFile(files.video, reason)))) {
        error = "could not write beside " + options.output + ": " + reason;
        return false;
    }
    return true;
}

std::string written(const files::NewFile& file) { return "file:" + (file.temporary.empty() ? file.target : file.temporary).string(); }

// The frames as they are (no decoding, no encoding), the music of the whole range beside them;
// for an .mp4, encoded once from that master.
bool writeJoined(const CaptureOptions& options, JoinFiles& files, std::string& error) {
    const bool mp4 = options.joined == OutputKind::Video;
    std::vector<std::string> join = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "concat", "-safe", "0", "-i", written(files.list),
                                     "-f", "wav", "-i", written(files.music), "-map", "0:v", "-map", "1:a", "-c:v", "copy"};
    for (const std::string& a : soundArguments(VideoFormat::Master)) join.push_back(a);
    join.insert(join.end(), {"-f", "matroska", written(files.master)});
    if (!runFfmpeg(options.ffmpeg, join)) {
        if (!interrupts::stopAsked())
            error = "ffmpeg could not join the shards in " + options.joinFolder + " (see its message above); nothing was written";
        return false;
    }
    if (mp4) {
        std::vector<std::string> encode = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                           "-f", "matroska", "-i", written(files.master), "-map", "0:v", "-map", "0:a"};
        for (const std::string& a : soundArguments(VideoFormat::Publish)) encode.push_back(a);
        for (const std::string& a : videoArguments(VideoFormat::Publish, false)) encode.push_back(a);
        encode.push_back(written(files.video));
        if (!runFfmpeg(options.ffmpeg, encode)) {
            if (!interrupts::stopAsked())
                error = "ffmpeg could not encode " + options.output + " from the joined shards (see its message above); nothing was written";
            return false;
        }
    }
    if (interrupts::stopAsked()) return false;
    std::string reason;
    if (!files::commitNewFile(mp4 ? files.video : files.master, reason)) {
        error = "could not name the joined video " + options.output + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace

// parseShardName checks names against this spelling, so a change here needs the same change in its
// pattern.
std::string shardFileName(int32_t shard, int32_t shards) {
    return "shard-" + std::to_string(shard) + "-of-" + std::to_string(shards) + ".mkv";
}

std::string shardTag(const CaptureOptions& options, int32_t shard, int32_t shards, uint64_t fingerprint) {
    const FrameSpan span = shardFrames(frameCount(options), shard, shards);
    char text[300];
    std::snprintf(text, sizeof text,
                  "range %.6fs to %.6fs at %d fps, drawn at %dx%d, scale %d, %s lighting; frames %d to %d of %d; program %s",
                  options.fromSeconds, options.toSeconds, options.fps, options.width, options.height, options.scale,
                  options.smallIbl ? "small" : "show", span.first, span.end, frameCount(options),
                  fingerprintText(fingerprint).c_str());
    return text;
}

bool joinShards(const CaptureOptions& options, const MusicSpan& music, uint64_t fingerprint, std::string& error) {
    const int32_t shards = completeSplit(options, error);
    if (shards == 0 || !shardsAreFiles(options, shards, error)) return false;
    std::string list = "ffconcat version 1.0\n";
    std::string firstProgram;  // the fingerprint of shard 1, which the others must share
    for (int32_t k = 1; k <= shards; ++k) {
        if (interrupts::stopAsked() || !checkShard(options, k, shards, fingerprint, firstProgram, list, error)) return false;
    }
    if (interrupts::stopAsked()) return false;
    JoinFiles files;
    return openJoinFiles(options, music, list, files, error) && writeJoined(options, files, error);
}
