# Built-in game data: each table is a tab-separated file under data/ that the
# build turns into a constant table of the library.
#
# The file's first line that is not a comment ("#") names the columns, each
# as name:text or name:int; every further line is one row. The generated
# source defines `<variable>` as a std::span over the rows, each row written
# as a brace list of its cells in column order, in the namespace given. With
# SWAPPABLE the span itself is not const, so that tests can put a table of
# their own in its place; the rows stay constant either way.
function(tarnwick_data_table target tsv header namespace row_type variable)
  set(_swappable OFF)
  if("SWAPPABLE" IN_LIST ARGN)
    set(_swappable ON)
  endif()
  get_filename_component(_name ${tsv} NAME_WE)
  set(_out ${CMAKE_BINARY_DIR}/generated/data/${_name}.cpp)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${tsv} -DOUT=${_out} -DHEADER=${header}
            -DNAMESPACE=${namespace} -DROW_TYPE=${row_type} -DVARIABLE=${variable} -DSWAPPABLE=${_swappable}
            -P ${CMAKE_SOURCE_DIR}/cmake/data_table.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${tsv} ${CMAKE_SOURCE_DIR}/cmake/data_table.cmake
    COMMENT "Generating the built-in table ${variable} from ${tsv}")
  target_sources(${target} PRIVATE ${_out})
  # Each generated table stands alone: its rows are one constant array.
  set_source_files_properties(${_out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
