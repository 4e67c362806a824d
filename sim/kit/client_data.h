// The game client's "Data" folder for the simulated session and the tests: a
// few records in each of the nine named-field record tables, and a few
// entries of the recipes and the feats.
#pragma once

#include <string>

namespace ashen::sim {

// Writes the files into `folder` (which ends in a separator).
// False when one could not be written.
bool WriteClientData(const std::string& folder);

}  // namespace ashen::sim
