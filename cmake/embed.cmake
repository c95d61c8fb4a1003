# Turns a binary file into a C++ source holding its bytes (qst::hub::kHubPicture and its size).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\nnamespace qst::hub {\nextern const unsigned char kHubPicture[];\nextern const std::size_t kHubPictureSize;\nalignas(16) const unsigned char kHubPicture[] = {\n${bytes}\n};\nconst std::size_t kHubPictureSize = ${size};\n}\n")
