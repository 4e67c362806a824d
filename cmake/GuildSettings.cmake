# The guild site's build option, written into a source file of the build
# folder: the HTTPS address of the guild's web site that Guild Hall speaks to
# (empty: Guild Hall sends nothing and says that no guild site is set).
set(TARNWICK_GUILD_SITE "" CACHE STRING "HTTPS address of the guild's web site; empty: no guild site")

if(NOT TARNWICK_GUILD_SITE STREQUAL "" AND NOT TARNWICK_GUILD_SITE MATCHES "^https://[^/?#]+$")
  message(FATAL_ERROR "TARNWICK_GUILD_SITE must be an https:// address of a host, without a path")
endif()
if(TARNWICK_GUILD_SITE MATCHES "[\"\\\\]")
  message(FATAL_ERROR "TARNWICK_GUILD_SITE holds a quote or a backslash")
endif()

set(TARNWICK_GUILD_SETTINGS_SOURCE ${TARNWICK_GENERATED_DIR}/guild_settings.cpp)
configure_file(${CMAKE_CURRENT_LIST_DIR}/guild_settings.cpp.in ${TARNWICK_GUILD_SETTINGS_SOURCE} @ONLY)
