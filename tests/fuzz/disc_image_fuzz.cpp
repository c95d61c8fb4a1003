// The PlayStation disc reader on any image: the SYSTEM.CNF it finds is at most its cap and is bytes of the image,
// and the serial read from any SYSTEM.CNF text is an upper-case name without folder, version or dots, which lines
// before the BOOT line do not change.
#include "fuzz/fuzz_target.h"
#include "install/psx_disc_iso.h"
#include "install/psx_disc_serial.h"
#include "support/psx_disc_builder.h"
#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

void CheckSerial(const std::string& serial) {
  QST_FUZZ_CHECK(serial.find_first_of(".\\:/;abcdefghijklmnopqrstuvwxyz") == std::string::npos);
}

// The image up to the end of its SYSTEM.CNF sector: the reader looks no further, so the rest only slows the run.
std::string Image(const test::PsxDiscSpec& spec) {
  test::TempDir dir;
  const test::PsxDisc disc = test::WritePsxDisc(dir.path(), spec);
  const std::string image = test::ReadFile(disc.image_path);
  return image.substr(0, (disc.system_cnf_sector + 1) * test::SectorSize(spec.layout));
}

}  // namespace

std::vector<std::string> Seeds() {
  using test::SectorLayout;
  test::PsxDiscSpec spec;
  spec.serial = "QRSU-00417";
  std::vector<std::string> seeds;
  for (SectorLayout layout : {SectorLayout::kRawMode2, SectorLayout::kRawMode1, SectorLayout::kPlain2048}) {
    spec.layout = layout;
    seeds.push_back(Image(spec));
  }
  // A root directory of several sectors, SYSTEM.CNF in its second.
  spec.filler_before = 60;
  spec.system_cnf = "BOOT=cdrom0:\\slus_123.45;1\nVMODE = PAL\n";
  seeds.push_back(Image(spec));
  return seeds;
}

void CheckInput(std::string_view input) {
  const std::string path = ScratchDir() + "/image.bin";
  test::WriteFile(path, std::string(input));
  const std::string system_cnf = hub::ReadSystemCnf(path);
  QST_FUZZ_CHECK(system_cnf.size() <= hub::kMaxSystemCnfBytes);
  QST_FUZZ_CHECK(input.find(system_cnf) != std::string_view::npos);
  CheckSerial(hub::SerialFromSystemCnf(system_cnf));

  // The text reader on the bytes themselves.
  const std::string text(input);
  const std::string serial = hub::SerialFromSystemCnf(text);
  CheckSerial(serial);
  QST_FUZZ_CHECK(hub::SerialFromSystemCnf("VMODE = NTSC\r\nno setting here\n" + text) == serial);
}

}  // namespace qst::fuzz
