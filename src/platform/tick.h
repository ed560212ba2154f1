#pragma once
#include <cstdint>

namespace kamiro {

// Milliseconds of a steady clock, wrapping around at 2^32 like the system tick it stands for.
std::uint32_t tickCount();

}  // namespace kamiro
