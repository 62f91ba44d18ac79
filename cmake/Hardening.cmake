# Hardening as Debian builds its packages: the compiler and linker flags that dpkg-buildflags
# (package dpkg-dev, which build-essential brings) gives with every hardening feature on, bindnow
# included: stack protector, format checks, _FORTIFY_SOURCE, read-only relocations bound at
# start. Our optimisation level stays (-O3), and no debugging information is asked for.
# mirdova_harden(TARGET) gives them to a target; the program and the libraries it is made of
# take them (the top-level CMakeLists.txt), the tests and the benchmarks' own code do not.
#
# Not with the sanitizers or the fuzzer: their instrumentation does the checking there, and
# _FORTIFY_SOURCE's checked functions would hide accesses from AddressSanitizer.
option(MIRDOVA_HARDEN "Build the program with Debian's hardening flags (dpkg-buildflags)" ON)
set(MIRDOVA_HARDENING_COMPILE "")
set(MIRDOVA_HARDENING_LINK "")
function(mirdova_harden target)
  target_compile_options(${target} PRIVATE ${MIRDOVA_HARDENING_COMPILE})
  target_link_options(${target} PRIVATE ${MIRDOVA_HARDENING_LINK})
endfunction()
if(NOT MIRDOVA_HARDEN OR MIRDOVA_SANITIZE OR MIRDOVA_FUZZ)
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags is missing (Debian package dpkg-dev): building without "
                  "Debian's hardening flags")
  return()
endif()

foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-g[0-9]*$|^-O[0-9sgz]?$")
  if(kind STREQUAL "LDFLAGS")
    list(APPEND MIRDOVA_HARDENING_LINK ${flags})
  else()
    list(APPEND MIRDOVA_HARDENING_COMPILE ${flags})
  endif()
endforeach()
message(STATUS "Hardening flags: ${MIRDOVA_HARDENING_COMPILE} ${MIRDOVA_HARDENING_LINK}")
