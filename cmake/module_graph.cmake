# The module graph, the same for the native and the browser build: one vl_module() call per
# module (a folder of the source tree) with what it uses, bottom to top. Each build defines
# vl_module() before it includes this file: the native build makes a static library of each
# module it compiles; the browser build (platform/web/web_build.cmake) composes its own
# libraries and only records the graph. A module marked CHECK_ONLY is compiled by the other
# build only: its includes are checked all the same.
#   vl_module(<name> <folder> [CHECK_ONLY] [PUBLIC <module|library>...] [PRIVATE <module|library>...])

# Records a module in the graph without making a library: what it uses among the modules
# declared before it, and the libraries it names.
function(vl_record_module name dir)
  cmake_parse_arguments(M "CHECK_ONLY" "" "PUBLIC;PRIVATE" ${ARGN})
  set(uses)
  set(libraries)
  foreach(item IN LISTS M_PUBLIC M_PRIVATE)
    if(item IN_LIST VL_MODULES)
      list(APPEND uses ${item})
    else()
      list(APPEND libraries ${item})
    endif()
  endforeach()
  list(APPEND VL_MODULES ${name})
  set(VL_MODULES ${VL_MODULES} PARENT_SCOPE)
  string(REPLACE ";" " " uses "${uses}")
  string(REPLACE ";" " " libraries "${libraries}")
  set_property(GLOBAL APPEND_STRING PROPERTY VL_LAYERS "${name} ${dir} | ${uses} | ${libraries}\n")
endfunction()

# The platform, bottom to top: core (the standard library only), services (interfaces and their
# implementations), scene manager, ui, then the backends.
vl_module(core platform/core)
vl_module(services platform/services PUBLIC core
  PRIVATE PkgConfig::SDL2 PkgConfig::SHAPING pugixml::pugixml CURL_HEADERS Threads::Threads ${CMAKE_DL_LIBS})
vl_module(scene platform/scene PUBLIC core services)
vl_module(ui platform/ui PUBLIC core)
vl_module(headless platform/headless PUBLIC core services)
# What every backend's renderer shares: the frame renderer interface, the device layer, the
# mapping of content units to an output's pixels.
vl_module(render platform/render PUBLIC core services)
# The desktop backend in two parts: the renderer (scene renderer, images, PNG decoding, pixel
# memory, blending, scaled copies, text, software shots), and the host (window, input, device,
# browser view) that draws only through the render module's interface. libdeflate inflates a
# PNG's image data in one call; the largest images are inflated a row at a time by zlib. The
# browser view module is loaded at run time (dlopen).
vl_module(sdl_renderer platform/sdl/renderer PUBLIC core services render PkgConfig::SDL2
  PRIVATE PkgConfig::DEFLATE PkgConfig::ZLIB Threads::Threads)
vl_module(sdl_host platform/sdl PUBLIC core services render PkgConfig::SDL2 PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
# The browser backend: the device, the canvas renderer, the page's frame loop and host, the
# elements for screen readers, the page's HTTP clients (emscripten only).
vl_module(web platform/web CHECK_ONLY PUBLIC core services scene ui headless render emscripten)
# The app, bottom to top: the shell every feature scene reaches, the features (the chart owns
# the menus), the composition root with its runners, and the browser's entry points.
vl_module(shell shell PUBLIC core scene services)
vl_module(clinics clinics PUBLIC shell PRIVATE ui)
vl_module(menus menus PUBLIC shell ui)
vl_module(spine spine PUBLIC menus shell PRIVATE ui)
vl_module(app app PUBLIC shell spine clinics headless sdl_host sdl_renderer)
vl_module(web_app app/web CHECK_ONLY PUBLIC app web emscripten)

# The layering check over every module's sources, before any of them is compiled: the target
# vl_layers, which every library of the build depends on.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
function(vl_check_layers)
  get_property(vl_layers GLOBAL PROPERTY VL_LAYERS)
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${vl_layers}")
  set(vl_layer_sources)
  string(REGEX MATCHALL "[^\n]+" vl_layer_lines "${vl_layers}")
  foreach(line IN LISTS vl_layer_lines)
    string(REGEX MATCH "^[^ ]+ ([^ ]+)" unused "${line}")
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1}/*.cpp ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1}/*.h)
    list(APPEND vl_layer_sources ${files})
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-layers
            --layers ${CMAKE_BINARY_DIR}/layers.txt --root ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_BINARY_DIR}/layers.txt ${vl_layer_sources}
    COMMENT "Checking that every include follows the module graph"
    VERBATIM)
  add_custom_target(vl_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
endfunction()
