# Writes the source of the loader's two markers: "Tarnwick|loader|" with a
# fingerprint of the loader's code (the first 16 hexadecimal digits of a
# SHA-256 over its source files) and the marker of the build it ships with.
#   cmake -DOUT=<file.cpp> -DBUILD_MARKER=<text> -DSOURCES=<list file> -P markers.cmake
# The list file names the source files, one a line.
file(STRINGS "${SOURCES}" _files)
set(_sums "")
foreach(_file ${_files})
  file(SHA256 "${_file}" _sum)
  string(APPEND _sums "${_sum}\n")
endforeach()
string(SHA256 _code "${_sums}")
string(SUBSTRING "${_code}" 0 16 _code)
set(_marker "Tarnwick|loader|${_code}|")
file(WRITE "${OUT}.new" "// Made by the build. The loader's marker tells the main library's update
// whether the loader's code changed; the build marker names the build the
// loader ships with. The loader's own code never reads them.
extern \"C\" {
__attribute__((used)) extern const char kTarnwickLoaderMarker[] = \"${_marker}\";
__attribute__((used)) extern const char kTarnwickBuildMarker[] = \"${BUILD_MARKER}\";
}
")
configure_file("${OUT}.new" "${OUT}" COPYONLY)
file(REMOVE "${OUT}.new")
file(WRITE "${OUT}.txt.new" "${_marker}")
configure_file("${OUT}.txt.new" "${OUT}.txt" COPYONLY)
file(REMOVE "${OUT}.txt.new")
