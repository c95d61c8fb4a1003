#pragma once
// Steam's binary key-value format, the one its list of non-Steam games (shortcuts.vdf) is kept in.
//
// A node list is a run of nodes ended by the byte 0x08; a node is a type byte, its key up to a 0x00, and its
// value: a nested list (type 0), a text up to a 0x00 (1), a little-endian int32 (2), or 4 (3) or 8 (7) raw bytes.
// A whole file is one list. Every byte of the file lands in the tree, so writing back a parsed tree gives the
// same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

inline constexpr std::uint8_t kVdfMap = 0;
inline constexpr std::uint8_t kVdfString = 1;
inline constexpr std::uint8_t kVdfInt = 2;
inline constexpr std::uint8_t kVdfRaw4 = 3;
inline constexpr std::uint8_t kVdfRaw8 = 7;
inline constexpr std::uint8_t kVdfListEnd = 8;  // ends a node list; never a node's type

// Lists nested deeper than this, or holding more nodes in all, are not a list of shortcuts.
inline constexpr int kMaxVdfDepth = 64;
inline constexpr std::uint64_t kMaxVdfNodes = 1u << 20;

struct VdfNode {
  std::uint8_t type = kVdfString;
  std::string key;                  // the bytes up to the file's 0x00
  std::string text;                 // a string node's value
  std::int32_t number = 0;          // an integer node's value
  std::vector<std::uint8_t> raw;    // a type 3 or 7 node's 4 or 8 bytes, as read
  std::vector<VdfNode> children;    // a map's nodes, in file order
};

// Where a parse stands in the bytes, with what the caps count.
struct VdfReader {
  std::string_view bytes;
  std::uint64_t position = 0;
  int depth = 0;
  std::uint64_t nodes = 0;
};

// Parses a whole file: true only when the top-level list parsed and every byte was used. Safe on any bytes;
// an empty file, an unknown type, a missing 0x00 or 0x08, a value past the end, leftover bytes, or nesting or a
// node count past the caps all make it false.
bool ParseBinaryVdf(std::string_view bytes, std::vector<VdfNode>& tree);

// Reads one node list at the reader's position, maps recursively, and moves past its 0x08.
bool ParseVdfNodes(VdfReader& reader, std::vector<VdfNode>& list);

// The bytes from the position up to the next 0x00; the position moves past it. False when there is none.
bool ReadVdfCString(VdfReader& reader, std::string& text);

// Appends the list in the binary form, ending with 0x08.
void WriteBinaryVdf(const std::vector<VdfNode>& list, std::string& bytes);

// True when the two keys have the same length and the same bytes with A-Z folded to a-z.
bool VdfKeyEquals(std::string_view a, std::string_view b);

// The first node whose key equals `key` ignoring ASCII case, or null.
VdfNode* FindVdfChild(std::vector<VdfNode>& list, std::string_view key);
const VdfNode* FindVdfChild(const std::vector<VdfNode>& list, std::string_view key);

// The first node with that key becomes a string node holding `text`; without one, a string node is appended.
void SetVdfString(std::vector<VdfNode>& list, std::string_view key, std::string_view text);

VdfNode MakeVdfInt(std::string_view key, std::int32_t number);
VdfNode MakeVdfString(std::string_view key, std::string_view text);
VdfNode MakeVdfMap(std::string_view key);

}  // namespace qst
