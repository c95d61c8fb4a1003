/*
 * Wraps localtime_r, which writes into the caller's own tm.
 */
#include "platform/local_time.h"

#include <time.h>

namespace qst::plat {

bool LocalTime(std::time_t when, std::tm& out) { return ::localtime_r(&when, &out) != nullptr; }

}  // namespace qst::plat
