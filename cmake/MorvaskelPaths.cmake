# The build in a folder of any name that CMake and Ninja can build in (README.md says what a folder
# name must not hold). Included by the top CMakeLists.txt and by resources/stage.cmake.

# morvaskel_glob_folder(<variable> <folder>): the folder as the start of a file(GLOB) pattern that
# matches exactly that folder, also where its name holds "[", "*" or "?" (each put in a class of
# its own, which the pattern reads as that character). Use it as ${variable}/*.cpp.
function(morvaskel_glob_folder variable folder)
  string(REPLACE "[" "[[]" folder "${folder}")
  string(REPLACE "*" "[*]" folder "${folder}")
  string(REPLACE "?" "[?]" folder "${folder}")
  set(${variable} "${folder}" PARENT_SCOPE)
endfunction()
