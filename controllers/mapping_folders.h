#pragma once

#include <string>
#include <vector>

#include "controllers/mapping.h"

namespace turnova {

// Where mapping files live: the user's own folder, then the folder the package ships.
struct MappingFolders {
  std::string user;    // ~/.config/Sorvelo/Turnova/controllers
  std::string shared;  // /usr/share/sorvelo-turnova/controllers
};
MappingFolders defaultMappingFolders();

struct LoadedMappings {
  std::vector<ControllerMapping> mappings;
  // One message per file that was skipped.
  std::vector<std::string> errors;
};
// Every "*.json" of both folders, in name order, the user's first; a shipped file the user's
// folder holds one of the same name of is left out.
LoadedMappings loadMappings(const MappingFolders& folders);

// Writes the mapping to its file when that is in the user's folder, else to a new one there
// (named after the mapping's file or its port), and sets the mapping's file. The error's text,
// empty when it was written.
std::string saveMapping(ControllerMapping& mapping, const MappingFolders& folders);

}  // namespace turnova
