# moc runs with the compiler's own include folders left out (the C++ library, the C library, /usr/include):
# it follows every #include to find the macros and QObject classes a header may rely on, and none of ours
# comes from there, while the standard and C headers behind each Qt header were two thirds of its time
# (about 1 s of 1.5 s a header; a build from nothing runs it on over two hundred headers). The Qt folders and
# ours stay on its path: what it generates is the same, byte for byte.
option(TAMEIO_MOC_SKIPS_SYSTEM_HEADERS "moc follows no #include into the compiler's own include folders" ON)

# Every target below `dir` that runs moc takes the wrapper (tameio_moc_skips_system_headers(${CMAKE_SOURCE_DIR})
# once all folders are added).
function(tameio_moc_skips_system_headers dir)
  if(NOT TAMEIO_MOC_SKIPS_SYSTEM_HEADERS)
    return()
  endif()
  set(wrapper ${CMAKE_BINARY_DIR}/tameio_moc)
  get_target_property(TAMEIO_MOC_EXECUTABLE Qt6::moc LOCATION)
  set(TAMEIO_MOC_SKIPPED_INCLUDES "")
  foreach(d ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(APPEND TAMEIO_MOC_SKIPPED_INCLUDES " \"-I${d}\"")
  endforeach()
  # Rewritten only when it changes: moc is not rerun for nothing.
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tameio_moc.in ${wrapper} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
  set(dirs ${dir})
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc)
        set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
endfunction()
