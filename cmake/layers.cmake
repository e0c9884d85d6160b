# Folders are layers. Each folder is one library whose headers are reached as
# "folder/name.h" only by the libraries that link it: the folder is shown to the compiler
# through a directory of its own in the build tree, so an include of a layer above (or
# beside) fails to build. A layer names the layers it stands on, and only those.
# LAYER_INCLUDE_ROOT names that directory; tests/layer_check builds a probe with it.
function(tanlog_layer name)
  cmake_parse_arguments(L "" "" "ON;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|_main)\\.cpp$")
  file(MAKE_DIRECTORY ${LAYER_INCLUDE_ROOT}/${name})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${name} ${LAYER_INCLUDE_ROOT}/${name}/${name} SYMBOLIC)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${LAYER_INCLUDE_ROOT}/${name})
  target_link_libraries(${name} PUBLIC ${L_ON} ${L_LIBS})
endfunction()
