#include "platform/write_back.h"

#include <fcntl.h>

namespace qst::plat {

void StartWriteBack(std::FILE* file, std::int64_t offset, std::int64_t length) {
  if (!file || offset < 0 || length <= 0) return;
  // Bytes still in the stream's own buffer are not in the file yet.
  if (std::fflush(file) != 0) return;
  ::sync_file_range(::fileno(file), offset, length, SYNC_FILE_RANGE_WRITE);
}

}  // namespace qst::plat
