#pragma once
// The local time of day, readable from any thread (the C library's localtime shares one buffer between them).
#include <ctime>

namespace qst::plat {

// The calendar fields of `when` in the user's time zone; false when it cannot be converted.
bool LocalTime(std::time_t when, std::tm& out);

}  // namespace qst::plat
