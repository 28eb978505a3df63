# veltana_module(<name> [DEPS <module>...] [LIBS <target>...])
# Builds src/<name>/*.cpp (and any .qrc there) into the static library veltana_<name>.
function(veltana_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE qrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(veltana_${name} STATIC ${srcs})
  # Resources are linked as plain objects into every program that uses the module: inside a static
  # library nothing references them and the linker would drop their registration.
  if(qrcs)
    add_library(veltana_${name}_res OBJECT ${qrcs})
    target_link_libraries(veltana_${name}_res PRIVATE Qt6::Core)
    target_sources(veltana_${name} INTERFACE $<TARGET_OBJECTS:veltana_${name}_res>)
  endif()
  target_include_directories(veltana_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(veltana_${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
  # The modules build on each other in cycles (the main window opens every part, every part uses the
  # environment); the linker needs the static libraries repeated to resolve them.
  set_property(TARGET veltana_${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  foreach(d IN LISTS ARG_DEPS)
    target_link_libraries(veltana_${name} PUBLIC veltana_${d})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(veltana_${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# veltana_test(<name> SOURCES <file>... LIBS <target>...)
# One Qt Test executable, registered with CTest, run offscreen.
function(veltana_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test veltana_testsupport ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=Europe/Berlin"
    TIMEOUT 600)
endfunction()
