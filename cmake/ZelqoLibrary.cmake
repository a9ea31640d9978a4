# zelqo_library(<target> [ROOT <folder>] [DEPS <targets...>])
# Builds every .cpp of the calling folder and its role subfolders into one static
# library. The top folder (ROOT, by default the calling folder) is the one include
# root, so every include names its role folder: "worker/sql.worker.client.h". A folder
# that has no sources yet becomes an interface library, so that dependants can link it
# already.
function(zelqo_library target)
  cmake_parse_arguments(ARG "" "ROOT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_ROOT)
    set(include_dirs ${ARG_ROOT})
  else()
    set(include_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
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

# zelqo_test(<target> [MAIN ON] [DEPS <targets...>] [TEST_PROPERTIES <name value...>])
# One GoogleTest executable per library folder, registered with CTest. The test folder
# mirrors its library's role folders; tests/ is the include root of every fixture
# ("support/test_helpers.h", "database/metadata/metadata_fixture.h").
function(zelqo_test target)
  cmake_parse_arguments(ARG "" "MAIN" "DEPS;TEST_PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # The entry point runs the widgets offscreen unless the folder brings its own.
  if(NOT ARG_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/main/offscreen_main.cpp)
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE zelqo_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300 ${ARG_TEST_PROPERTIES})
endfunction()
