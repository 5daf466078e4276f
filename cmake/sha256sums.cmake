# Writes SHA256SUMS for the given files, one "<hash>  <name>" line each, as
# sha256sum writes it and `sha256sum -c` checks it; the names are those
# beside the file, without their folders. A file named that is missing is an error.
#   cmake -DOUTPUT=<folder>/SHA256SUMS "-DFILES=a;b" -P sha256sums.cmake
cmake_minimum_required(VERSION 3.25)
set(text "")
foreach(file IN LISTS FILES)
  if(file STREQUAL "")
    continue()
  endif()
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file}: not built, so it has no checksum")
  endif()
  file(SHA256 "${file}" hash)
  get_filename_component(name "${file}" NAME)
  string(APPEND text "${hash}  ${name}\n")
endforeach()
file(WRITE "${OUTPUT}.part" "${text}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
