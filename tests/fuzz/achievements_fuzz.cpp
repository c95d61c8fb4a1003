// The achievements files on any text (the input is the definitions, then the unlocked list, split by a NUL
// byte), read beside icons that are pictures, are not, are too large, or lead out of the folder: a load holds at
// most the cap of items, one texture per item and each the item's icon, a texture only for an icon inside the
// folder that decodes within the size cap, an unlocked count no larger than the item count, totals that are the
// 64-bit sums stopped at the int range, and a second load frees every texture of the first.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>

#include "fuzz/fuzz_target.h"
#include "integration/achievements.h"
#include "support/fake_textures.h"
#include "support/picture_builder.h"
#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

namespace fs = std::filesystem;
using hub::AchievementDefinition;
using hub::GameAchievements;

// The two icons that are pictures within the cap.
const char* const kGoodIcons[] = {"icons/a.png", "icons/b.jpg"};

int Clamped(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

// The definitions' folder with its icons, made once.
const std::string& Folder() {
  static const std::string folder = [] {
    hub::TextureDeleteHook = test::FakeDeleteTexture;
    const std::string scratch = ScratchDir();
    const std::string icons = scratch + "/achievements/icons";
    const std::string png = test::PngBytes(8, 8, test::SolidPixels(8, 8, 0x336699FF));
    test::WriteFile(icons + "/a.png", png);
    test::WriteFile(icons + "/b.jpg", test::JpegBytes(16, 4, test::SolidPixels(16, 4, 0xFF0000FF)));
    test::WriteFile(icons + "/large.png", test::PngClaimingSize(2048, 2048));
    test::WriteFile(icons + "/bmp.png", test::BmpBytes(4, 4, test::SolidPixels(4, 4, 0x00FF00FF)));
    test::WriteFile(icons + "/cut.png", png.substr(0, png.size() / 2));
    test::WriteFile(scratch + "/outside.png", png);
    fs::create_directory(icons + "/folder.png");
    fs::create_symlink(scratch + "/outside.png", icons + "/link.png");
    fs::create_directory_symlink(icons, scratch + "/achievements/linked");
    return scratch + "/achievements";
  }();
  return folder;
}

// True when `relative` names one of the good icons without leaving the folder or passing through a link on the way.
bool NamesGoodIcon(const std::string& folder, const std::string& relative) {
  if (relative.empty() || relative[0] == '/') return false;
  fs::path walked = folder;
  for (const fs::path& part : fs::path(relative)) {
    if (part == "..") return false;
    walked /= part;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(walked, ec))) return false;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(walked, ec);
  if (ec) return false;
  for (const char* good : kGoodIcons) {
    if (real == fs::canonical(folder + "/" + good)) return true;
  }
  return false;
}

std::string Definitions(const std::vector<std::string>& records) {
  std::string text = "# written by the port\n";
  for (const std::string& record : records) text += "[[achievements]]\n" + record;
  return text;
}

}  // namespace

std::vector<std::string> Seeds() {
  const std::string definitions = Definitions({
      "id = 1\nlabel = \"Lap\"\ndescription = \"Drive \\\"fast\\\"\"\ngamerscore = 10\nicon_path = \"icons/a.png\"\n",
      "id = 2\r\nlabel = Win\r\nunachieved_description = 'Secret'\r\ngamerscore = \"25\"\r\nicon_path = icons/b.jpg\r\n",
      "id = 3\ngamerscore = 2147483647\nicon_path = icons/large.png\n",
      "id = 4\ngamerscore = 2147483647\nicon_path = icons/link.png\n",
      "id = -5\ngamerscore = -99999999999\nicon_path = ../achievements/icons/a.png\n",
      "id = 6\nicon_path = /etc/passwd\n[[other]]\nicon_path = linked/a.png\n",
      "id = 7\nicon_path = icons/bmp.png\n",
      "id = 8\nicon_path = icons/cut.png\n",
      "icon_path = icons/folder.png\n",
  });
  return {
      JoinFields({definitions, "[unlocked.1]\n  [unlocked.3] = true\r\n[unlocked.-5]\n[unlocked.x]\n[unlocked.0]\n"}),
      JoinFields({definitions, ""}),
      JoinFields({"label = before any record\n[[achievements]]\n[[achievements]]\nid = 99999999999999999999\n",
                  "[unlocked.99999999999999999999]\n"}),
  };
}

