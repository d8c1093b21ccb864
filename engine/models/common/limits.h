// The limits of a fab that hold for both models, whether it comes from model files or from a
// data set: the front end sizes its tables by them.
#pragma once

#include "corvex5.h"

#include <cstdint>

namespace corvex {

constexpr int32_t kMaxToolsets = 256; // the front end keeps 256-entry tables per toolset
constexpr int32_t kMaxMachinesPerToolset = CORVEX_MAX_MACHINES;
constexpr int32_t kMaxSteps = 700;
constexpr int32_t kMaxWafers = 1000;

} // namespace corvex
