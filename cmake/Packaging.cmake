# Installing and the Debian package.
#
#   cmake --install BUILD --prefix P    P/lib/mirdova/mirdova, the program,
#                                       P/lib/mirdova/anim001.bmp ... anim020.bmp, links to
#                                       P/share/mirdova/anim001.bmp ... anim020.bmp, the frames,
#                                       P/bin/mirdova -> ../lib/mirdova/mirdova,
#                                       P/share/applications/mirdova.desktop,
#                                       P/share/icons/hicolor/<n>x<n>/apps/mirdova.png,
#                                       P/share/man/man1/mirdova.1.gz,
#                                       P/share/doc/mirdova/copyright and changelog.gz
#   cpack -G DEB   (in BUILD)           mirdova_<version>_<arch>.deb, installed under /usr
#
# The program finds its frames in the folder of its own file, which it reads from
# /proc/self/exe, where the kernel has already followed the link in bin/. In a build folder the
# frames lie there themselves; installed, the folder holds relative links to the frames in
# share/, where pictures belong (not in lib/).

set(MIRDOVA_PROGRAM_FOLDER lib/mirdova)
set(MIRDOVA_ICON_SIZES 32 48 128 256)

# Folders made by installing are readable by all, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# cmake --install writes the list of what it installed to BUILD/install_manifest.txt last. Made
# by "sudo cmake --install", a new file would belong to root, and a later install by the build's
# owner (--prefix ~/.local) could not write it. So the file is made afresh first, belonging to
# the build folder's owner, and the list is then written into it, which keeps its owner. (A
# package build, under DESTDIR, writes that file too, with the package's paths.)
set(MIRDOVA_MANIFEST ${CMAKE_BINARY_DIR}/install_manifest.txt)
install(CODE "
  file(REMOVE \"${MIRDOVA_MANIFEST}\")
  file(TOUCH \"${MIRDOVA_MANIFEST}\")
  execute_process(COMMAND chown --reference=${CMAKE_BINARY_DIR} \"${MIRDOVA_MANIFEST}\"
                  RESULT_VARIABLE ignored ERROR_QUIET)")

install(TARGETS mirdova RUNTIME DESTINATION ${MIRDOVA_PROGRAM_FOLDER})
# Installed stripped (as cpack does, or cmake --install --strip), the program also loses the
# compiler's notes, as Debian's dh_strip takes them out.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MIRDOVA_PROGRAM_FOLDER}/mirdova\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The sample frames that tools/ writes beside the program.
set(MIRDOVA_SAMPLE_FRAMES "")
foreach(n RANGE 1 20)
  string(LENGTH "${n}" digits)
  if(digits EQUAL 1)
    set(n "0${n}")
  endif()
  list(APPEND MIRDOVA_SAMPLE_FRAMES ${CMAKE_BINARY_DIR}/anim0${n}.bmp)
endforeach()
install(FILES ${MIRDOVA_SAMPLE_FRAMES} DESTINATION share/mirdova)
# Relative links beside the program, made once in the build folder (installing copies a link as
# a link), so that the installed tree can be moved, and unpacked anywhere, as a whole.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/frame_links)
foreach(frame ${MIRDOVA_SAMPLE_FRAMES})
  get_filename_component(name ${frame} NAME)
  file(CREATE_LINK ../../share/mirdova/${name} ${CMAKE_BINARY_DIR}/packaging/frame_links/${name}
       SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/frame_links/${name}
          DESTINATION ${MIRDOVA_PROGRAM_FOLDER})
endforeach()

# The program's name in bin/, a relative link as the frames' are.
set(MIRDOVA_LINK ${CMAKE_BINARY_DIR}/packaging/bin/mirdova)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/bin)
file(CREATE_LINK ../${MIRDOVA_PROGRAM_FOLDER}/mirdova ${MIRDOVA_LINK} SYMBOLIC)
install(FILES ${MIRDOVA_LINK} DESTINATION bin)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/mirdova.desktop DESTINATION share/applications)

# The icon for the desktop's icon theme, drawn at each size by the program's own icon code and
# written by libpng.
find_package(PNG REQUIRED)
add_executable(make_icons ${CMAKE_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE mirdova_core PNG::PNG)
mirdova_build_options(make_icons)
set(MIRDOVA_ICON_FILES "")
foreach(size ${MIRDOVA_ICON_SIZES})
  set(file ${CMAKE_BINARY_DIR}/icons/${size}x${size}/mirdova.png)
  list(APPEND MIRDOVA_ICON_FILES ${file})
  install(FILES ${file} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(
  OUTPUT ${MIRDOVA_ICON_FILES}
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:make_icons> ${CMAKE_BINARY_DIR}/icons ${MIRDOVA_ICON_SIZES}
  DEPENDS make_icons
  COMMENT "Drawing the icons for the icon theme"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${MIRDOVA_ICON_FILES})

# ---- The Debian package ----------------------------------------------------------------------

# The program's file version as text: major, minor with two digits, revision with four
# ("0.00.0001" for 0.0.0.1). The package's description carries it: that is where a user
# looks up the version of what is installed (apt show, dpkg -s). The package's own version is
# the four-part number. (The program shows 0.0.1 under VERSION.)
function(mirdova_zero_padded number width out)
  set(text "${number}")
  string(LENGTH "${text}" length)
  while(length LESS width)
    string(PREPEND text "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
mirdova_zero_padded("${PROJECT_VERSION_MINOR}" 2 minor_text)
mirdova_zero_padded("${PROJECT_VERSION_TWEAK}" 4 revision_text)
set(MIRDOVA_FILE_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${minor_text}.${revision_text}")

set(MIRDOVA_MAINTAINER "MIR-DOVA developers <mirdova@example.org>"
  CACHE STRING "The maintainer named in the Debian package")

# The manual page and, for the package, the copyright and the changelog, compressed as Debian
# keeps them: gzip -9 without a name or a time stamp, so that a build is reproducible.
find_program(GZIP gzip REQUIRED)
set(MIRDOVA_MANUAL ${CMAKE_BINARY_DIR}/packaging/mirdova.1.gz)
set(MIRDOVA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
# The changelog names the package's version and maintainer.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
foreach(pair "${CMAKE_SOURCE_DIR}/packaging/mirdova.1;${MIRDOVA_MANUAL}"
             "${CMAKE_BINARY_DIR}/packaging/changelog;${MIRDOVA_CHANGELOG}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
endforeach()
add_custom_target(documents ALL DEPENDS ${MIRDOVA_MANUAL} ${MIRDOVA_CHANGELOG})
install(FILES ${MIRDOVA_MANUAL} DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${MIRDOVA_CHANGELOG}
        DESTINATION share/doc/mirdova)

# What an install outside a package build put in place, for scripts/uninstall: the same list
# as install_manifest.txt, but kept when a package build writes that file with the package's
# paths. The last install rule, so the list is whole; it belongs to the build folder's owner.
set(MIRDOVA_INSTALLED ${CMAKE_BINARY_DIR}/installed_files.txt)
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    string(REPLACE \";\" \"\\n\" installed \"\${CMAKE_INSTALL_MANIFEST_FILES}\")
    file(REMOVE \"${MIRDOVA_INSTALLED}\")
    file(WRITE \"${MIRDOVA_INSTALLED}\" \"\${installed}\\n\")
    execute_process(COMMAND chown --reference=${CMAKE_BINARY_DIR} \"${MIRDOVA_INSTALLED}\"
                    RESULT_VARIABLE ignored ERROR_QUIET)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirdova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "MIR-DOVA developers")
set(CPACK_PACKAGE_CONTACT "${MIRDOVA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen 2D graphics performance test")
# The summary above is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "MIR-DOVA opens one borderless full-screen window with a
start menu. START runs eight timed drawing tests (horizontal lines, vertical
lines, points, filled boxes, filled circles, logo copies, masked sprites and
stretched animation frames), each for twenty slices of 0.1 s, and counts the
drawing operations that finish in time. A results panel shows the counts
live; the total is shown at the end and kept as the high score.
.
Version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_TWEAK}; file version ${PROJECT_VERSION}, written ${MIRDOVA_FILE_VERSION_TEXT}.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MIRDOVA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links against are found by dpkg-shlibdeps (package dpkg-dev) and
# added to these. Texts are drawn with Liberation Sans; the Japanese message of a new high
# score needs a font that covers it, such as IPA Gothic; "man mirdova" needs man-db, which a
# minimal Debian lacks.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, man-db")

include(CPack)
