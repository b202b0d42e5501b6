// The last result of a pure computation, kept with the exact bits of its inputs,
// so that a plant step whose inputs did not change skips the divisions. A hit
// returns exactly what the computation would give.
#pragma once

#include <bit>
#include <cstdint>

namespace korval {

template <int N> struct memo {
    std::uint64_t key[N] = {};
    double value = 0.0;
    bool valid = false;

    template <class F, class... A> double get(F&& compute, A... args) {
        static_assert(sizeof...(A) == N);
        const std::uint64_t k[N] = {std::bit_cast<std::uint64_t>(static_cast<double>(args))...};
        bool hit = valid;
        for (int j = 0; j < N; ++j)
            hit = hit && k[j] == key[j];
        if (!hit) {
            value = compute(args...);
            for (int j = 0; j < N; ++j)
                key[j] = k[j];
            valid = true;
        }
        return value;
    }
};

} // namespace korval
