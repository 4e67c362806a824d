// The TrueType font the overlay carries in the library's data (Roboto
// Medium), put there by the build.
#pragma once

namespace ashen::overlay {

extern const unsigned char kFontData[];
extern const unsigned kFontSize;

}  // namespace ashen::overlay
