#pragma once
// The game art cache: each game's grid, hero and logo pictures, downloaded once into <base>/cache/art/<art id>,
// decoded on the cache's own worker and handed to the interface thread, which turns them into textures; and from
// each hero picture a small blurred thumbnail for the settings pages' backdrop. Later launches read the pictures
// from the cache and make no request. Games are addressed by their index in Games().
//
// Threads: the interface thread constructs it, calls Start, UploadPending, Status and Finished, reads `textures`
// and `thumbnails`, and destroys it; the worker only runs Run. `mutex_` guards `pending_` and `status_` and is never
// held across a request, a file operation or a decode.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/textures.h"

namespace qst {

// A decoded picture waiting for its texture.
struct ArtImage {
  int game = 0;  // index into the cache's art ids
  int kind = 0;  // kArtGrid, kArtHero, kArtLogo, or kArtHeroThumbnail
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // RGBA8, width x height x 4
};

class ArtCache {
 public:
  // One art id per game, in the record's order. Nothing runs yet.
  ArtCache(std::vector<int> art_ids, hub::CreateTextureFn create_texture);
  // Stops the worker after the request in flight (requests cannot be cancelled), joins it and frees every texture
  // through TextureDeleteHook.
  ~ArtCache();
  ArtCache(const ArtCache&) = delete;
  ArtCache& operator=(const ArtCache&) = delete;

  // Starts the worker, once.
  void Start();
  // The worker's body: every game's pictures from the cache, else from the service, decoded into the pending list.
  // Start runs it on the worker; a test may run it on its own thread instead of starting the worker.
  void Run();
  // Once per frame: the decoded pictures become textures. A slot is filled at most once.
  void UploadPending();
  // "Downloading game art" while a download runs, then "" or the sentence that some art failed.
  std::string Status() const;
  // True once the worker has ended and the last UploadPending uploaded all that it decoded: nothing more will
  // appear in this run.
  bool Finished() const { return finished_; }

  // The game's picture of a kind; a zero texture until it is uploaded or for an index out of range.
  hub::Texture Picture(int game, int kind) const;
  hub::Texture Thumbnail(int game) const;

  const std::vector<int> art_ids;

 private:
  // Adds a decoded picture for the interface thread to upload.
  void Hand(ArtImage image);
  void SetStatus(std::string text);

  hub::CreateTextureFn create_texture_ = nullptr;
  std::vector<hub::Texture> textures_;    // three per game: grid, hero, logo; interface thread only
  std::vector<hub::Texture> thumbnails_;  // one per game; interface thread only
  bool finished_ = false;                 // interface thread only

  mutable std::mutex mutex_;
  std::vector<ArtImage> pending_;
  std::string status_;

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> worker_done_{false};  // set by Run as its last step
};

}  // namespace qst
