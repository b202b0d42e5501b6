// The ring behind the key ring and the event queue, checked against a deque doing the same
// pushes and pops at both ends, across many wraps of its indexes.
#include "toolkit/internal/ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

// A fixed seed makes the run repeatable, so a failing step number can be reached again; the second
// test takes a full ring through refusal, clearing and refilling.
TEST(Ring, BehavesAsADequeOfBoundedSizeAcrossWraps) {
    constexpr int kN = 5;
    Ring<int, kN> ring;
    std::deque<int> model;
    uint32_t seed = 12345;
    int next = 0;
    for (int step = 0; step < 5000; ++step) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of this generator repeat quickly (the lowest two every four steps), so
        // higher bits choose: 0 and 1 push, 2 and 3 pop.
        const int op = int((seed >> 16) % 4);
        if (op == 0 || op == 1) {
            const bool front = op == 1;
            const bool stored = front ? ring.push_front(next) : ring.push_back(next);
            // The model has not been pushed to yet: with 5 values held, the ring must refuse.
            ASSERT_EQ(stored, model.size() < size_t(kN)) << "step " << step;
            if (stored) {
                if (front)
                    model.push_front(next);
                else
                    model.push_back(next);
            }
            // Advances after a refused push too, so no two pushes share a value.
            ++next;
        } else if (!model.empty()) {
            ASSERT_FALSE(ring.empty());
            ASSERT_EQ(ring.pop(), model.front()) << "step " << step;
            model.pop_front();
        }
        ASSERT_EQ(ring.empty(), model.empty()) << "step " << step;
        ASSERT_EQ(ring.full(), model.size() == size_t(kN)) << "step " << step;
    }
}

TEST(Ring, ClearEmptiesAFullRingAndItFillsAgain) {
    Ring<int, 3> ring;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ring.push_back(i));
    EXPECT_FALSE(ring.push_back(9));
    EXPECT_FALSE(ring.push_front(9));
    ring.clear();
    EXPECT_TRUE(ring.empty());
    EXPECT_FALSE(ring.full());
    EXPECT_TRUE(ring.push_front(7));
    EXPECT_TRUE(ring.push_back(8));
    // 7 comes first, with nothing left over from 0, 1, 2 or the refused 9s.
    EXPECT_EQ(ring.pop(), 7);
    EXPECT_EQ(ring.pop(), 8);
    EXPECT_TRUE(ring.empty());
}
