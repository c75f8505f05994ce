# libFuzzer targets, built with -DMORVASKEL_FUZZ=ON and clang as the project's compiler, in a build
# folder of their own:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMORVASKEL_FUZZ=ON
#   cmake --build build-fuzz --target fuzz_all
# Every target is added with morvaskel_fuzz_target() and so lands in one list: fuzz_all builds them
# all, and fuzz-targets.txt in the build folder names each program and its corpus folder, one pair
# a line, split by a tab (a folder's name may hold blanks), which scripts/test runs for a few
# seconds each. A new target needs nothing else.
option(MORVASKEL_FUZZ "Build the libFuzzer targets (needs clang as the project's compiler)" OFF)
if(MORVASKEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MORVASKEL_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT MORVASKEL_TESTS)
    message(FATAL_ERROR "MORVASKEL_FUZZ needs MORVASKEL_TESTS: the fuzz targets live with the tests")
  endif()
  add_custom_target(fuzz_all)
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz-targets.txt" "")
endif()

# morvaskel_fuzz_target(<name> CORPUS <folder> SOURCES <file>... [INCLUDES <folder>...] [LIBS <target>...])
# The sources are compiled into the program with the fuzzer, AddressSanitizer and UBSan.
function(morvaskel_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;INCLUDES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${F_INCLUDES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  morvaskel_warnings(${name})
  add_dependencies(fuzz_all ${name})
  file(APPEND "${CMAKE_BINARY_DIR}/fuzz-targets.txt" "${CMAKE_BINARY_DIR}/bin/${name}\t${F_CORPUS}\n")
endfunction()

# morvaskel_fuzz_instrument(<library>...)
# A library a fuzz target drives is built with the fuzzer's coverage instrumentation (without its
# main) and the sanitizers, so that the fuzzer is guided by the code it exercises and a fault in
# that code is caught there. Only in the fuzz build folder: it changes the library for every user.
function(morvaskel_fuzz_instrument)
  foreach(lib ${ARGN})
    target_compile_options(${lib} PRIVATE -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
  endforeach()
endfunction()
