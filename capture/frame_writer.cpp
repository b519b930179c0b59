/*
 * Writes frames on a thread of its own while the caller draws the next ones. A fixed set of
 * buffers circulates: take() lends a free one, hand() queues it filled, and run() writes it and
 * frees it again. One mutex guards the lists, flags and counters, and one condition variable
 * serves both sides.
 */
#include "capture/frame_writer.h"

#include <algorithm>
#include <chrono>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// At least one buffer is made, or take() would wait forever. `free_` points into `buffers_`, which
// must not be resized afterwards. The thread starts last, when all it uses is ready.
FrameWriter::FrameWriter(int32_t buffers, size_t bytes, Write write)
    : write_(std::move(write)), buffers_(size_t(std::max(buffers, 1)), std::vector<uint8_t>(bytes)) {
    for (std::vector<uint8_t>& buffer : buffers_) free_.push_back(&buffer);
    thread_ = std::thread(&FrameWriter::run, this);
}

FrameWriter::~FrameWriter() {
    std::string ignored;
    finish(ignored);
}

std::vector<uint8_t>* FrameWriter::take() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    // Blocks while every buffer is queued or being written, which keeps drawing from outrunning
    // the writer. A failure also ends the wait, with nullptr.
    changed_.wait(lock, [this] { return failed_ || !free_.empty(); });
    waiting_ += secondsSince(start);
    if (failed_) return nullptr;
    std::vector<uint8_t>* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void FrameWriter::hand(std::vector<uint8_t>* pixels, int32_t frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // After a failure the thread has gone, so the frame is dropped and its buffer freed.
        if (failed_) {
            free_.push_back(pixels);
            return;
        }
        queued_.emplace_back(pixels, frame);
    }
    changed_.notify_all();
}

bool FrameWriter::finish(std::string& error) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    // Joining only once makes a second call harmless, as when the destructor follows an explicit
    // finish. After the join `error_` can be read without the lock.
    if (thread_.joinable()) thread_.join();
    error = error_;
    return !failed_;
}

void FrameWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return closing_ || !queued_.empty(); });
        if (queued_.empty()) return;  // closing, and everything handed is written
        // The pair is copied because pop_front destroys the queue's element.
        const auto [pixels, frame] = queued_.front();
        queued_.pop_front();
        // Writing happens unlocked, so take() and hand() can go on meanwhile.
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        const bool ok = write_(frame, *pixels, error);
        const double seconds = secondsSince(start);
        lock.lock();
        writing_ += seconds;
        free_.push_back(pixels);
        if (!ok) {
            // The frames queued behind the failed one are dropped: the output ends before it.
            failed_ = true;
            error_ = error;
            for (const auto& queued : queued_) free_.push_back(queued.first);
            queued_.clear();
            // Wakes a take() still waiting, which then sees `failed_`.
            changed_.notify_all();
            return;
        }
        ++written_;
        changed_.notify_all();
    }
}

bool FrameWriter::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

int32_t FrameWriter::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

double FrameWriter::writingSeconds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writing_;
}

double FrameWriter::waitingSeconds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}
