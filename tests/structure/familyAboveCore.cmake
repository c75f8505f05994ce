# Run by the structure tests (cmake -P): the probe that links the family must build, and the probe
# that links only the core must fail, every header of the family refused by its own check.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target mvk_probe_${FAMILY}_linked
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "graphics/${FAMILY}/: its headers do not compile where the family is linked:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target mvk_probe_${FAMILY}_from_core -- ${KEEP_GOING}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "graphics/${FAMILY}/: its headers compile in a target that links only the core")
endif()
foreach(header ${HEADERS})
  string(REGEX MATCH "${header}:[0-9]+:[0-9]+: (fatal )?error: [^\n]*is for targets that link mvk_graphics_${FAMILY}"
         hit "${out}")
  if(NOT hit)
    message(FATAL_ERROR "${header}: not refused by its own check in a target that links only the core:\n${out}")
  endif()
endforeach()
list(LENGTH HEADERS count)
message(STATUS "graphics/${FAMILY}/: ${count} headers compile only where the family is linked")