void CheckInput(std::string_view input) {
  const std::string folder = Folder();
  const std::vector<std::string_view> fields = SplitFields(input, 2);
  const std::string definitions_text(fields[0]);
  const std::string unlocked_text(fields[1]);
  test::WriteFile(folder + "/achievements.toml", definitions_text);
  const std::string unlocked_path = ScratchDir() + "/unlocked.toml";
  test::WriteFile(unlocked_path, unlocked_text);

  const std::vector<AchievementDefinition> definitions = hub::ParseAchievementDefinitions(definitions_text);
  QST_FUZZ_CHECK(definitions.size() <= hub::kMaxAchievements);
  const std::set<std::int64_t> unlocked = hub::ParseUnlockedIds(unlocked_text);
  std::size_t marks = 0;
  for (std::size_t at = 0; (at = unlocked_text.find("[unlocked.", at)) != std::string::npos; ++at) ++marks;
  QST_FUZZ_CHECK(unlocked.size() <= marks);

  test::FakeTextureLog() = test::TextureLog{};
  std::vector<unsigned> first_textures;
  {
    GameAchievements record;
    for (int load = 0; load < 2; ++load) {
      const std::size_t deleted_before = test::FakeTextureLog().deleted.size();
      hub::LoadAchievementsFrom(folder, unlocked_path, record, test::FakeCreateTexture);
      if (load == 1) {
        const std::vector<unsigned>& log = test::FakeTextureLog().deleted;
        QST_FUZZ_CHECK(std::vector<unsigned>(log.begin() + static_cast<std::ptrdiff_t>(deleted_before), log.end()) ==
                       first_textures);
      }
      QST_FUZZ_CHECK(record.loaded && record.has_file);
      QST_FUZZ_CHECK(record.items.size() == definitions.size() && record.textures.size() == definitions.size());
      std::int64_t total = 0, unlocked_score = 0;
      int unlocked_count = 0;
      first_textures.clear();
      for (std::size_t i = 0; i < definitions.size(); ++i) {
        const hub::Achievement& item = record.items[i];
        const hub::Texture& texture = record.textures[i];
        QST_FUZZ_CHECK(item.icon == texture.id);
        QST_FUZZ_CHECK(item.label == definitions[i].label && item.gamerscore == definitions[i].gamerscore);
        QST_FUZZ_CHECK(item.unlocked == (unlocked.count(definitions[i].id) != 0));
        const std::string& icon = definitions[i].icon_path;
        if (texture.id != 0) QST_FUZZ_CHECK(NamesGoodIcon(folder, icon));
        if (icon == kGoodIcons[0] || icon == kGoodIcons[1]) QST_FUZZ_CHECK(texture.id != 0);
        if (texture.id != 0) {
          QST_FUZZ_CHECK(static_cast<std::uint64_t>(texture.width) * texture.height <= hub::kMaxAchievementIconPixels);
          first_textures.push_back(texture.id);
        }
        total += item.gamerscore;
        if (item.unlocked) {
          ++unlocked_count;
          unlocked_score += item.gamerscore;
        }
      }
      QST_FUZZ_CHECK(record.unlocked_count == unlocked_count);
      QST_FUZZ_CHECK(record.unlocked_count <= static_cast<int>(record.items.size()));
      QST_FUZZ_CHECK(record.total_gamerscore == Clamped(total));
      QST_FUZZ_CHECK(record.unlocked_gamerscore == Clamped(unlocked_score));
    }
  }
  // The record's end frees the second load's textures as well: every texture made was freed once.
  std::vector<unsigned> created = test::FakeTextureLog().created;
  std::vector<unsigned> deleted = test::FakeTextureLog().deleted;
  std::sort(deleted.begin(), deleted.end());
  QST_FUZZ_CHECK(created == deleted);
}

}  // namespace qst::fuzz
