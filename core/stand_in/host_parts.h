// The least of the module host's own later parts (profiles, carried notes,
// crash handling, freeze watch) that the start, the tick, creation and saving
// call. Each goes when its real part is built; the names and arguments are
// theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ashen {
class Module;
}

namespace ashen::internal {


// ---- carried notes ---------------------------------------------------------
extern const char* g_sessionEnd;
void ReadCarried();
void EndAutomationLeftovers();
void NoteOnForAutomation();
void NoteOnForPlayer();

}  // namespace ashen::internal
