# Every library folder is one static library made of the sources it holds;
# every test folder is one GoogleTest executable.

# The layers, lowest first: a library sees the headers of its own layer and of
# those below it, never of one above. The top folders sit each on the orders
# layer without seeing one another; app/, the tests and the benchmarks see all.
set(ZB_LAYERS platform core model engine editor orders)
set(ZB_TOP_LAYERS refbooks cloud exchange)

# The include folder of a layer: links to the source folders it may see, so
# that "editor/..." does not even resolve in a model source.
function(zb_layer_include_dir layer out)
  set(dir ${PROJECT_BINARY_DIR}/layers/${layer})
  if(layer IN_LIST ZB_TOP_LAYERS)
    set(seen ${ZB_LAYERS} ${layer})
  else()
    list(FIND ZB_LAYERS ${layer} at)
    if(at LESS 0)
      message(FATAL_ERROR "${layer} is no layer of ${ZB_LAYERS} ${ZB_TOP_LAYERS}")
    endif()
    list(SUBLIST ZB_LAYERS 0 ${at} seen)
    list(APPEND seen ${layer})
  endif()
  file(MAKE_DIRECTORY ${dir})
  foreach(folder ${seen})
    if(NOT EXISTS ${dir}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# The layer of the library built in the current folder: its top folder.
function(zb_current_layer_include_dir out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*$" "" layer "${rel}")
  zb_layer_include_dir(${layer} dir)
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

function(zb_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  zb_current_layer_include_dir(layer_dir)
  target_include_directories(${name} PUBLIC ${layer_dir} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# APP is the application the program starts, the least its tests need:
#   core     QCoreApplication, no window system
#   gui      QGuiApplication on the offscreen platform (fonts, painting, images)
#   widgets  QApplication on the offscreen platform (windows without GL)
#   display  QApplication on an X server it has to itself (GL contexts in real windows)
function(zb_test name)
  cmake_parse_arguments(ARG "" "APP" "DEPS" ${ARGN})
  set(kinds core gui widgets display)
  list(FIND kinds "${ARG_APP}" kind)
  if(kind LESS 0)
    message(FATAL_ERROR "zb_test(${name}): APP must be one of ${kinds}")
  endif()
  math(EXPR kind "${kind} + 1")
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_compile_definitions(${name} PRIVATE ZB_TEST_APP=${kind}
    ZB_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}" ZB_BINARY_DIR_DEFAULT="${PROJECT_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zb_test_support GTest::gtest GTest::gmock)
  # Scripts run in the worker program, which the tests find in the build tree.
  if(TARGET Zelko_Bauart4_script)
    add_dependencies(${name} Zelko_Bauart4_script)
  endif()
  if(ARG_APP STREQUAL "gui")
    target_link_libraries(${name} PRIVATE Qt6::Gui)
  elseif(ARG_APP STREQUAL "widgets")
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  elseif(ARG_APP STREQUAL "display")
    # Each test (a process of its own) has an X server to itself.
    target_link_libraries(${name} PRIVATE Qt6::Widgets zb_test_display)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(zb_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  # Benchmarks see the whole tree, their own shared headers among it.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  add_dependencies(${name} Zelko_Bauart4_script)
endfunction()

# The widget-free layers (core, model, engine) see no window and no GL:
# neither their own link libraries nor their includes may reach Qt Widgets,
# Qt's GL modules, GL or GLU, or our libraries built on them.
set(ZB_WINDOW_LIBRARIES Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets Qt6::PrintSupport
    OpenGL::GL OpenGL::GLU OpenGL::OpenGL platform_gl platform_grid core_forms)

function(zb_forbidden_headers out)
  set(names "GL/" "GLES/" "GLES2/" "GLES3/" "EGL/" "QtWidgets/" "QtOpenGL/" "QtOpenGLWidgets/"
            "QtPrintSupport/" "QtWidgets" "QtOpenGL" "QtOpenGLWidgets" "QtPrintSupport"
            "QOpenGLContext" "QOpenGLFunctions" "core/forms/" "platform/grid/"
            "platform/gl/GlShared.h" "platform/gl/RealGlApi.h" "platform/gl/GlyphLists.h"
            "platform/gl/OutlineGlyphs.h")
  # Every class header of the window modules (QWidget, QDialog, QOpenGLWidget, ...).
  foreach(module Widgets OpenGL OpenGLWidgets PrintSupport)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir ${dirs})
      if(dir MATCHES "/Qt${module}$")
        file(GLOB headers RELATIVE ${dir} ${dir}/Q*)
        list(APPEND names ${headers})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(file ${PROJECT_BINARY_DIR}/layer-forbidden-headers.txt)
  list(JOIN names "\n" text)
  file(WRITE ${file} "${text}\n")
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# Our own libraries reached from target through its link libraries.
function(zb_linked_targets target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    get_target_property(libs ${current} INTERFACE_LINK_LIBRARIES)
    if(imported OR NOT libs)
      continue()
    endif()
    foreach(lib ${libs})
      if(NOT lib IN_LIST seen)
        list(APPEND seen ${lib})
        list(APPEND todo ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(zb_widget_free name)
  zb_linked_targets(${name} linked)
  foreach(lib ${linked})
    if(lib IN_LIST ZB_WINDOW_LIBRARIES)
      message(FATAL_ERROR "${name} must stay free of widgets and GL, but links ${lib}")
    endif()
  endforeach()
  zb_forbidden_headers(list)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_layer_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -DFORBIDDEN_LIST=${list}
            -DLAYER=${name} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    DEPENDS ${srcs} ${list} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    COMMENT "Checking that ${name} includes no widget or GL header"
    VERBATIM)
  add_custom_target(${name}_layer_check DEPENDS ${stamp})
  add_dependencies(${name} ${name}_layer_check)
endfunction()
