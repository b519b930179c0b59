// A range drawn in shards on many machines and joined into the file one machine would make.
//
// `capture --shard K/N --output <folder>` draws the K-th of N contiguous pieces of the range's
// frame numbers (capture_options.h: shardFrames) at the very times a whole run gives them, into
// <folder>/shard-K-of-N.mkv: FFV1 without sound, tagged with what it holds (shardTag), so that a
// join can refuse a shard of another range, size, lighting or build. `capture --join <folder>` checks
// that every shard of 1..N is there, whole and of this range, copies their frames without
// re-encoding into the .mkv master with the music of the whole range as FLAC, and for an .mp4
// output encodes that master once.
#pragma once

#include "capture/capture_options.h"
#include "capture/video_file.h"

#include <cstdint>
#include <string>

// "shard-2-of-4.mkv"
std::string shardFileName(int32_t shard, int32_t shards);

// What shard K of N of this range holds, as its file's DEMO_SHARD tag says it: the range, rate,
// sizes, lighting and frame numbers, and the fingerprint of the program that drew it
// (fingerprint.h). Two runs of one build with the same options give the same text.
std::string shardTag(const CaptureOptions& options, int32_t shard, int32_t shards, uint64_t fingerprint);

// Joins the shards in options.joinFolder into options.output (a Master or a Video, options.joined)
// with `music`, the sound of the whole range. Every shard must be a regular file other than the
// output, of this range and options, drawn by the program of `fingerprint` (the joining one), and
// decode whole, every slice against its checksum. False with one sentence in `error`, and nothing
// written, when a shard is missing, foreign or damaged, or ffmpeg fails; a stop asked while it works
// (interrupts.h, which ends the helper at work at once) also answers false, with `error` empty.
bool joinShards(const CaptureOptions& options, const MusicSpan& music, uint64_t fingerprint, std::string& error);
