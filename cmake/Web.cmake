# The phone's browser build (scripts/web): the same engine and game, and the window client drawn with
# WebGL2, compiled by emscripten against libraries that scripts/web built into CITYGAME_WEB_PREFIX.
set(CITYGAME_WEB_PREFIX "" CACHE PATH "Folder of the libraries built for the web by scripts/web")
if(NOT EXISTS "${CITYGAME_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "CITYGAME_WEB_PREFIX (${CITYGAME_WEB_PREFIX}) holds no built libraries: run scripts/web")
endif()
enable_language(C)
set(web_include ${CITYGAME_WEB_PREFIX}/include)
set(web_lib ${CITYGAME_WEB_PREFIX}/lib)

# Without exceptions the first bad file would stop the page instead of giving its one clear message.
add_compile_options(-fexceptions)
# Its coroutines are still the experimental ones (see apps/web/compat/coroutine), and the code's GCC-only
# warning pragmas are not clang's business.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option)
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/apps/web/compat)
add_link_options(-fexceptions)

function(web_library name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${L_INCLUDES})
  foreach(lib IN LISTS L_LIBS)
    target_link_libraries(${name} INTERFACE ${web_lib}/lib${lib}.a)
  endforeach()
  if(L_DEFINES)
    target_compile_definitions(${name} INTERFACE ${L_DEFINES})
  endif()
endfunction()

web_library(nlohmann_json::nlohmann_json INCLUDES ${web_include})
web_library(glm::glm INCLUDES ${web_include})
web_library(fmt::fmt INCLUDES ${web_include} DEFINES FMT_HEADER_ONLY)
web_library(spdlog::spdlog INCLUDES ${web_include} DEFINES SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
web_library(CLI11::CLI11 INCLUDES ${web_include})
# One connection and no other process: exclusive locking lets the save's WAL journal live without the
# shared-memory file a browser's file system cannot map.
add_library(web_sqlite STATIC ${CITYGAME_WEB_PREFIX}/src/sqlite3.c)
target_compile_definitions(web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_LOCKING_MODE=1
                           SQLITE_DEFAULT_MEMSTATUS=0)
target_compile_options(web_sqlite PRIVATE -O2 -w)
add_library(SQLite::SQLite3 ALIAS web_sqlite)
target_include_directories(web_sqlite SYSTEM PUBLIC ${web_include})
web_library(PkgConfig::BULLET INCLUDES ${web_include}/bullet LIBS BulletDynamics BulletCollision LinearMath)
web_library(recast_detour INCLUDES ${web_include}/recastnavigation LIBS Detour Recast)
web_library(SDL2::SDL2 INCLUDES ${web_include}/SDL2 LIBS SDL2)
# Dear ImGui with its SDL2 and OpenGL ES 3 backends.
file(GLOB imgui_sources ${CITYGAME_WEB_PREFIX}/src/imgui/*.cpp)
add_library(web_imgui STATIC ${imgui_sources})
target_include_directories(web_imgui SYSTEM PUBLIC ${web_include}/imgui ${web_include}/imgui/backends ${web_include}/stb)
target_compile_definitions(web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(web_imgui PRIVATE -O2 -w)
target_link_libraries(web_imgui PUBLIC SDL2::SDL2 ${web_lib}/libstb.a)
add_library(PkgConfig::IMGUI ALIAS web_imgui)

include(cmake/Modules.cmake)
add_subdirectory(engine)
add_subdirectory(game)
add_subdirectory(apps/web)
