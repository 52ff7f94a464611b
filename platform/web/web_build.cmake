# The browser build (WebAssembly, Debian's emscripten): the platform layer without the SDL
# backend, the shell, the features and the app, linked three times:
#   vertaline-node.js  the headless runner under Node (same options, scripts and dumps as the
#                      native binary; the real file system through NODERAWFS)
#   vertaline.js       the module the published page loads (createVertaline)
#   vertaline-test.js  the same with the test build's hooks (app/web/page_test_hooks.cpp and
#                      library_test_hooks.js), for the browser tests, benchmarks and tools
# The C libraries come from scripts/build-web-deps, built into a cache on first use.
set(VL_WEB_DEPS ${CMAKE_SOURCE_DIR}/build-web/deps CACHE PATH "Where scripts/build-web-deps builds the libraries")
if(NOT EXISTS ${VL_WEB_DEPS}/lib/libharfbuzz.a OR NOT EXISTS ${VL_WEB_DEPS}/lib/libpugixml.a
   OR NOT EXISTS ${VL_WEB_DEPS}/lib/libdouble-conversion.a)
  message(STATUS "Building the web build's libraries into ${VL_WEB_DEPS}")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-web-deps ${VL_WEB_DEPS} RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/build-web-deps failed")
  endif()
endif()

set(VL_FONT_DIR /usr/share/fonts/truetype/liberation)
# The page's files live under /app in the module's file system.
set(VL_WEB_ASSET_DIR /app/assets)

# Debian's emscripten finds its node modules (acorn for the optimised links) through NODE_PATH.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# No exceptions (measured on the Node runner: with -fexceptions emscripten routed every call
# that may throw through a JavaScript trampoline, a quarter of the runner's time; without them
# and without iostreams the page's module lost 0.26 MB). What the app cannot carry on from
# goes through vl::fail (platform/core/fatal_error.h).
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -fno-exceptions)
# The checkout's folder is not written into the module (file names of diagnostics), so its bytes
# are the same wherever the sources lie.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/vertaline)
add_link_options(-fno-exceptions)
# What this libc++ lacks, supplied for every translation unit.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/platform/web/libcxx_compat.h)

# The module graph, checked before anything is compiled as in the native build: here every
# module is recorded only (the libraries are composed below), platform/web and app/web among
# them.
function(vl_module name dir)
  vl_record_module(${name} ${dir} ${ARGN})
  set(VL_MODULES ${VL_MODULES} PARENT_SCOPE)
endfunction()
include(${CMAKE_SOURCE_DIR}/cmake/module_graph.cmake)
vl_check_layers()

add_library(vl_web_deps INTERFACE)
target_include_directories(vl_web_deps INTERFACE ${VL_WEB_DEPS}/include ${VL_WEB_DEPS}/include/freetype2
                                                  ${VL_WEB_DEPS}/include/harfbuzz)
target_link_libraries(vl_web_deps INTERFACE ${VL_WEB_DEPS}/lib/libharfbuzz.a ${VL_WEB_DEPS}/lib/libfreetype.a
                                            ${VL_WEB_DEPS}/lib/libpugixml.a
                                            ${VL_WEB_DEPS}/lib/libdouble-conversion.a)

