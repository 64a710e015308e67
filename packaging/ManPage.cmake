# Writes the manual page of a terminal program from its own --help text, so
# the page never says other than the program:
#
#   cmake -DPROGRAM=path -DNAME=zelv-run -DSUMMARY="..." -DVERSION=1.2
#         -DOUTPUT=folder/zelv-run.1 -P ManPage.cmake
#
# and compresses it to OUTPUT.gz without a time stamp.
# In English, whatever the locale and the profile of the machine building it.
set(profile ${OUTPUT}.profile)
file(MAKE_DIRECTORY ${profile})
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL= LC_MESSAGES= LANG=en_US.UTF-8
    XDG_CONFIG_HOME=${profile} ${PROGRAM} --help
  OUTPUT_VARIABLE help RESULT_VARIABLE result ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${profile})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NAME} --help failed (${result}): ${errors}")
endif()
# A usage line names the program as it was started here.
string(REPLACE "${PROGRAM}" "${NAME}" help "${help}")
# Text for roff: backslashes escaped, no line taken for a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")

set(seeAlso)
foreach(other zelv zelv-run zelv-results zelv-calc zelv-lab qdv2-sim)
  if(NOT other STREQUAL NAME)
    string(APPEND seeAlso ".BR ${other} (1),\n")
  endif()
endforeach()

file(WRITE ${OUTPUT} ".TH ${NAME} 1 \"\" \"qdv2-station ${VERSION}\" \"QDV-2 operator station\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH DESCRIPTION
.nf
${help}
.fi
.SH SEE ALSO
${seeAlso}/usr/share/doc/qdv2-station/README.md
")
execute_process(COMMAND gzip -9nf ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${OUTPUT}")
endif()
