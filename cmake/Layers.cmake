# Each library is made of the files the layer table (tools/layer_includes.py) gives it: the table checks every
# include against the layers, and the linker holds the same layers between the libraries. A library of
# records and rules is linked with -z defs, so that a call into a screen above it fails its link rather than
# loading because the application happens to carry the screens too.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TAMEIO_LAYER_TABLE ${CMAKE_SOURCE_DIR}/tools/layer_includes.py)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAMEIO_LAYER_TABLE})

# Sets `out` to the sources and headers the table gives `library`. The caller globs its folder with
# CONFIGURE_DEPENDS as well, so that a new file is placed at the next build.
function(tameio_layer_sources library out)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${TAMEIO_LAYER_TABLE} --root ${CMAKE_SOURCE_DIR} --library ${library}
    OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" files "${files}")
  if(NOT files)
    message(FATAL_ERROR "the layer table gives ${library} no file")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A library that must link nothing it does not name (no screen's code, no Qt Widgets).
function(tameio_link_only_what_is_named target)
  if(NOT TAMEIO_SANITIZE)
    target_link_options(${target} PRIVATE LINKER:-z,defs)
  endif()
endfunction()
