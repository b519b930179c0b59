// The capture's writing thread: frames handed over in order are written in that order (the
// upscale, PNG encoding, the pipe to ffmpeg) while the drawing thread draws the next ones. A few
// frame buffers go round between the two; the drawer waits for one only when the writer is behind.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class FrameWriter {
public:
    // Writes frame number `frame`; false with a sentence in `error`. Runs on the writing thread.
    using Write = std::function<bool(int32_t frame, const std::vector<uint8_t>& pixels, std::string& error)>;

    // `buffers` buffers of `bytes` each go round; at least one.
    FrameWriter(int32_t buffers, size_t bytes, Write write);
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // A buffer to fill with the next frame, waiting while every one is still to be written;
    // nullptr once a write has failed, after which nothing more is written.
    std::vector<uint8_t>* take();
    // Queues a buffer from take() as frame `frame`, to be written after those handed before it.
    void hand(std::vector<uint8_t>* pixels, int32_t frame);
    // Writes what is queued (unless a write failed) and ends the thread. False with the failed
    // write's sentence in `error`.
    bool finish(std::string& error);

    bool failed() const;
    int32_t written() const;         // frames written, in the order handed
    double writingSeconds() const;   // the writing thread's time in Write
    double waitingSeconds() const;   // the drawer's time waiting in take()

private:
    void run();

    Write write_;
    std::vector<std::vector<uint8_t>> buffers_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<uint8_t>*> free_;
    std::deque<std::pair<std::vector<uint8_t>*, int32_t>> queued_;
    bool closing_ = false;
    bool failed_ = false;
    std::string error_;
    int32_t written_ = 0;
    double writing_ = 0.0;
    double waiting_ = 0.0;
    std::thread thread_;  // last: started once everything above is ready
};
