/*
 * Turns the bytes of a binary key-value file into a tree of nodes and back. ParseBinaryVdf starts
 * one reader and passes it to ParseVdfNodes, which hands each value to ReadValue, which in turn
 * calls ParseVdfNodes again for a map. That one reader carries the position, depth and node count
 * through the recursion, so the node cap holds for the whole file and not per list. WriteBinaryVdf
 * walks the tree in the same order, and the find, set and make helpers edit it in between.
 */
#include "integration/binary_vdf.h"

#include "update/ascii_case.h"

namespace qst {
namespace {

std::uint64_t Remaining(const VdfReader& reader) {
  // The subtraction is unsigned, so a position at or past the end must give 0 here instead of
  // wrapping to a huge count.
  return reader.position < reader.bytes.size() ? reader.bytes.size() - reader.position : 0;
}

bool ReadFixed(VdfReader& reader, std::size_t count, std::vector<std::uint8_t>& out) {
  // Checked before anything is touched: a short read leaves both the position and `out` as they
  // were.
  if (Remaining(reader) < count) return false;
  const char* at = reader.bytes.data() + reader.position;
  out.assign(reinterpret_cast<const std::uint8_t*>(at), reinterpret_cast<const std::uint8_t*>(at) + count);
  reader.position += count;
  return true;
}

bool ReadInt32(VdfReader& reader, std::int32_t& number) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFixed(reader, 4, bytes)) return false;
  std::uint32_t value = 0;
  // The lowest byte comes first in the file, so the loop runs from the last byte down: 2C 01 00 00
  // becomes 0x0000012C, which is 300.
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[static_cast<std::size_t>(i)];
  number = static_cast<std::int32_t>(value);
  return true;
}

// Reads one node's value of `node.type`; false for a type the format does not have.
bool ReadValue(VdfReader& reader, VdfNode& node) {
  switch (node.type) {
    case kVdfMap: {
      // The caps bound the stack and the memory a hostile file can take before it is refused.
      if (reader.depth >= kMaxVdfDepth) return false;
      // Counts the maps open at this moment, so siblings do not add up: 64 maps inside each other
      // pass and the 65th is refused.
      ++reader.depth;
      bool ok = ParseVdfNodes(reader, node.children);
      --reader.depth;
      return ok;
    }
    case kVdfString: return ReadVdfCString(reader, node.text);
    case kVdfInt: return ReadInt32(reader, node.number);
    case kVdfRaw4: return ReadFixed(reader, 4, node.raw);
    case kVdfRaw8: return ReadFixed(reader, 8, node.raw);
    default: return false;
  }
}

// The text must hold no 0x00 of its own, since a reader would end it there; text that came from
// ReadVdfCString never does.
void AppendCString(std::string& bytes, const std::string& text) {
  bytes += text;
  bytes += '\0';
}

// A raw value is written at its type's width whatever the node holds, so the file stays readable.
void AppendRaw(std::string& bytes, const std::vector<std::uint8_t>& raw, std::size_t width) {
  // Missing bytes become zeros and surplus ones are dropped: a raw value of 01 02 at width 4 is
  // written as 01 02 00 00.
  for (std::size_t i = 0; i < width; ++i) bytes += static_cast<char>(i < raw.size() ? raw[i] : 0);
}

}  // namespace

bool ReadVdfCString(VdfReader& reader, std::string& text) {
  if (Remaining(reader) == 0) return false;
  std::size_t end = reader.bytes.find('\0', static_cast<std::size_t>(reader.position));
  if (end == std::string_view::npos) return false;
  // `end` counts from the start of the file, so the length is the difference: from position 5 with
  // the 0x00 at 8, three bytes are taken and the position becomes 9.
  text.assign(reader.bytes.substr(static_cast<std::size_t>(reader.position), end - reader.position));
  reader.position = end + 1;
  return true;
}

