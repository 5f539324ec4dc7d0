# Each module is one folder of sources built as its own static library, so a module can be
# worked on and tested without building the rest.
add_library(citygame_options INTERFACE)
target_compile_options(citygame_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter
  # Designated initialisers that leave defaulted members out are how option structs are meant to be used.
  -Wno-missing-field-initializers)
if(CITYGAME_WERROR)
  target_compile_options(citygame_options INTERFACE -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    # GCC 12 and later, optimising, warn about overlaps and overflows inside std::string's own
    # inlined copies that no caller can reach: kept as warnings so an optimised build still builds.
    target_compile_options(citygame_options INTERFACE -Wno-error=restrict -Wno-error=stringop-overflow
      -Wno-error=array-bounds -Wno-error=mismatched-new-delete)
  endif()
endif()
if(CITYGAME_FUZZ)
  # Coverage feedback for the fuzz targets in every library they reach.
  target_compile_options(citygame_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(CITYGAME_SANITIZE)
  target_compile_options(citygame_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(citygame_options INTERFACE -fsanitize=address,undefined)
  # Each test program carries the whole engine's debug information: compressed, a checkout's build
  # takes a third of the disk.
  target_compile_options(citygame_options INTERFACE -gz)
  target_link_options(citygame_options INTERFACE -Wl,--compress-debug-sections=zlib)
endif()

# citygame_module(<target> DIRS <dir>... [DEPS <target>...])
function(citygame_module target)
  cmake_parse_arguments(M "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC citygame_options ${M_DEPS})
endfunction()

# citygame_tests(<target> DIRS <dir>... DEPS <target>...): one GoogleTest program per folder set.
function(citygame_tests target)
  cmake_parse_arguments(T "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS T_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${T_DEPS} citygame_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       PROPERTIES ENVIRONMENT "CITYGAME_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
