// Draws from a script in place of the optimiser's generator; a test fails when the code asks
// for more draws than the script holds.
#pragma once

#include "optimiser_logic.h"

#include <gtest/gtest.h>

#include <deque>

class ScriptedRandom : public simspec::RandomSource {
public:
    ScriptedRandom(std::deque<int32_t> bits, std::deque<double> units)
        : bits_(std::move(bits)), units_(std::move(units)) {}
    void seed(uint32_t seed) override { seeds.push_back(seed); }
    int32_t drawBit() override { return next(bits_, "{0, 1}"); }
    double drawUnit() override { return next(units_, "[0, 1)"); }
    std::size_t bitsLeft() const { return bits_.size(); }
    std::size_t unitsLeft() const { return units_.size(); }

    std::vector<uint32_t> seeds;

private:
    template <class T> T next(std::deque<T>& script, const char* range) {
        EXPECT_FALSE(script.empty()) << "unexpected draw from " << range;
        if (script.empty())
            return T{};
        const T value = script.front();
        script.pop_front();
        return value;
    }

    std::deque<int32_t> bits_;
    std::deque<double> units_;
};
