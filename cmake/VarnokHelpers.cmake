# Helpers shared by the subsystem folders, the tests and the benchmarks.

set(VARNOK_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(VARNOK_ROOT ${VARNOK_ROOT} ABSOLUTE)

# varnok_layer(<name> [LINK <targets...>] [DEPENDS <subsystems...>])
# Declares a subsystem folder in the order of VARNOK_SUBSYSTEMS (bottom up):
# LINK is what a subsystem that DEPENDS on it links (nothing when only its
# headers are used), DEPENDS the subsystems below it that it uses.
# varnok_subsystem() declares its own folder; the others call this.
function(varnok_layer name)
  cmake_parse_arguments(ARG "" "" "LINK;DEPENDS" ${ARGN})
  _varnok_check_depends(${name} ${ARG_DEPENDS})
  _varnok_declare(${name} "${ARG_LINK}" ${ARG_DEPENDS})
endfunction()

# Records a declared subsystem: what depending on it links, and its reach
# (itself, common/ and everything its DEPENDS reach).
function(_varnok_declare name link)
  set(reach ${name} common)
  foreach(dep IN LISTS ARGN)
    get_property(dep_reach GLOBAL PROPERTY VARNOK_REACH_${dep})
    list(APPEND reach ${dep_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY VARNOK_DECLARED_${name} TRUE)
  set_property(GLOBAL PROPERTY VARNOK_LINK_${name} ${link})
  set_property(GLOBAL PROPERTY VARNOK_REACH_${name} ${reach})
  foreach(target IN LISTS link)
    set_property(GLOBAL PROPERTY VARNOK_OWNER_${target} ${name})
  endforeach()
endfunction()

# A DEPENDS may name only subsystems declared before (below) this one, so the
# graph has no cycle; tools/layercheck checks the includes against it.
function(_varnok_check_depends name)
  foreach(dep IN LISTS ARGN)
    get_property(declared GLOBAL PROPERTY VARNOK_DECLARED_${dep})
    if(NOT declared)
      message(FATAL_ERROR "${name}/CMakeLists.txt: DEPENDS names \"${dep}\", which is not below ${name} "
        "in VARNOK_SUBSYSTEMS (docs/ARCHITECTURE.md): call it through a seam that ${name} owns.")
    endif()
  endforeach()
endfunction()

# The targets to link for a list of subsystems.
function(_varnok_link_targets out)
  set(targets)
  foreach(dep IN LISTS ARGN)
    get_property(link GLOBAL PROPERTY VARNOK_LINK_${dep})
    list(APPEND targets ${link})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# varnok_subsystem(<name> [LIBS <libs...>] [DEPENDS <subsystems...>]
#                  [EXCLUDE_REGEX <regex>] [SOURCES <extra...>])
# Builds the folder's sources (all .cpp/.h below it, except those matching the
# regex) into the static library varnok_<name>, linked with the libraries of
# the subsystems its DEPENDS names (all below it) and with common/.
function(varnok_subsystem name)
  cmake_parse_arguments(ARG "" "EXCLUDE_REGEX" "LIBS;DEPENDS;SOURCES" ${ARGN})
  _varnok_check_depends(${name} ${ARG_DEPENDS})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_EXCLUDE_REGEX)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE_REGEX}")
  endif()
  list(APPEND srcs ${ARG_SOURCES})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.h$|\\.qrc$")
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return() # a folder whose first class has not been written yet
  endif()
  add_library(varnok_${name} STATIC ${srcs})
  target_include_directories(varnok_${name} PUBLIC ${VARNOK_ROOT})
  _varnok_link_targets(deps ${ARG_DEPENDS})
  target_link_libraries(varnok_${name} PUBLIC varnok_common ${deps} ${ARG_LIBS})
  # The precompiled header of cmake/LibraryPrefix.h; the compiler checks that
  # it fits this library's definitions and reads the headers themselves if not.
  target_precompile_headers(varnok_${name} REUSE_FROM varnok_common)
  add_dependencies(varnok_${name} varnok_layercheck)
  _varnok_declare(${name} varnok_${name} ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY VARNOK_SUBSYSTEM_LIBRARIES varnok_${name})
endfunction()

# The program's folder in the build: Varnok and libPelcard.so.
set(VARNOK_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)

