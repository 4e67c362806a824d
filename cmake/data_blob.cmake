# Turns one binary data file into a C++ source; see DataBlob.cmake.
# Arguments: IN (empty: no file), OUT, HEADER, NAMESPACE, VARIABLE.
set(_bytes "0x00,")
set(_size 0)
if(NOT IN STREQUAL "")
  file(READ ${IN} _hex HEX)
  file(SIZE ${IN} _size)
  if(_size GREATER 0)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
    string(REGEX REPLACE "((0x..,){32})" "\\1\n" _bytes "${_bytes}")
  endif()
endif()
string(MAKE_C_IDENTIFIER "k_${VARIABLE}_bytes" _array)
file(WRITE ${OUT}.new "// Made by the build from the file of built-in data (${_size} bytes).
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {
const unsigned char ${_array}[] = {
${_bytes}
};
}  // namespace

std::span<const unsigned char> ${VARIABLE}(${_array}, ${_size});

}  // namespace ${NAMESPACE}
")
configure_file(${OUT}.new ${OUT} COPYONLY)
file(REMOVE ${OUT}.new)
