// A range drawn in shards on many machines and joined into the file one machine would make.
//
// `capture --shard K/N --output <folder>` draws the K-th of N contiguous pieces of the range's
// frame numbers (capture_options.h: shardFrames) at the very times a whole run gives them, into
// <folder>/shard-K-of-N.mkv: FFV1 without sound, tagged with what it holds (shardTag), so that a
// join can refuse a shard of another range, size or lighting. `capture --join <folder>` checks
// that every shard of 1..N is there, whole and of this range, copies their frames without
// re-encoding into the .mkv master with the music of the whole range as FLAC, and for an .mp4
// output encodes that master once.
#pragma once

#include "capture/capture_options.h"
#include "capture/video_file.h"

#include <string>

// "shard-2-of-4.mkv"
std::string shardFileName(int32_t shard, int32_t shards);

// What shard K of N of this range holds, as its file's DEMO_SHARD tag says it: the range, rate,
// sizes, lighting and frame numbers. Two runs with the same options give the same text.
std::string shardTag(const CaptureOptions& options, int32_t shard, int32_t shards);

// Joins the shards in options.joinFolder into options.output (a Master or a Video, options.joined)
// with `music`, the sound of the whole range. False with one sentence in `error`, and nothing
// written, when a shard is missing, of another range or damaged, or ffmpeg fails; a stop asked
// while it works (interrupts.h) also answers false, with `error` empty.
bool joinShards(const CaptureOptions& options, const MusicSpan& music, std::string& error);
