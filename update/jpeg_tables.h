#pragma once
// The table segments of a JPEG checked against what its frame and scans use, before the decoder library sees the
// file. The library takes a quantization or Huffman table that no segment defined, or the blocks of a component
// that no scan coded, from memory it never set: a damaged file would decode to pixels of whatever that memory
// held, different at each try.
#include <string_view>

namespace qst {

// True when the JPEG `bytes` (from its start-of-image marker) has one frame, at least one scan, every table a scan
// uses defined by a DQT or DHT segment before that scan (the quantization table of each of its components, and
// the DC and AC Huffman tables as the scan's kind uses them), and every component of the frame in a scan that sets
// all of its blocks (any scan of a baseline frame, a first DC scan of a progressive one).
// False as well for segments that cannot be followed: a length that runs past the end, an unknown table number.
bool JpegDefinesItsTables(std::string_view bytes);

}  // namespace qst
