#include "integration/steam_file_io.h"

#include <cstdio>

#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "platform/regular_file.h"

namespace qst {
namespace {

constexpr std::size_t kReadChunkBytes = 64u << 10;

}  // namespace

std::string SteamTempPath(const std::string& path) { return path + "." + hub::GetHubConfig().id + "-new"; }

std::string SteamBackupPath(const std::string& path) { return path + "." + hub::GetHubConfig().id + "-backup"; }

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  // Only a regular file is read: a FIFO under Steam's name must not block the worker.
  std::FILE* in = plat::OpenRegularFileForReading(path);
  if (!in) return false;
  bool ok = true;
  try {
    char buffer[kReadChunkBytes];
    for (;;) {
      std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
      if (bytes.size() + got > kMaxSteamFileBytes) {
        ok = false;
        break;
      }
      bytes.append(buffer, got);
      if (got < sizeof buffer) break;
    }
    if (std::ferror(in)) ok = false;
  } catch (...) {
    ok = false;
  }
  std::fclose(in);
  if (!ok) bytes.clear();
  return ok;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
  const std::string temp = SteamTempPath(path);
  // A leftover, or a link planted under the temporary name, is taken away rather than written through.
  RemoveFile(temp);
  std::FILE* out = OpenUtf8File(temp, "wb");
  if (!out) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // A full disk often shows only when the buffered rest is flushed at close.
  ok = std::fclose(out) == 0 && ok;
  if (ok && MoveReplace(temp, path)) return true;
  RemoveFile(temp);
  return false;
}

bool WriteSteamBackup(const std::string& path, const std::string& old_bytes) {
  return WriteFileReplacing(SteamBackupPath(path), old_bytes);
}

}  // namespace qst
