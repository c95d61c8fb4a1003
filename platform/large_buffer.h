#pragma once
// A hint for large buffers that are filled once and then kept whole, such as a download held in memory.
#include <cstddef>

namespace qst::plat {

// Lets the system back the pages of [data, data + size) with large pages, so that filling them costs one
// fault per large page instead of one per small page. Only a hint: nothing else changes, and where the system
// has no such pages, or refuses, it does nothing.
void AdviseLargeBuffer(void* data, std::size_t size);

}  // namespace qst::plat
