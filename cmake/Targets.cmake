# How each target of the project is built: its warnings, its instrumentation, and the part of the
# source tree it may include.
#
# The layers, lowest first, are listed in the top CMakeLists.txt: base/, raster/, text/,
# assets/art/, system/, record/, probe/, stats/, report/, window/, the program (app/, measure/,
# menu/, results/, assets/), and on top main(), the tools, the tests, the benchmarks and the fuzz
# targets. Each library's include root holds links to its own folders only, so a header of a layer that the library does
# not link is not found and the build fails: raster/ cannot include "system/clock.hpp", nor
# window/ "app/frm_main.hpp". (scripts/check-layers holds every object to its layer from the
# compiler's dependency files, system headers included, and mirdova_check_headers below compiles
# every header alone within its own library.)

option(MIRDOVA_WERROR "Treat warnings as errors (scripts/test builds with it)" OFF)

# Our warnings, for our own code only (the libraries' headers come in as system headers).
add_library(mirdova_warnings INTERFACE)
target_compile_options(mirdova_warnings INTERFACE -Wall -Wextra -Wshadow
                       $<$<BOOL:${MIRDOVA_WERROR}>:-Werror>)

# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzer's coverage, in everything of
# ours that a sanitizer or fuzz build links.
add_library(mirdova_instrumentation INTERFACE)
if(MIRDOVA_SANITIZE)
  target_compile_options(mirdova_instrumentation INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(mirdova_instrumentation INTERFACE -fsanitize=address,undefined)
endif()
if(MIRDOVA_FUZZ)
  target_compile_options(mirdova_instrumentation INTERFACE -fsanitize=fuzzer-no-link)
endif()

# mirdova_build_options(TARGET): our warnings and instrumentation for a target of ours.
function(mirdova_build_options target)
  target_link_libraries(${target} PRIVATE mirdova_warnings mirdova_instrumentation)
endfunction()

# mirdova_include_root(LIBRARY FOLDER...): gives the library an include root in the build tree
# that holds the named folders of the source tree, as links, and nothing else; "#include
# "raster/surface.hpp"" finds the file through it. The root is PUBLIC (an interface library's
# INTERFACE): the layers above the library see its folders too.
function(mirdova_include_root target)
  set_property(GLOBAL APPEND PROPERTY MIRDOVA_FOLDERS_${target} ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(folder IN LISTS ARGN)
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

option(MIRDOVA_CHECK_HEADERS "Compile every header of the libraries alone (scripts/test does)" OFF)

# mirdova_check_headers(LIBRARY FOLDER...): with MIRDOVA_CHECK_HEADERS, an object library
# LIBRARY_headers that compiles each header of the folders (not of their subfolders) alone, in a
# source of its own that includes nothing else, with what the library itself sees: a header that
# leans on an include its includer happened to make first, or on a folder of a layer the library
# does not link, fails the build.
function(mirdova_check_headers target)
  if(NOT MIRDOVA_CHECK_HEADERS)
    return()
  endif()
  set(sources "")
  foreach(folder IN LISTS ARGN)
    file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
    foreach(header IN LISTS headers)
      string(MAKE_C_IDENTIFIER ${header} name)
      set(source ${PROJECT_BINARY_DIR}/header_checks/${name}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
      list(APPEND sources ${source})
    endforeach()
  endforeach()
  # Built apart from the program and the tests (the target header_checks), so that a build for
  # the tests does not wait for them.
  add_library(${target}_headers OBJECT EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${target}_headers PRIVATE ${target})
  mirdova_build_options(${target}_headers)
  if(NOT TARGET header_checks)
    add_custom_target(header_checks)
  endif()
  add_dependencies(header_checks ${target}_headers)
endfunction()

# mirdova_system_headers(LIBRARY [PRIVATE folder...] [PUBLIC folder...]): the system libraries
# whose headers (their folders under /usr/include: SDL2, nlohmann, boost ...) the library's
# objects may read, besides the C and C++ libraries; PUBLIC ones also the layers above it.
function(mirdova_system_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PRIVATE;PUBLIC")
  set_property(GLOBAL APPEND PROPERTY MIRDOVA_SYSTEM_${target} ${arg_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY MIRDOVA_PUBLIC_SYSTEM_${target} ${arg_PUBLIC})
endfunction()

# mirdova_write_layers(LIBRARY...): BUILD/layers.json, the layers' rule that scripts/check-layers
# holds the compiler's dependency files to: each library's folders, the libraries of ours it
# links and its system libraries.
function(mirdova_write_layers)
  set(json "{\"source\": \"${PROJECT_SOURCE_DIR}\", \"libraries\": {")
  set(first TRUE)
  foreach(target IN LISTS ARGN)
    get_property(folders GLOBAL PROPERTY MIRDOVA_FOLDERS_${target})
    get_property(system GLOBAL PROPERTY MIRDOVA_SYSTEM_${target})
    get_property(public_system GLOBAL PROPERTY MIRDOVA_PUBLIC_SYSTEM_${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    set(ours "")
    foreach(link IN LISTS links)
      if(link IN_LIST ARGN)
        list(APPEND ours ${link})
      endif()
    endforeach()
    foreach(list folders system public_system ours)
      list(TRANSFORM ${list} PREPEND "\"")
      list(TRANSFORM ${list} APPEND "\"")
      list(JOIN ${list} ", " ${list})
    endforeach()
    if(NOT first)
      string(APPEND json ",")
    endif()
    set(first FALSE)
    string(APPEND json "\n  \"${target}\": {\"folders\": [${folders}], \"links\": [${ours}], "
                       "\"system\": [${system}], \"public_system\": [${public_system}]}")
  endforeach()
  string(APPEND json "\n}}\n")
  file(WRITE ${PROJECT_BINARY_DIR}/layers.json "${json}")
endfunction()