file(GLOB_RECURSE VL_WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/core/*.cpp ${CMAKE_SOURCE_DIR}/platform/scene/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/ui/*.cpp ${CMAKE_SOURCE_DIR}/platform/headless/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/services/*.cpp ${CMAKE_SOURCE_DIR}/platform/render/*.cpp
  ${CMAKE_SOURCE_DIR}/shell/*.cpp ${CMAKE_SOURCE_DIR}/spine/*.cpp ${CMAKE_SOURCE_DIR}/menus/*.cpp
  ${CMAKE_SOURCE_DIR}/clinics/*.cpp ${CMAKE_SOURCE_DIR}/app/*.cpp)
# The browser's entry points and their wiring are linked into their own executables.
list(FILTER VL_WEB_SOURCES EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/app/web/")
# The desktop's own pieces: libcurl, the window and the software screenshot.
list(REMOVE_ITEM VL_WEB_SOURCES
  ${CMAKE_SOURCE_DIR}/platform/services/curl_http_client.cpp
  ${CMAKE_SOURCE_DIR}/app/main.cpp ${CMAKE_SOURCE_DIR}/app/desktop_app.cpp ${CMAKE_SOURCE_DIR}/app/screenshot.cpp)

# The app's code twice: at the build type's -O3 for the Node runner, and at -Oz for the page.
# Measured on 2026-12-24: -Oz made the page's module 0.11 MB smaller (13 KB brotli) and its
# start under Node (to the chart, where compiling the module dominates) 15 % faster, but the
# runner's 100,000-event script twice as slow (hit tests and dumps are hot loops).
add_library(vl_web_app STATIC ${VL_WEB_SOURCES})
add_library(vl_web_app_page STATIC ${VL_WEB_SOURCES})
target_compile_options(vl_web_app_page PRIVATE -Oz)
foreach(lib vl_web_app vl_web_app_page)
  add_dependencies(${lib} vl_layers)
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC vl_web_deps)
  target_compile_definitions(${lib} PUBLIC VL_DEFAULT_FONT_DIR="${VL_FONT_DIR}" VL_DEFAULT_ASSET_DIR="${VL_WEB_ASSET_DIR}")
endforeach()

# The JavaScript library files of platform/web/js/ named, as --js-library options in <out>_LINK
# and as files (for LINK_DEPENDS, so that an edit relinks) in <out>_FILES.
function(vl_web_js_libraries out)
  set(link)
  set(files)
  foreach(name IN LISTS ARGN)
    set(file ${CMAKE_SOURCE_DIR}/platform/web/js/library_${name}.js)
    list(APPEND link "SHELL:--js-library ${file}")
    list(APPEND files ${file})
  endforeach()
  set(${out}_LINK ${link} PARENT_SCOPE)
  set(${out}_FILES ${files} PARENT_SCOPE)
endfunction()

# The headless runner under Node, with its JavaScript: its downloads and the hand-over of their
# results (platform/web/web_js.h declares what the C++ calls of it).
add_executable(vertaline-node app/web/node_runner.cpp platform/web/node_http_client.cpp)
target_link_libraries(vertaline-node PRIVATE vl_web_app)
vl_web_js_libraries(VL_NODE_JS http_result node_http)
# --profiling-funcs keeps the function names for node --cpu-prof (the runner's own file; the
# page's module carries none).
target_link_options(vertaline-node PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sENVIRONMENT=node -sTOTAL_STACK=1048576 --profiling-funcs --pre-js ${CMAKE_SOURCE_DIR}/platform/web/node_pre.js
  ${VL_NODE_JS_LINK})
set_property(TARGET vertaline-node APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/node_pre.js
             ${VL_NODE_JS_FILES})
add_custom_command(TARGET vertaline-node POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/platform/web/node_fetch_child.js
          $<TARGET_FILE_DIR:vertaline-node>/node_fetch_child.js)

# The browser backend and the app's wiring of it, at -Oz for the page.
add_library(vl_web_page STATIC platform/web/browser_device.cpp platform/web/browser_host.cpp
  platform/web/browser_http_client.cpp platform/web/canvas_renderer.cpp platform/web/page_loop.cpp
  platform/web/semantics.cpp)
target_link_libraries(vl_web_page PUBLIC vl_web_app_page)
target_compile_options(vl_web_page PRIVATE -Oz)
# The page's JavaScript, by concern, linked with --js-library (platform/web/web_js.h declares
# what the C++ calls of it).
vl_web_js_libraries(VL_WEB_JS page canvas input dialogs storage network semantics http_result)

# The module the page loads: createVertaline({canvas}); and the test build's, with its hooks,
# under the same file names in a folder of its own (the module names its wasm file).
add_executable(vertaline app/web/browser_app.cpp)
add_executable(vertaline-test app/web/browser_app.cpp app/web/page_test_hooks.cpp)
set_target_properties(vertaline-test PROPERTIES OUTPUT_NAME vertaline RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_BINARY_DIR}/test-module)
foreach(module vertaline vertaline-test)
  target_link_libraries(${module} PRIVATE vl_web_page)
  target_compile_options(${module} PRIVATE -Oz)
  target_link_options(${module} PRIVATE -Oz -sMODULARIZE=1 -sEXPORT_NAME=createVertaline -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576 -sEXPORTED_FUNCTIONS=_main,_malloc,_free ${VL_WEB_JS_LINK})
  set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS ${VL_WEB_JS_FILES})
endforeach()
# After the page's libraries: the hooks hang themselves on the page's own object.
target_link_options(vertaline-test PRIVATE "SHELL:--js-library ${CMAKE_SOURCE_DIR}/app/web/library_test_hooks.js")
set_property(TARGET vertaline-test APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/app/web/library_test_hooks.js)

# What the site is made from (scripts/package-web turns it into build-web/site with the page):
# the module, the fonts and the artwork's SVGs, which the browser rasterises at the size each
# image is drawn.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# app-test/ is the same with the test build's module.
set(VL_SITE_DIR ${CMAKE_BINARY_DIR}/app)
set(VL_TEST_SITE_DIR ${CMAKE_BINARY_DIR}/app-test)
add_custom_target(vl_web_app_files ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VL_SITE_DIR}/fonts ${VL_SITE_DIR}/assets
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/assets/generate_artwork.py
          --images ${CMAKE_SOURCE_DIR}/assets/images.txt --branding ${CMAKE_SOURCE_DIR}/shell/branding.h
          --out ${VL_SITE_DIR}/assets
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VL_FONT_DIR}/LiberationSans-Regular.ttf
          ${VL_FONT_DIR}/LiberationSans-Bold.ttf ${VL_SITE_DIR}/fonts/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE_DIR:vertaline>/vertaline.js
          $<TARGET_FILE_DIR:vertaline>/vertaline.wasm ${VL_SITE_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VL_SITE_DIR} ${VL_TEST_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:vertaline-test>/vertaline.js
          $<TARGET_FILE_DIR:vertaline-test>/vertaline.wasm ${VL_TEST_SITE_DIR}/
  DEPENDS vertaline vertaline-test
  VERBATIM)
