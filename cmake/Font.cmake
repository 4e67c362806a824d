# The font the overlay carries: Roboto Medium from Debian's fonts-roboto-unhinted,
# turned into a byte table of the main library's data at configure time.
include(${CMAKE_CURRENT_LIST_DIR}/SteamExports.cmake)

set(TARNWICK_FONT_FILE "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf"
  CACHE FILEPATH "The TrueType font the overlay carries")
if(NOT EXISTS "${TARNWICK_FONT_FILE}")
  message(FATAL_ERROR "${TARNWICK_FONT_FILE} not found: run tools/setup.sh")
endif()

set(TARNWICK_FONT_SOURCE "${CMAKE_BINARY_DIR}/generated/overlay_font.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TARNWICK_FONT_FILE}")
file(READ "${TARNWICK_FONT_FILE}" _font_hex HEX)
file(SIZE "${TARNWICK_FONT_FILE}" _font_size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _font_bytes "${_font_hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
  _font_bytes "${_font_bytes}")
tarnwick_write_if_changed("${TARNWICK_FONT_SOURCE}" "// Made by the build from ${TARNWICK_FONT_FILE}.
#include \"core/overlay/font.h\"

namespace ashen::overlay {

const unsigned char kFontData[] = {
${_font_bytes}
};
const unsigned kFontSize = ${_font_size};

}  // namespace ashen::overlay
")
