#include "integration/community_link.h"

#include "core/file_helpers.h"
#include "core/hub_config.h"

namespace qst {

std::string OpenCommunityLink() {
  const std::string& address = hub::GetHubConfig().community_url;
  if (ShellOpen(address)) return std::string();
  // With the address the user can still open it by hand.
  return "The community page couldn't be opened: " + address;
}

}  // namespace qst
