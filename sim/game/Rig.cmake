# The stand-in game's Direct3D side (sim/game/rig.cpp), shared by the stand-in
# game, the overlay's rig tests and the benchmarks under wine64.
if(NOT TARGET stand_in_rig)
  add_library(stand_in_rig STATIC ${CMAKE_SOURCE_DIR}/sim/game/rig.cpp ${CMAKE_SOURCE_DIR}/sim/game/rig.h)
  target_include_directories(stand_in_rig PUBLIC ${CMAKE_SOURCE_DIR})
  target_include_directories(stand_in_rig SYSTEM PRIVATE /usr/include/stb)
  target_link_libraries(stand_in_rig PUBLIC d3d9 iphlpapi)
  tarnwick_warnings(stand_in_rig)
endif()
