#include "update/jpeg_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qst {
namespace {

constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kDqt = 0xDB;
constexpr unsigned char kDht = 0xC4;
constexpr unsigned char kSofProgressive = 0xC2;
constexpr std::size_t kTables = 4;

// Markers that stand alone, without a length: TEM, the restart markers and SOI.
bool StandsAlone(unsigned char marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// Start-of-frame markers: C0 to CF but DHT, JPG and DAC.
bool IsFrame(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC;
}

struct Component {
  unsigned char id = 0;
  unsigned char quantization = 0;
  bool coded = false;  // a scan set every block of it: any baseline scan, or a first DC scan of a progressive frame
};

struct Tables {
  std::array<bool, kTables> quantization{};
  std::array<bool, kTables> dc{};
  std::array<bool, kTables> ac{};
};

unsigned char At(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

bool ReadQuantization(std::string_view segment, Tables& tables) {
  for (std::size_t p = 0; p < segment.size();) {
    const unsigned char precision = At(segment, p) >> 4;
    const unsigned char table = At(segment, p) & 15;
    const std::size_t size = precision == 0 ? 64 : 128;
    if (precision > 1 || table >= kTables || segment.size() - p - 1 < size) return false;
    tables.quantization[table] = true;
    p += 1 + size;
  }
  return true;
}

bool ReadHuffman(std::string_view segment, Tables& tables) {
  for (std::size_t p = 0; p < segment.size();) {
    const unsigned char kind = At(segment, p) >> 4;
    const unsigned char table = At(segment, p) & 15;
    if (kind > 1 || table >= kTables || segment.size() - p - 1 < 16) return false;
    std::size_t values = 0;
    for (std::size_t k = 1; k <= 16; ++k) values += At(segment, p + k);
    if (segment.size() - p - 17 < values) return false;
    (kind == 0 ? tables.dc : tables.ac)[table] = true;
    p += 17 + values;
  }
  return true;
}

bool ReadFrame(std::string_view segment, std::vector<Component>& components) {
  if (segment.size() < 6) return false;
  const std::size_t count = At(segment, 5);
  if (count == 0 || segment.size() < 6 + 3 * count) return false;
  for (std::size_t c = 0; c < count; ++c) {
    Component component;
    component.id = At(segment, 6 + 3 * c);
    component.quantization = At(segment, 8 + 3 * c);
    if (component.quantization >= kTables) return false;
    components.push_back(component);
  }
  return true;
}

// A scan's header against the tables defined so far: a baseline scan decodes with both Huffman tables of each
// component, a progressive one with the DC table in a first DC scan, none in a DC refinement, the AC table else.
bool ReadScan(std::string_view segment, bool progressive, const Tables& tables, std::vector<Component>& components) {
  if (segment.empty()) return false;
  const std::size_t count = At(segment, 0);
  if (count == 0 || segment.size() < 1 + 2 * count + 3) return false;
  const unsigned char spectral_start = At(segment, 1 + 2 * count);
  const unsigned char approximation_high = At(segment, 3 + 2 * count) >> 4;
  const bool uses_dc = !progressive || (spectral_start == 0 && approximation_high == 0);
  const bool uses_ac = !progressive || spectral_start != 0;
  for (std::size_t c = 0; c < count; ++c) {
    const unsigned char id = At(segment, 1 + 2 * c);
    const unsigned char dc = At(segment, 2 + 2 * c) >> 4;
    const unsigned char ac = At(segment, 2 + 2 * c) & 15;
    Component* component = nullptr;
    for (Component& candidate : components) {
      if (candidate.id == id) component = &candidate;
    }
    if (component == nullptr || !tables.quantization[component->quantization]) return false;
    if (uses_dc && (dc >= kTables || !tables.dc[dc])) return false;
    if (uses_ac && (ac >= kTables || !tables.ac[ac])) return false;
    if (uses_dc) component->coded = true;
  }
  return true;
}

}  // namespace

bool JpegDefinesItsTables(std::string_view bytes) {
  if (bytes.size() < 2 || At(bytes, 0) != 0xFF || At(bytes, 1) != kSoi) return false;
  Tables tables;
  std::vector<Component> components;
  bool progressive = false;
  bool scanned = false;
  std::size_t i = 2;
  while (i + 1 < bytes.size()) {
    // Bytes before a marker are passed over, as the decoder passes them: fill bytes, or a scan's coded data in
    // which 0xFF is followed by 0x00 or a restart marker.
    if (At(bytes, i) != 0xFF || At(bytes, i + 1) == 0xFF) {
      ++i;
      continue;
    }
    const unsigned char marker = At(bytes, i + 1);
    i += 2;
    if (marker == 0x00 || StandsAlone(marker)) continue;
    if (marker == kEoi) break;
    if (bytes.size() - i < 2) return false;
    const std::size_t length = (static_cast<std::size_t>(At(bytes, i)) << 8) | At(bytes, i + 1);
    if (length < 2 || bytes.size() - i < length) return false;
    const std::string_view segment = bytes.substr(i + 2, length - 2);
    i += length;
    bool ok = true;
    if (marker == kDqt) {
      ok = ReadQuantization(segment, tables);
    } else if (marker == kDht) {
      ok = ReadHuffman(segment, tables);
    } else if (IsFrame(marker)) {
      ok = components.empty() && ReadFrame(segment, components);
      progressive = marker == kSofProgressive;
    } else if (marker == kSos) {
      ok = !components.empty() && ReadScan(segment, progressive, tables, components);
      scanned = true;
    }
    if (!ok) return false;
  }
  if (!scanned) return false;
  for (const Component& component : components) {
    if (!component.coded) return false;
  }
  return true;
}

}  // namespace qst
