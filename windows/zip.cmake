# Writes the portable zip: the programs, the Windows readme (a plain text for
# the one who double-clicks it, not the developers' Markdown), the description
# of the check letters and the licence as text files with CR LF line ends,
# which every Windows editor shows as lines.
# The folder it stages them in is what the MSI installs too.
#   cmake -DSOURCE=<tree> -DSTAGE=<folder> -DZIP=<file.zip> -DSTRIP=<strip> "-DPROGRAMS=a.exe|b.exe" -P zip.cmake
cmake_minimum_required(VERSION 3.25)

function(write_text name text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  # UTF-8 with its mark, which older Notepads need to show Cyrillic.
  string(ASCII 239 187 191 mark)
  file(WRITE "${STAGE}/${name}" "${mark}${text}")
endfunction()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")

string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
set(names "")
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name "${program}" NAME)
  file(COPY_FILE "${program}" "${STAGE}/${name}")
  execute_process(COMMAND "${STRIP}" --strip-all "${STAGE}/${name}" COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND names "${name}")
endforeach()

file(READ "${SOURCE}/packaging/windows/README.txt" readme)
write_text(README.txt "${readme}")
list(APPEND names README.txt)
# lumetra-cli's manual sends readers of check letters to this description.
file(READ "${SOURCE}/docs/check-letters.md" letters)
write_text(check-letters.txt "${letters}")
list(APPEND names check-letters.txt)

# The licence, from the Debian copyright file: its Copyright line and the
# text of its License field (each line indented by one space, " ." for an
# empty line).
file(STRINGS "${SOURCE}/packaging/copyright" lines)
set(holder "")
set(licence "")
set(in_licence FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright: (.*)" AND NOT holder)
    set(holder "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^License: (.*)")
    set(name "${CMAKE_MATCH_1}")
    set(in_licence TRUE)
  elseif(in_licence AND line MATCHES "^ (.*)")
    if(CMAKE_MATCH_1 STREQUAL ".")
      string(APPEND licence "\n")
    else()
      string(APPEND licence "${CMAKE_MATCH_1}\n")
    endif()
  elseif(in_licence)
    break()
  endif()
endforeach()
if(NOT holder OR NOT licence)
  message(FATAL_ERROR "packaging/copyright: no Copyright line or no License text found")
endif()
write_text(LICENCE.txt "${name} License\n\nCopyright (c) ${holder}\n\n${licence}")
list(APPEND names LICENCE.txt)

file(REMOVE "${ZIP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip -- ${names}
  WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${ZIP}: ${names}")
