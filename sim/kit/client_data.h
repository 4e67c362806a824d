// The game client's "Data" folder for the simulated session and the tests: a
// few records in each of the nine named-field record tables.
#pragma once

#include <string>

namespace ashen::sim {

// Writes the nine record files into `folder` (which ends in a separator).
// False when one could not be written.
bool WriteClientData(const std::string& folder);

}  // namespace ashen::sim
