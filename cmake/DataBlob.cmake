# Built-in binary data: a file under data/ that the build turns into a byte
# table of the library, reached through a std::span that tests may point at
# bytes of their own. Without the file the span is empty; adding the file
# later makes the build configure again.
function(tarnwick_data_blob target file header namespace variable)
  set(_in ${CMAKE_SOURCE_DIR}/${file})
  string(MAKE_C_IDENTIFIER ${variable} _id)
  set(_out ${CMAKE_BINARY_DIR}/generated/data/${_id}.cpp)
  file(GLOB _present CONFIGURE_DEPENDS ${_in})
  set(_depends ${CMAKE_SOURCE_DIR}/cmake/data_blob.cmake)
  if(_present)
    list(APPEND _depends ${_in})
  else()
    set(_in "")
  endif()
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${_in} -DOUT=${_out} -DHEADER=${header} -DNAMESPACE=${namespace}
            -DVARIABLE=${variable} -P ${CMAKE_SOURCE_DIR}/cmake/data_blob.cmake
    DEPENDS ${_depends}
    COMMENT "Generating the built-in bytes ${variable} from ${file}")
  target_sources(${target} PRIVATE ${_out})
  set_source_files_properties(${_out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
