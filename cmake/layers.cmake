# One static library per layer. Sources are found by glob so that a new module needs no build edit;
# a layer without sources yet is an interface library.
set(FC_PCH_HEADERS <nlohmann/json.hpp> <string> <vector> <memory> <functional> <optional> <map>)

function(fc_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
    target_precompile_headers(${name} PRIVATE ${FC_PCH_HEADERS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()
