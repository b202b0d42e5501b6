// Each loop's recent history, one sample per plant step, kept whether or not a log is open:
// what a bump test is fitted to. A time reset or a Read clears it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace korval {

struct histsample {
    double t; // simulated seconds at the end of the step
    double sp, pv, po;
    int16_t status;    // 1 AUTO, 0 MANL
    int16_t pumps = 3; // bit 0 the inlet pump running, bit 1 the outlet pump
};

constexpr std::size_t kHistorySteps = 4096;

// A ring of the last kHistorySteps samples of one loop.
class loophistory {
  public:
    void clear() {
        head_ = count_ = 0;
        lost_ = 0.0;
    }
    void add(const histsample& s);
    std::size_t size() const { return count_; }
    // Sample i, 0 the oldest kept; i must be below size().
    const histsample& at(std::size_t i) const {
        return buf_[(head_ + kHistorySteps - count_ + i) % kHistorySteps];
    }

    // The largest output change made in MANL between two samples that the ring has let go
    // since it was cleared: a bump test lost to its length. NaN outputs count as none.
    double lostmove() const { return lost_; }

  private:
    std::array<histsample, kHistorySteps> buf_{};
    double lost_ = 0.0;
    std::size_t head_ = 0; // where the next sample goes
    std::size_t count_ = 0;
};

extern loophistory history[3];

// One sample of every loop of `plant`, stamped with simulated time t.
void recordhistory(double t);
void clearhistory();

} // namespace korval
