// The presented screen read back without waiting for it: each read goes into a pixel buffer of
// its own behind a fence, so the next frame is drawn while it completes, and is collected later,
// oldest first. The pixels are those platform::present reads: 8-bit RGBA, rows bottom-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ScreenReadback {
public:
    static constexpr int32_t Depth = 2;  // reads in flight at most

    // Makes the buffers for a screen of width × height. False with a sentence in `error`.
    bool create(int32_t width, int32_t height, std::string& error);
    // Starts reading the screen as drawn so far; pending() < Depth.
    void start();
    int32_t pending() const { return pending_; }
    // Waits for the oldest read and copies its pixels into `rgba`; pending() > 0. False when the
    // GL could not hand the pixels over.
    bool collect(std::vector<uint8_t>& rgba);
    // Drops the reads in flight and frees the buffers.
    void release();

    size_t bytes() const { return bytes_; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    size_t bytes_ = 0;
    uint32_t buffers_[Depth] = {};
    void* fences_[Depth] = {};
    int32_t oldest_ = 0;   // the buffer collected next
    int32_t pending_ = 0;
};
