cmake_minimum_required(VERSION 3.25)
# Fails when a program imports a DLL that Windows does not ship: such a
# program would not start on a machine without the mingw runtime. Nor may it
# import what Windows 7 SP1, the oldest Windows the programs run on, lacks:
# the loader would refuse the program there before it could say a word.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump "-DPROGRAMS=a.exe|b.exe" -P check_imports.cmake
set(windows_dlls
  advapi32 bcrypt comctl32 comdlg32 crypt32 dwmapi gdi32 imm32 kernel32 msvcrt ntdll ole32 oleaut32 rpcrt4
  shcore shell32 shlwapi user32 uxtheme version winmm ws2_32)
# Since Windows 8 and 10; the window looks the ones it uses up at run time.
set(newer_dlls shcore)
set(newer_functions
  GetDpiForWindow GetDpiForSystem AdjustWindowRectExForDpi GetSystemMetricsForDpi SystemParametersInfoForDpi
  SetThreadDpiAwarenessContext SetProcessDpiAwarenessContext EnableNonClientDpiScaling GetDpiForMonitor
  GetSystemTimePreciseAsFileTime CreateFile2 WaitOnAddress WakeByAddressSingle WakeByAddressAll
  SetThreadDescription GetThreadDescription)
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
set(failed "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND failed "${program}: ${OBJDUMP} failed")
    continue()
  endif()
  # Windows refuses a program whose header asks for a newer Windows than itself.
  foreach(field OSystem Subsystem)
    if(dump MATCHES "Major${field}Version[ \t]+([0-9]+)\nMinor${field}Version[ \t]+([0-9]+)")
      math(EXPR asked "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
      if(asked GREATER 601)
        list(APPEND failed "${program}: its header asks for Windows ${CMAKE_MATCH_1}.${CMAKE_MATCH_2} (${field}), Windows 7 is 6.1")
      endif()
    else()
      list(APPEND failed "${program}: no ${field} version in its header")
    endif()
  endforeach()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  if(NOT imports)
    list(APPEND failed "${program}: no import table found")
  endif()
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
    string(TOLOWER "${dll}" name)
    string(REGEX REPLACE "\\.dll$" "" name "${name}")
    if(NOT name IN_LIST windows_dlls)
      list(APPEND failed "${program}: imports ${dll}")
    elseif(name IN_LIST newer_dlls)
      list(APPEND failed "${program}: imports ${dll}, which Windows 7 lacks")
    endif()
  endforeach()
  # The imported functions, one "\t<address>\t <hint>  <name>" line each.
  string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_][A-Za-z0-9_]*" functions "${dump}")
  if(NOT functions)
    list(APPEND failed "${program}: no imported function found")
  endif()
  foreach(line IN LISTS functions)
    string(REGEX REPLACE ".* " "" function "${line}")
    if(function IN_LIST newer_functions)
      list(APPEND failed "${program}: imports ${function}, which Windows 7 lacks")
    endif()
  endforeach()
  message(STATUS "${program}: ${imports}")
endforeach()
if(failed)
  list(JOIN failed "\n" text)
  message(FATAL_ERROR "imports that Windows does not have:\n${text}")
endif()
