# Compiles a file holding one #include with the include trees of one layer
# and checks the outcome: "refused" wants the header not found, "allowed"
# wants the file to compile.
#   cmake -DCXX=c++ -DTREES=a,b -DHEADER=x/y.hpp -DEXPECT=refused|allowed -DWORK=dir -P layer_probe.cmake
string(REPLACE "," ";" trees "${TREES}")
set(flags)
foreach(t ${trees})
  list(APPEND flags "-I${t}")
endforeach()
# WORK is the layer's own: probes of several layers run at once, and one
# must never compile a file another is writing.
string(MAKE_C_IDENTIFIER "${HEADER}" id)
file(MAKE_DIRECTORY ${WORK})
set(probe ${WORK}/${id}_${EXPECT}.cpp)
file(WRITE ${probe} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${probe}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "refused")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} compiled with ${TREES}: the layer reaches a header it must not see")
  endif()
  string(FIND "${err}" "${HEADER}: No such file" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${HEADER} failed for another reason than not being found:\n${err}")
  endif()
elseif(EXPECT STREQUAL "allowed")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} does not compile with ${TREES}:\n${err}")
  endif()
else()
  message(FATAL_ERROR "EXPECT is refused or allowed, not ${EXPECT}")
endif()
