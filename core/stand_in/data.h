// Stand-in for the client data tables: the data folder and the read-ahead.
#pragma once

#include <string>

namespace ashen::data {

// The game's data folder: the current folder followed by "Data\".
std::string Folder();
// Reads the tables ahead of their first use; the stand-in has none to read.
void Preload(const std::string& folder);

}  // namespace ashen::data
