// The simulated game session: plays the game's side on the host so that the
// main library runs as it would inside the client.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/platform/platform.h"

namespace {

// A game folder of its own under the temporary folder, with the client's
// "Data" folder in it.
std::string MakeGameFolder() {
    namespace platform = ashen::platform;
    for (unsigned n = 0;; ++n) {
        const std::string folder =
            platform::TempFolder() + "tarnwick-game-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(n);
        if (platform::MakeFolder(folder) != platform::kOk) continue;
        platform::MakeFolder(folder + "/Data");
        return folder + "/";
    }
}

}  // namespace

int main() {
    const std::string game = MakeGameFolder();
    std::printf("sim: game folder %s\n", game.c_str());
    std::printf("sim: the module host is not built yet, so there is nothing to start: no ticks, frames or messages run\n");
    std::error_code ignored;
    std::filesystem::remove_all(game, ignored);
    return 0;
}
