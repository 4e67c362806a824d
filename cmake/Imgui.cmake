# Dear ImGui, unpacked by tools/setup.sh. The host build has the core only; the
# Windows builds add the Direct3D 9 and Win32 back ends. Draw indices are 32-bit;
# core/overlay/imgui_config.h says where a failed IM_ASSERT goes.
if(NOT EXISTS "${TARNWICK_IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "Dear ImGui not found in ${TARNWICK_IMGUI_DIR}: run tools/setup.sh")
endif()

set(_imgui_sources
  ${TARNWICK_IMGUI_DIR}/imgui.cpp
  ${TARNWICK_IMGUI_DIR}/imgui_draw.cpp
  ${TARNWICK_IMGUI_DIR}/imgui_tables.cpp
  ${TARNWICK_IMGUI_DIR}/imgui_widgets.cpp)
if(WIN32)
  list(APPEND _imgui_sources
    ${TARNWICK_IMGUI_DIR}/backends/imgui_impl_dx9.cpp
    ${TARNWICK_IMGUI_DIR}/backends/imgui_impl_win32.cpp)
endif()

add_library(imgui STATIC ${_imgui_sources})
target_include_directories(imgui SYSTEM PUBLIC ${TARNWICK_IMGUI_DIR} ${TARNWICK_IMGUI_DIR}/backends)
target_compile_definitions(imgui PUBLIC "ImDrawIdx=unsigned int" IMGUI_DISABLE_OBSOLETE_FUNCTIONS
  IMGUI_USER_CONFIG="core/overlay/imgui_config.h")
# The user config: where a failed IM_ASSERT goes.
target_include_directories(imgui PUBLIC ${CMAKE_SOURCE_DIR})
if(NOT WIN32)
  set_target_properties(imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)
else()
  target_link_libraries(imgui PUBLIC imm32 dwmapi gdi32)
  # The overlay has no gamepad navigation: the Win32 back end loads no XInput
  # library, which it would free again at every stop while that library's
  # own threads may still run (wine's does).
  target_compile_definitions(imgui PRIVATE IMGUI_IMPL_WIN32_DISABLE_GAMEPAD)
endif()
