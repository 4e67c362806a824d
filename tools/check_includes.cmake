# Includes run one way between the library's levels, lowest first: core/
# (with data/ and the loader's loader/), learned/, places/, modules/. A file
# of a level includes from its own level and below only, and no file of the
# library includes the folders around it (sim/, tests/, bench/, fuzz/,
# tools/). Names each offending include as file:line and fails.
#   cmake -DROOT=<the source folder> -P tools/check_includes.cmake
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<the source folder> -P check_includes.cmake")
endif()

set(_levels core:0 data:0 loader:0 learned:1 places:2 modules:3)
# Any other folder of the tree counts above every level.
set(_outside 4)

# The level of a path from the top folder, in `out`.
function(level_of path out)
  string(REGEX REPLACE "/.*$" "" _top "${path}")
  foreach(_pair ${_levels})
    string(REPLACE ":" ";" _pair ${_pair})
    list(GET _pair 0 _folder)
    if(_top STREQUAL _folder)
      list(GET _pair 1 _level)
      set(${out} ${_level} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} ${_outside} PARENT_SCOPE)
endfunction()

set(_offences)
foreach(_folder core data learned places modules)
  file(GLOB_RECURSE _files RELATIVE ${ROOT} ${ROOT}/${_folder}/*.h ${ROOT}/${_folder}/*.cpp)
  foreach(_file ${_files})
    level_of(${_file} _own)
    get_filename_component(_dir ${_file} DIRECTORY)
    # One list item per line: the text's own list separators and brackets
    # (which would hold items together) are put aside first.
    file(READ ${ROOT}/${_file} _text)
    string(REPLACE ";" "," _text "${_text}")
    string(REPLACE "[" "(" _text "${_text}")
    string(REPLACE "]" ")" _text "${_text}")
    string(REPLACE "\n" ";" _lines "${_text}")
    set(_number 0)
    foreach(_line IN LISTS _lines)
      math(EXPR _number "${_number} + 1")
      if(NOT _line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
        continue()
      endif()
      set(_name ${CMAKE_MATCH_1})
      # A name is looked up beside the file, then from the top folder, as
      # the compiler does; names of neither (system and generated headers)
      # are not the tree's.
      if(EXISTS ${ROOT}/${_dir}/${_name} AND _line MATCHES "\"")
        set(_path ${_dir}/${_name})
      elseif(EXISTS ${ROOT}/${_name})
        set(_path ${_name})
      else()
        continue()
      endif()
      cmake_path(NORMAL_PATH _path)
      level_of(${_path} _level)
      if(_level GREATER _own)
        string(STRIP "${_line}" _shown)
        list(APPEND _offences "${_file}:${_number}: ${_shown}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_offences)
  list(LENGTH _offences _count)
  list(JOIN _offences "\n" _listed)
  message(FATAL_ERROR
    "${_count} include(s) against the levels (core/ with data/, then learned/, places/, modules/; "
    "a file includes from its own level and below):\n${_listed}")
endif()
