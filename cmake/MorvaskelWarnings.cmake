# Common warning set for every target of the project.
function(morvaskel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(MORVASKEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library made of every .cpp file in the calling folder (and the given sub-folders).
# New source files are picked up without editing the list. DEPS are passed on to whoever links the
# library (their headers too); PRIVATE_DEPS are linked but their headers stay with the library: the
# platform folders take Qt so, and a Qt include anywhere above them does not compile.
function(morvaskel_module target)
  cmake_parse_arguments(M "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  morvaskel_glob_folder(here "${CMAKE_CURRENT_SOURCE_DIR}")
  if(M_DIRS)
    set(globs)
  else()
    set(globs "${here}/*.cpp")
  endif()
  foreach(d ${M_DIRS})
    list(APPEND globs "${here}/${d}/*.cpp")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  morvaskel_warnings(${target})
endfunction()

# morvaskel_pictures(<target> <name> <file>...): pictures of resources/art built into the program
# file, read back through the platform's resource pictures under ":/art/<file name>". They need Qt
# Core to link, but pass no Qt headers on to the code that uses the target.
function(morvaskel_pictures target name)
  set(files)
  foreach(f ${ARGN})
    list(APPEND files "${PROJECT_SOURCE_DIR}/resources/art/${f}")
  endforeach()
  qt_add_resources(${target} ${name} PREFIX "/art" BASE "${PROJECT_SOURCE_DIR}/resources/art" FILES ${files}
                   OUTPUT_TARGETS made)
  foreach(t ${made})
    set_property(TARGET ${t} PROPERTY INTERFACE_LINK_LIBRARIES "$<LINK_ONLY:Qt6::Core>")
  endforeach()
endfunction()

# Where the tests find the real NTv2 grids and shape files, and the Python with Debian's modules
# (numpy, scipy, pyshp, PIL) that some oracles need. The project carries the test data in tests/data/;
# a test whose data or oracle is missing fails when CI=true and skips elsewhere.
set(MORVASKEL_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/tests/data" CACHE PATH
    "Folder with the test data (subfolders ntv2/ and shp/)")
find_program(MORVASKEL_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(MORVASKEL_PYTHON3 python3)
if(NOT MORVASKEL_PYTHON3)
  set(MORVASKEL_PYTHON3 "")
endif()

# One GoogleTest executable per test folder, every .cpp in it; each test carries the folder's label.
function(morvaskel_test_folder name label)
  cmake_parse_arguments(T "GUI" "" "DEPS" ${ARGN})
  morvaskel_glob_folder(here "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB sources CONFIGURE_DEPENDS "${here}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(T_GUI)
    # GUI tests drive and inspect the Qt widgets behind our windows, so they take Qt themselves.
    target_link_libraries(${name} PRIVATE mvk_testmain Qt6::Widgets Qt6::PrintSupport)
  else()
    target_link_libraries(${name} PRIVATE mvk_testmain_plain)
  endif()
  target_compile_definitions(${name} PRIVATE
    MVK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MVK_BINARY_DIR="${PROJECT_BINARY_DIR}"
    MVK_TESTDATA_DIR="${MORVASKEL_TESTDATA_DIR}/ntv2"
    MVK_SHPDATA_DIR="${MORVASKEL_TESTDATA_DIR}/shp"
    MVK_PYTHON3="${MORVASKEL_PYTHON3}")
  morvaskel_warnings(${name})
  # Tests that need a real X server (named ...UnderXvfb, ...UnderAWindowManager..., or the kit
  # windows on screen) run
  # only through morvaskel_xvfb_test, not as skipped entries of the offscreen run.
  gtest_discover_tests(${name}
    TEST_FILTER "-*UnderXvfb:*UnderAWindowManager*:KitWindowsOnScreen.*"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 600
    PROPERTIES LABELS ${label}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/common/offscreen.json"
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# morvaskel_xvfb_test(<name> <target> <gtest filter> <label> [WRAPPER script] [TIMEOUT s]): runs the
# chosen tests of a test executable on a real X server (xvfb-run, 1280 x 1024, no key repeat) with
# Qt's xcb platform, optionally through a wrapper script (e.g. one that starts a window manager).
# Nothing where xvfb-run is not installed.
function(morvaskel_xvfb_test name target filter label)
  cmake_parse_arguments(X "" "WRAPPER;TIMEOUT" "" ${ARGN})
  find_program(MVK_XVFB_RUN xvfb-run)
  if(NOT MVK_XVFB_RUN)
    return()
  endif()
  set(wrapper)
  set(environment "QT_QPA_PLATFORM=xcb")
  if(X_WRAPPER)
    set(wrapper sh ${X_WRAPPER})
    # The window manager's wrapper starts the test once the window manager frames windows.
    list(APPEND environment "MVK_WM_READY=$<TARGET_FILE:mvk_window_manager_ready>")
  endif()
  # Without the server's key repeat (-r): a key that xdotool holds down while a busy machine keeps it
  # from letting go comes once, not repeated.
  add_test(NAME ${name}
           COMMAND ${MVK_TEST_SCRATCH} ${MVK_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -r" ${wrapper}
                   $<TARGET_FILE:${target}> --gtest_filter=${filter})
  # Well above the guard time of the tests' waits (tests/common/guardTime.h), so that a wait that
  # never ends is reported by the test itself, also where a busy machine has made every step of the
  # test slow (at nice 19 beside a build the window tests took up to 13 minutes).
  if(NOT X_TIMEOUT)
    set(X_TIMEOUT 1800)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${label} ENVIRONMENT "${environment}"
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TIMEOUT ${X_TIMEOUT})
endfunction()
