#include "update/projects.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "update/download.h"
#include "update/http_client.h"
#include "update/picture_cache.h"

namespace qst::hub {
namespace {

// A cached answer younger than this is used without asking again.
constexpr auto kAnswerLifetime = std::chrono::hours(24);

// The cached answer's age by its file's time; a time in the future (a clock that was put back) reads as stale,
// so that a wrong clock cannot keep an answer for good.
bool IsFresh(const std::string& path, Projects::Clock::time_point now) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(PathFromUtf8(path), ec);
  if (ec) return false;
  const auto age = now - std::chrono::file_clock::to_sys(written);
  return age >= Projects::Clock::duration::zero() && age < kAnswerLifetime;
}

std::string AnswerPath(const ProjectEntry& row) { return ProjectsCacheDir() + "/" + row.repo + ".json"; }

std::string PicturePath(const ProjectEntry& row, bool hero, const char* address) {
  return ProjectsCacheDir() + "/" + row.repo + (hero ? "_hero" : "_card") + ArtExtension(address);
}

std::string WithoutTrailingSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string ProjectsCacheDir() { return CacheDir() + "/projects"; }

Projects::Projects(CreateTextureFn create_texture_in, bool online_in, std::string server)
    : create_texture(create_texture_in),
      online(online_in),
      catalogue_(GetHubConfig().projects),
      server_(WithoutTrailingSlashes(std::move(server))) {
  info.resize(catalogue_.size());
  worker_info_.resize(catalogue_.size());
}

Projects::~Projects() {
  stop_.store(true);
  request_.cancel.store(true);
  if (thread_.joinable()) thread_.join();
  for (ProjectInfo& row : info) {
    TextureDeleteHook(row.card);
    TextureDeleteHook(row.hero);
  }
  // The install task's own destructor cancels its job and waits for it.
}

void Projects::Start() {
  if (thread_.joinable() || worker_ended_.load()) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    // Without a worker every row says it could not be reached, as with no network and no cache.
    std::lock_guard<std::mutex> lock(mutex_);
    for (ProjectInfo& row : worker_info_) row.failed = true;
    worker_ended_.store(true);
  }
}

void Projects::Run() {
  int row = 0;
  try {
    for (; row < static_cast<int>(catalogue_.size()); ++row) {
      if (!RunRow(row)) break;
    }
  } catch (...) {
    // Rows not reached are shown as failed rather than loading for ever.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int k = row; k < static_cast<int>(worker_info_.size()); ++k) {
      if (worker_info_[k].description.empty()) worker_info_[k].failed = true;
    }
  }
  worker_ended_.store(true);
}

std::string Projects::CachedAnswer(const ProjectEntry& row) const {
  std::string text = ReadWholeFile(AnswerPath(row), kDefaultMaxBodyBytes);
  // A damaged file (cut short, or not an answer at all) counts as no cache.
  if (!IsRepositoryAnswer(text)) text.clear();
  return text;
}

bool Projects::RunRow(int index) {
  if (stop_.load()) return false;
  const ProjectEntry& row = catalogue_[index];

  // 1-2. The repository information: a cached answer younger than a day, else a fresh one when online. A refused
  // answer leaves the cached one in use, however old.
  std::string text = CachedAnswer(row);
  const bool fresh = !text.empty() && IsFresh(AnswerPath(row), clock());
  if (!fresh && online) {
    const std::string host = server_.empty() ? std::string(kRepositoryInfoHost) : server_;
    std::string body;
    const std::string error =
        HttpGet(host + "/repos/" + row.owner + "/" + row.repo, body, &request_);
    if (error.empty() && IsRepositoryAnswer(body)) {
      std::error_code ignored;
      std::filesystem::create_directories(PathFromUtf8(ProjectsCacheDir()), ignored);
      WriteFileAtomically(AnswerPath(row), body);  // unwritten, the answer is still shown this time
      text = std::move(body);
    }
  }

  // 3. The row's texts.
  {
    ProjectInfo texts = ProjectInfoFromAnswer(text);
    std::lock_guard<std::mutex> lock(mutex_);
    worker_info_[index] = std::move(texts);
  }

  // 4. The card, then the hero picture.
  if (stop_.load()) return false;
  LoadPicture(index, false, row.card_art_url);
  if (stop_.load()) return false;
  LoadPicture(index, true, row.hero_art_url);
  return true;
}

void Projects::LoadPicture(int index, bool hero, const char* address) {
  if (address == nullptr || *address == '\0') return;
  const ProjectEntry& row = catalogue_[index];
  DecodedPicture picture;
  if (!LoadCachedPicture(PicturePath(row, hero, address), PictureAddressVia(server_, address), online, &request_,
                         picture)) {
    return;
  }
  ProjectImage image;
  image.project = index;
  image.is_hero = hero;
  image.width = picture.width;
  image.height = picture.height;
  image.pixels = std::move(picture.pixels);
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(std::move(image));
}

void Projects::Poll() {
  // Read before the copy: when the worker had ended by then, this copy holds all it will ever give.
  const bool worker_ended = worker_ended_.load();
  const bool installing = install_task.state.load() == Task::kRunning;
  std::vector<ProjectImage> images;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < info.size() && i < worker_info_.size(); ++i) {
      info[i].description = worker_info_[i].description;
      info[i].updated = worker_info_[i].updated;
      info[i].stars = worker_info_[i].stars;
      info[i].failed = worker_info_[i].failed;
    }
    images.swap(pending_);
  }
  // The uploads happen outside the lock: the worker never waits for the GPU.
  for (const ProjectImage& image : images) {
    if (create_texture == nullptr || image.project < 0 || image.project >= static_cast<int>(info.size())) continue;
    Texture& slot = image.is_hero ? info[image.project].hero : info[image.project].card;
    TextureDeleteHook(slot);
    slot = create_texture(image.width, image.height, image.pixels.data());
  }
  settled_ = worker_ended && !installing;
}

}  // namespace qst::hub
