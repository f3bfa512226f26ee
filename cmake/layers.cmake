# One static library per layer. Sources are found by glob so that a new module needs no build edit;
# a layer without sources yet is an interface library.
set(FC_PCH_HEADERS <nlohmann/json.hpp> <string> <vector> <memory> <functional> <optional> <map>)

# Compiles a target's sources in batches (see FC_UNITY). Names with internal linkage must differ between
# the files of one target, as they would in one file.
function(fc_unity target)
  if(FC_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FC_UNITY_BATCH})
  endif()
endfunction()

function(fc_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
    target_precompile_headers(${name} PRIVATE ${FC_PCH_HEADERS})
    fc_unity(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()
