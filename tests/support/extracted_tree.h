#pragma once
// What an extraction left in its destination, for the package and disc-image tests.
#include <map>
#include <string>
#include <vector>

namespace qst::test {

// Every regular file below `root` by its relative path, with its bytes.
std::map<std::string, std::string> ReadTree(const std::string& root);
// Every folder below `root`, as sorted relative paths.
std::vector<std::string> ListFolders(const std::string& root);
// Everything below `root` (files, links, folders) whose name ends in ".tmp".
std::vector<std::string> ListTemporaries(const std::string& root);

}  // namespace qst::test
