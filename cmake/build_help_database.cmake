# Builds the help database HELPDB in FOLDER by running the program ZEL on
# the DEFINE and LOAD script SCRIPT. The database is made in a folder of its
# own and moved into place only when the program drew no error, so that a
# failed build leaves no partial help database behind.
#   cmake -DZEL=... -DSCRIPT=... -DFOLDER=... -P build_help_database.cmake
set(work "${FOLDER}/help_database_work")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
execute_process(
  COMMAND "${ZEL}"
  INPUT_FILE "${SCRIPT}"
  OUTPUT_FILE "${work}/build.log"
  ERROR_FILE "${work}/build.log"
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE result)
file(READ "${work}/build.log" log)
if(NOT result EQUAL 0 OR log MATCHES "-ERROR-|-WARNING-|SYSTEM ERROR|\\*\\*\\* ERROR")
  message(FATAL_ERROR "The help database could not be built from ${SCRIPT}; "
                      "the program wrote:\n${log}")
endif()
foreach(file HELPDB1 HELPDB2 HELPDB3)
  if(NOT EXISTS "${work}/${file}")
    message(FATAL_ERROR "Building the help database left no ${file}")
  endif()
endforeach()
file(REMOVE "${FOLDER}/HELPDB4")
foreach(file HELPDB1 HELPDB2 HELPDB3)
  file(RENAME "${work}/${file}" "${FOLDER}/${file}")
endforeach()
file(REMOVE_RECURSE "${work}")
