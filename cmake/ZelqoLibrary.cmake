# zelqo_include_dirs(<out-var> <folder>)
# The folder and every subfolder of it that holds a header. Units keep their own names
# wherever their role folder puts them, so they include each other as "utils.strings.h".
function(zelqo_include_dirs out folder)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${folder}/*.h)
  set(dirs ${folder})
  foreach(header ${headers})
    get_filename_component(dir ${header} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# zelqo_library(<target> [DEPS <targets...>])
# Builds every .cpp of the calling folder and its role subfolders into one static
# library; every one of those folders is an include root. A folder that has no
# sources yet becomes an interface library, so that dependants can link it already.
function(zelqo_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  zelqo_include_dirs(include_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_dirs} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_dirs} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zelqo_test(<target> SOURCES_DIR <dir> [DEPS <targets...>])
# One GoogleTest executable per library folder, registered with CTest. The test folder
# mirrors its library's role folders; each of them is an include root for the shared
# fixtures.
function(zelqo_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  zelqo_include_dirs(include_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(${target} PRIVATE ${include_dirs})
  target_link_libraries(${target} PRIVATE zelqo_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)
endfunction()
