// The self-update's build options (cmake/UpdateSettings.cmake).
#pragma once

namespace ashen::update_logic::settings {

// The PEM public key that update manifests are signed for.
extern const char kPublicKey[];
// The update site's HTTPS address; empty when none is set.
extern const char kUpdateSite[];

}  // namespace ashen::update_logic::settings
