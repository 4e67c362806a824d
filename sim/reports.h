// What the simulated session says of the real modules: a line whenever a
// module's status text, or what it keeps, changes; and at the end what each
// module's tick and drawing cost.
#pragma once

namespace ashen::sim {

// Prints what changed since the last call. Under the host lock.
void ReportModules();
// The host's cost record of every module: its ticks and its drawing.
void PrintModuleCosts();

}  // namespace ashen::sim
