/*
 * Writes a small program tree to disk, makes its file list, zips both under a versioned top folder
 * and returns the routes that answer the release list and the download. The server is only asked
 * for URLs, so it must already be listening for them to carry its port, and the caller still has
 * to give it the returned routes.
 */
#include "support/second_port_release.h"

#include "support/game_folder.h"
#include "support/release_list.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace qst::test {

SecondPortRelease MakeSecondPortRelease(const ReleaseServer& server, const std::string& folder,
                                        const std::string& version, const std::string& program) {
  SecondPortRelease release;
  release.asset_name = "gorlath-" + version + "-linux-x64.zip";
  release.decoy_name = "gorlath-" + version + "-windows-x64.zip";
  const std::string tree = folder + "/tree";
  const std::string data = "shaders of " + version + "\n";
  WriteFile(tree + "/gorlath", program);
  WriteFile(tree + "/shaders/main.glsl", data);
  const std::string list = FileListFor(tree, {"gorlath", "shaders/main.glsl"}, version);
  const std::string top = "gorlath-" + version + "/";
  const std::string zip = folder + "/" + release.asset_name;
  MakeZip(zip, {ZipEntry::File(top + "gl-files.txt", list), ZipEntry::File(top + "gorlath", program),
                ZipEntry::File(top + "shaders/main.glsl", data)});

  const std::string base = "/download/v" + version + "/";
  Route archive;
  // The route's path and the URL in the release list share `base`: version "1.2" gives
  // "/download/v1.2/gorlath-1.2-linux-x64.zip" in both.
  archive.path = base + release.asset_name;
  archive.file = zip;
  // A client that simply takes the first asset picks the decoy and finds no route for it.
  const FakeRelease listed{"v" + version, false, false, "",
                           {{release.decoy_name, server.Url(base + release.decoy_name), ""},
                            {release.asset_name, server.Url(base + release.asset_name), ""}}};
  release.routes = {Route::Body(kSecondPortReleasesPath, ReleaseListJson({listed})), archive};
  return release;
}

}  // namespace qst::test
