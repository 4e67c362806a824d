// StationsRecorder: once a second, the crafting stations standing on the
// player's map (anvils, forges, wells...) go into the Stations store by the
// kinds list `stations::g_kinds`. Not a registered module: the Knowledge
// module hosts its one instance (Instance), forwards its load, save and tick
// and shows its page as the tab "Stations".
#pragma once

#include <cstddef>
#include <string>

namespace ashen {
class Module;
}

namespace ashen::stations_recorder {

inline constexpr size_t kKindsEditSize = 320;

// "1 station known", "0 stations known".
std::string StatusText(size_t rows);

namespace detail {
// The one recorder as first made: on, no kinds cache, no scan due.
void Forget();
}  // namespace detail

}  // namespace ashen::stations_recorder

class StationsRecorder {
public:
    // The one StationsRecorder, made on the first call.
    static ashen::Module& Instance();
};
