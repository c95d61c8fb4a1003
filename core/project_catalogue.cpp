// The fixed catalogue of the maker's recompiled ports, shown on the projects page.
#include "core/hub_config.h"

namespace qst::hub {

const std::vector<ProjectEntry>& ProjectCatalogue() {
  // Built on first use rather than at namespace scope: the global record copies it during static initialisation,
  // and a function-local static is ready whatever order the program's files are initialised in.
  static const std::vector<ProjectEntry> catalogue = {
      {"Gorlath Diroduredi", "Quarrystone", "gorlath-recompiled",
       "https://pictures.gridvault.example/grid/eccebbd126ca8d47febd3527a8ad9e37.png",
       "https://pictures.gridvault.example/hero/c2dc5a282943fa0998295ee03ee0c091.png", true},
      {"Quillmoor Castle Diroduredi", "Quarrystone", "quillmoor-castle-recompiled",
       "https://pictures.gridvault.example/grid/77b2b353d3e68de96271c1d6d7544e57.png", "", false},
      {"Vantaro Skies Diroduredi", "Quarrystone", "vantaro-skies-recompiled",
       "https://pictures.gridvault.example/grid/c15fb41daad2b6e206a4f76cb0d83403.png", "", false},
      {"Bramblehop Quest Diroduredi", "Quarrystone", "bramblehop-quest-recompiled",
       "https://pictures.gridvault.example/grid/7a4688383b43551e46165b48ec6c3dd4.png", "", false},
      {"Hexwood Rally Diroduredi", "Quarrystone", "hexwood-rally-recompiled",
       "https://pictures.gridvault.example/grid/bcf57b3fdb9bf95076069cc9edd2ab43.png", "", false},
      {"Sprocketta and Brindle Diroduredi", "Quarrystone", "sprocketta-brindle-recompiled",
       "https://pictures.gridvault.example/grid/4e859d2040b0abb68d92d99aaf31d4cf.png", "", false},
      {"Orbital Oddjobs Diroduredi", "Quarrystone", "orbital-oddjobs-recompiled",
       "https://pictures.gridvault.example/grid/1ace9aaa99dee59506b68811bf9020f5.png", "", false},
      {"Zephyrine Drift Diroduredi", "Quarrystone", "zephyrine-drift-recompiled", "", "", false},
      {"Lanternfall Diroduredi", "Mossgrave", "lanternfall-recomp",
       "https://pictures.gridvault.example/grid/f6de45522fddf893a23280359c2b7490.png", "", false},
  };
  return catalogue;
}

}  // namespace qst::hub