# varnok_link_program(): links every subsystem library (and the flying-scan
# library, when it exists) into the program, once all folders are read.
function(varnok_link_program)
  if(NOT TARGET Varnok)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY VARNOK_SUBSYSTEM_LIBRARIES)
  target_link_libraries(Varnok PRIVATE ${libraries})
  if(TARGET OrvFlyScan2D)
    target_link_libraries(Varnok PRIVATE OrvFlyScan2D)
    # The library is built beside the program: $ORIGIN alone finds it, and
    # the build folder stays out of the program's run path.
    set_target_properties(Varnok PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  endif()
endfunction()

# varnok_test_program(<suite> <name> <define> SOURCES <files...> [LIBS <libs...>])
# A program that test_<suite> starts (an exit probe, a child program): built
# before the tests, which find it by the path in <define>.
function(varnok_test_program suite name define)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${VARNOK_ROOT})
  if(TARGET test_${suite})
    add_dependencies(test_${suite} ${name})
    target_compile_definitions(test_${suite} PRIVATE ${define}="$<TARGET_FILE:${name}>")
  endif()
endfunction()

# varnok_add_test(<name> SOURCES <files...> [LIBS <libs...>] [DISPLAY] [TIMEOUT <s>])
# One GoogleTest binary; every test case becomes one ctest test run in its own
# process with its own temporary HOME, working folder, lock and serial folders.
# DISPLAY: the binary paints through a real X server (Xvfb) instead of offscreen.
function(varnok_add_test name)
  cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_property(GLOBAL APPEND PROPERTY VARNOK_TEST_TARGETS test_${name})
  # The main is compiled into each binary: it reads the binary's DISPLAY choice.
  add_executable(test_${name} ${VARNOK_ROOT}/tests/support/TestMain.cpp ${ARG_SOURCES})
  set_property(TARGET test_${name} PROPERTY VARNOK_TEST_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE varnok_testmain ${ARG_LIBS})
  target_precompile_headers(test_${name} REUSE_FROM varnok_testmain)
  target_compile_options(test_${name} PRIVATE ${VARNOK_TEST_OPTIMIZE})
  if(ARG_DISPLAY)
    target_compile_definitions(test_${name} PRIVATE VARNOK_TEST_DISPLAY=1)
  endif()
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name}
    ENVIRONMENT "VARNOK_SHARED_DIR=${VARNOK_ROOT}/../shared;QT_QUICK_BACKEND=software")
endfunction()

# varnok_check_test_links(): once every test folder is read, each test binary
# of a folder tests/<subsystem>/ links its own subsystem and what that depends
# on, never a subsystem above it: its tests meet the seams as the program's
# lower layers do.
function(varnok_check_test_links)
  get_property(tests GLOBAL PROPERTY VARNOK_TEST_TARGETS)
  foreach(test IN LISTS tests)
    get_property(dir TARGET ${test} PROPERTY VARNOK_TEST_FOLDER)
    file(RELATIVE_PATH folder ${VARNOK_ROOT}/tests ${dir})
    string(REGEX REPLACE "/.*" "" sub "${folder}")
    get_property(reach GLOBAL PROPERTY VARNOK_REACH_${sub})
    if(NOT reach)
      continue() # not a subsystem's folder (tests/resource)
    endif()
    get_target_property(libs ${test} LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
      get_property(owner GLOBAL PROPERTY VARNOK_OWNER_${lib})
      if(owner AND NOT owner IN_LIST reach)
        message(FATAL_ERROR "tests/${folder}/CMakeLists.txt: ${test} links ${lib} of ${owner}, which ${sub} "
          "does not depend on (docs/ARCHITECTURE.md): test it in tests/${owner}/ or through a seam of ${sub}.")
      endif()
    endforeach()
  endforeach()
endfunction()

# varnok_glob_test(<name> [LIBS ...] [DISPLAY]): all .cpp files of the current
# tests folder in one binary.
function(varnok_glob_test name)
  cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  set(extra)
  if(ARG_DISPLAY)
    set(extra DISPLAY)
  endif()
  if(ARG_TIMEOUT)
    list(APPEND extra TIMEOUT ${ARG_TIMEOUT})
  endif()
  varnok_add_test(${name} SOURCES ${srcs} LIBS ${ARG_LIBS} ${extra})
endfunction()

# varnok_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark binary,
# built with everything else and never run by the tests.
function(varnok_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  target_include_directories(bench_${name} PRIVATE ${VARNOK_ROOT})
  # A benchmark of a subsystem library has its Qt modules: it reuses the
  # libraries' precompiled header (the Qt-free ones do without).
  get_property(subsystems GLOBAL PROPERTY VARNOK_SUBSYSTEM_LIBRARIES)
  foreach(lib IN LISTS ARG_LIBS)
    if(lib IN_LIST subsystems)
      target_precompile_headers(bench_${name} REUSE_FROM varnok_common)
      break()
    endif()
  endforeach()
endfunction()