bool ParseVdfNodes(VdfReader& reader, std::vector<VdfNode>& list) {
  for (;;) {
    if (Remaining(reader) == 0) return false;  // a list without its 0x08
    auto type = static_cast<std::uint8_t>(reader.bytes[static_cast<std::size_t>(reader.position)]);
    ++reader.position;
    if (type == kVdfListEnd) return true;
    if (++reader.nodes > kMaxVdfNodes) return false;
    VdfNode node;
    node.type = type;
    if (!ReadVdfCString(reader, node.key)) return false;
    if (!ReadValue(reader, node)) return false;
    // A node joins the list only when it is complete. After a failure the list still holds the
    // nodes before it, which ParseBinaryVdf clears.
    list.push_back(std::move(node));
  }
}

bool ParseBinaryVdf(std::string_view bytes, std::vector<VdfNode>& tree) {
  tree.clear();
  VdfReader reader{bytes};
  try {
    // Bytes after the closing 0x08 have no place in the tree and would be lost on writing back, so
    // they fail the parse.
    if (!ParseVdfNodes(reader, tree) || reader.position != bytes.size()) {
      tree.clear();
      return false;
    }
  } catch (...) {
    // Out of memory on a hostile file: it is unreadable like any other.
    tree.clear();
    return false;
  }
  return true;
}

void WriteBinaryVdf(const std::vector<VdfNode>& list, std::string& bytes) {
  for (const VdfNode& node : list) {
    bytes += static_cast<char>(node.type);
    AppendCString(bytes, node.key);
    switch (node.type) {
      case kVdfMap: WriteBinaryVdf(node.children, bytes); break;
      case kVdfString: AppendCString(bytes, node.text); break;
      case kVdfInt: {
        // Unsigned, so that the shifts bring in zeros whatever the sign: -2 is written as FE FF FF
        // FF.
        auto value = static_cast<std::uint32_t>(node.number);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        break;
      }
      case kVdfRaw4: AppendRaw(bytes, node.raw, 4); break;
      case kVdfRaw8: AppendRaw(bytes, node.raw, 8); break;
      default: break;
    }
  }
  // Each recursive call closes its own map this way, and an empty tree still gives the single byte
  // 08.
  bytes += static_cast<char>(kVdfListEnd);
}

bool VdfKeyEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  }
  return true;
}

// The pointer leads into the vector's own storage, so adding nodes to that list can invalidate it.
VdfNode* FindVdfChild(std::vector<VdfNode>& list, std::string_view key) {
  for (VdfNode& node : list) {
    if (VdfKeyEquals(node.key, key)) return &node;
  }
  return nullptr;
}

const VdfNode* FindVdfChild(const std::vector<VdfNode>& list, std::string_view key) {
  for (const VdfNode& node : list) {
    if (VdfKeyEquals(node.key, key)) return &node;
  }
  return nullptr;
}

void SetVdfString(std::vector<VdfNode>& list, std::string_view key, std::string_view text) {
  VdfNode* node = FindVdfChild(list, key);
  if (!node) {
    list.push_back(MakeVdfString(key, text));
    return;
  }
  // The key keeps the spelling it was found with, and the fields of the former type are emptied so
  // that no old value lingers in the node.
  node->type = kVdfString;
  node->text = std::string(text);
  node->number = 0;
  node->raw.clear();
  node->children.clear();
}

VdfNode MakeVdfInt(std::string_view key, std::int32_t number) {
  VdfNode node;
  node.type = kVdfInt;
  node.key = std::string(key);
  node.number = number;
  return node;
}

VdfNode MakeVdfString(std::string_view key, std::string_view text) {
  VdfNode node;
  node.type = kVdfString;
  node.key = std::string(key);
  node.text = std::string(text);
  return node;
}

VdfNode MakeVdfMap(std::string_view key) {
  VdfNode node;
  node.type = kVdfMap;
  node.key = std::string(key);
  return node;
}

}  // namespace qst
