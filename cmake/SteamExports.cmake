# The export names of the game's Steam API library, one a line in
# loader/steam_api.exports; line N is ordinal N. The loader's definition file,
# the stand-in Steam API library and the tests are all made from this list.
set(TARNWICK_STEAM_EXPORTS "${CMAKE_SOURCE_DIR}/loader/steam_api.exports")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TARNWICK_STEAM_EXPORTS}")

# The names in list order. The list must be in ascending byte order, so that
# the ordinals follow the order of the names.
function(tarnwick_steam_exports out)
  file(STRINGS "${TARNWICK_STEAM_EXPORTS}" _names)
  set(_sorted ${_names})
  list(SORT _sorted COMPARE STRING CASE SENSITIVE)
  if(NOT _names STREQUAL _sorted)
    message(FATAL_ERROR "${TARNWICK_STEAM_EXPORTS} is not in ascending byte order")
  endif()
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

# Whether an export name is a variable rather than a function.
function(tarnwick_steam_export_is_data name out)
  if(name MATCHES "^g_")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Writes `content` to `path` only when it differs, so that nothing is rebuilt
# for an unchanged list.
function(tarnwick_write_if_changed path content)
  file(WRITE "${path}.new" "${content}")
  configure_file("${path}.new" "${path}" COPYONLY)
  file(REMOVE "${path}.new")
endfunction()
