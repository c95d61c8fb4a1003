#include "update/art_cache.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/file_helpers.h"
#include "update/art_files.h"
#include "update/art_thumbnail.h"
#include "update/download.h"
#include "update/picture_decoder.h"

namespace qst {

ArtCache::ArtCache(std::vector<int> ids, hub::CreateTextureFn create_texture)
    : art_ids(std::move(ids)),
      create_texture_(create_texture),
      textures_(art_ids.size() * kArtKinds),
      thumbnails_(art_ids.size()) {}

ArtCache::~ArtCache() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  for (hub::Texture& texture : textures_) hub::TextureDeleteHook(texture);
  for (hub::Texture& texture : thumbnails_) hub::TextureDeleteHook(texture);
}

void ArtCache::Start() {
  if (thread_.joinable()) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread left: nothing is shown, and the next launch tries again.
    SetStatus(kArtSomeFailed);
    worker_done_.store(true);
  }
}

void ArtCache::Run() {
  try {
    int failures = 0;
    for (std::size_t game = 0; game < art_ids.size(); ++game) {
      if (stop_.load()) break;
      const int id = art_ids[game];
      for (int kind = 0; kind < kArtKinds; ++kind) {
        if (stop_.load()) break;
        // 1. The cached picture, when there is one.
        std::string bytes;
        const std::string cached = FindArtFile(id, kind);
        if (!cached.empty()) bytes = ReadWholeFile(cached, kMaxArtFileBytes);
        const bool from_cache = !bytes.empty();
        if (!from_cache) {
          // 2. Else the service's copy.
          SetStatus(kArtDownloading);
          std::string extension;
          if (!DownloadGameArt(id, kind, bytes, extension).empty() || bytes.empty()) {
            ++failures;
            continue;
          }
          // 3. Kept for the next launches, written through a sibling so that an interrupted write leaves no torn
          // picture that might still decode.
          const std::string folder = ArtFolder(id);
          std::error_code ignored;
          std::filesystem::create_directories(PathFromUtf8(folder), ignored);
          WriteFileAtomically(folder + "/" + ArtKindStem(kind) + extension, bytes);
        }
        // 4. Decoded here, never on the interface thread. A damaged cached copy goes, so that the next launch
        // fetches it again.
        ArtImage image;
        image.game = static_cast<int>(game);
        image.kind = kind;
        if (!DecodeImageRgba(bytes, image.width, image.height, image.pixels)) {
          if (from_cache) RemoveFile(cached);
          continue;
        }
        std::string().swap(bytes);
        if (kind == kArtHero) {
          ArtImage thumbnail;
          thumbnail.game = image.game;
          thumbnail.kind = kArtHeroThumbnail;
          MakeArtThumbnail(image.pixels, image.width, image.height, thumbnail.pixels, thumbnail.width,
                           thumbnail.height);
          if (!thumbnail.pixels.empty()) Hand(std::move(thumbnail));
        }
        Hand(std::move(image));
      }
    }
    if (!stop_.load()) SetStatus(failures > 0 ? kArtSomeFailed : "");
  } catch (...) {
    // Out of memory for a picture, or anything else: what was handed over stays, the rest waits for next time.
    SetStatus(kArtSomeFailed);
  }
  worker_done_.store(true);
}

void ArtCache::UploadPending() {
  // Read before the list is taken: when the worker had ended by then, the list holds the last of its pictures.
  const bool worker_done = worker_done_.load();
  std::vector<ArtImage> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready.swap(pending_);
  }
  for (const ArtImage& image : ready) {
    if (image.game < 0 || image.game >= static_cast<int>(art_ids.size())) continue;
    hub::Texture* slot = nullptr;
    if (image.kind == kArtHeroThumbnail) {
      slot = &thumbnails_[image.game];
    } else if (image.kind >= 0 && image.kind < kArtKinds) {
      slot = &textures_[static_cast<std::size_t>(image.game) * kArtKinds + image.kind];
    }
    if (slot == nullptr || slot->id != 0 || create_texture_ == nullptr) continue;
    *slot = create_texture_(image.width, image.height, image.pixels.data());
  }
  finished_ = worker_done;
}

std::string ArtCache::Status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

hub::Texture ArtCache::Picture(int game, int kind) const {
  if (game < 0 || game >= static_cast<int>(art_ids.size()) || kind < 0 || kind >= kArtKinds) return {};
  return textures_[static_cast<std::size_t>(game) * kArtKinds + kind];
}

hub::Texture ArtCache::Thumbnail(int game) const {
  if (game < 0 || game >= static_cast<int>(art_ids.size())) return {};
  return thumbnails_[game];
}

void ArtCache::Hand(ArtImage image) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(std::move(image));
}

void ArtCache::SetStatus(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = std::move(text);
}

}  // namespace qst
