# Built-in game data: each table is a tab-separated file under data/ that the
# build turns into a constant table of the library.
#
# The file's first line that is not a comment ("#") names the columns, each
# as name:text or name:int; every further line is one row. The generated
# source defines `<variable>` as a std::span over the rows, each row written
# as a brace list of its cells in column order, in the namespace given.
function(tarnwick_data_table target tsv header namespace row_type variable)
  get_filename_component(_name ${tsv} NAME_WE)
  set(_out ${CMAKE_BINARY_DIR}/generated/data/${_name}.cpp)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${tsv} -DOUT=${_out} -DHEADER=${header}
            -DNAMESPACE=${namespace} -DROW_TYPE=${row_type} -DVARIABLE=${variable}
            -P ${CMAKE_SOURCE_DIR}/cmake/data_table.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${tsv} ${CMAKE_SOURCE_DIR}/cmake/data_table.cmake
    COMMENT "Generating the built-in table ${variable} from ${tsv}")
  target_sources(${target} PRIVATE ${_out})
endfunction()
