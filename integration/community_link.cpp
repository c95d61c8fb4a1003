/*
 * Opens the community address from the hub configuration, and turns a failed attempt into a
 * sentence for the user instead of an error code.
 */
#include "integration/community_link.h"

#include "core/file_helpers.h"
#include "core/hub_config.h"

namespace qst {

std::string OpenCommunityLink() {
  const std::string& address = hub::GetHubConfig().community_url;
  if (ShellOpen(address)) return std::string();
  return CommunityLinkFailedText(address);
}

std::string CommunityLinkFailedText(const std::string& address) {
  return "The community page could not be opened. Its address is " + address + ".";
}

}  // namespace qst
