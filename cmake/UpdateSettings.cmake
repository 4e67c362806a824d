# The self-update's two build options, written into a source file of the
# build folder: the public key that update manifests must be signed for (a
# PEM file; only its public half is ever held here) and the update site's
# HTTPS address (empty: the update job looks for nothing).
set(TARNWICK_UPDATE_KEY_FILE "${CMAKE_SOURCE_DIR}/core/update/update_key.pem" CACHE FILEPATH
  "PEM public key (P-256) that update manifests are signed for")
set(TARNWICK_UPDATE_SITE "" CACHE STRING "HTTPS address of the update site; empty: no updates")

file(READ "${TARNWICK_UPDATE_KEY_FILE}" TARNWICK_UPDATE_KEY)
string(LENGTH "${TARNWICK_UPDATE_KEY}" _key_length)
if(NOT _key_length EQUAL 178 OR NOT TARNWICK_UPDATE_KEY MATCHES "^-----BEGIN PUBLIC KEY-----\n[A-Za-z0-9+/]+\n[A-Za-z0-9+/=]+\n-----END PUBLIC KEY-----\n$")
  message(FATAL_ERROR "${TARNWICK_UPDATE_KEY_FILE} is no PEM public key of 178 characters in four lines")
endif()
if(TARNWICK_UPDATE_KEY MATCHES "PRIVATE")
  message(FATAL_ERROR "${TARNWICK_UPDATE_KEY_FILE} holds a private key")
endif()
if(NOT TARNWICK_UPDATE_SITE STREQUAL "" AND NOT TARNWICK_UPDATE_SITE MATCHES "^https://[^/?#]+")
  message(FATAL_ERROR "TARNWICK_UPDATE_SITE must be an https:// address")
endif()
if(TARNWICK_UPDATE_SITE MATCHES "[\"\\\\]")
  message(FATAL_ERROR "TARNWICK_UPDATE_SITE holds a quote or a backslash")
endif()

string(REPLACE "\n" "\\n" TARNWICK_UPDATE_KEY_LITERAL "${TARNWICK_UPDATE_KEY}")
set(TARNWICK_UPDATE_SETTINGS_SOURCE ${TARNWICK_GENERATED_DIR}/update_settings.cpp)
configure_file(${CMAKE_CURRENT_LIST_DIR}/update_settings.cpp.in ${TARNWICK_UPDATE_SETTINGS_SOURCE} @ONLY)
