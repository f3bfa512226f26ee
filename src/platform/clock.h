#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Frames are 1000/60 ms apart.
inline constexpr double kFrameMs = 1000.0 / 60.0;

// The time source of one app: a monotonic millisecond count since start, and the wall clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double nowMs() const = 0;
    // Milliseconds since the Unix epoch, UTC.
    virtual std::int64_t wallTimeMs() const = 0;
    // A clock that moves only when told: its frames take no time of their own.
    virtual bool simulated() const { return false; }
};

class RealClock final : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double nowMs() const override;
    std::int64_t wallTimeMs() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when told: a whole number of frames keeps frame times exact.
class VirtualClock final : public Clock {
public:
    // 2026-01-01T00:00:00Z, a fixed start so that tests do not depend on the day they run.
    static constexpr std::int64_t kDefaultWallStartMs = 1767225600000;

    explicit VirtualClock(std::int64_t wallStartMs = kDefaultWallStartMs) : wallStartMs_(wallStartMs) {}
    double nowMs() const override { return static_cast<double>(frames_) * 1000.0 / 60.0 + extraMs_; }
    std::int64_t wallTimeMs() const override {
        return wallStartMs_ + static_cast<std::int64_t>(nowMs()) + wallOffsetMs_;
    }

    bool simulated() const override { return true; }

    void advanceFrames(std::int64_t n) { frames_ += n; }
    void advanceMs(double ms) { extraMs_ += ms; }
    // Moves the wall clock alone, as when the user changes the device's time.
    void shiftWallClock(std::int64_t ms) { wallOffsetMs_ += ms; }
    void setWallStart(std::int64_t ms) { wallStartMs_ = ms; }

private:
    std::int64_t frames_ = 0;
    double extraMs_ = 0;
    std::int64_t wallStartMs_;
    std::int64_t wallOffsetMs_ = 0;
};

} // namespace platform
