# cmake -DROOT=<folder> -DOUT=<file.cpp> -DHEADER=<include> -DNAMESPACE=<ns> -DFUNCTION=<name> -P EmbedTexts.cmake
# Writes every *.sql file under ROOT into one C++ unit as string constants, named by
# their path below ROOT without the extension ("postgres/tables"), sorted by name. The
# unit defines `std::span<const EmbeddedText> FUNCTION()` in NAMESPACE.
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/*.sql)
list(SORT files)
set(body "")
foreach(file ${files})
  file(READ ${ROOT}/${file} text)
  string(FIND "${text}" ")zqtext\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the raw-string delimiter")
  endif()
  string(REGEX REPLACE "\\.sql$" "" name ${file})
  string(APPEND body "    {\"${name}\", R\"zqtext(${text})zqtext\"},\n")
endforeach()
set(content "// Generated from ${ROOT} by EmbedTexts.cmake; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

std::span<const EmbeddedText> ${FUNCTION}() {
  static constexpr EmbeddedText texts[] = {
${body}  };
  return texts;
}

}  // namespace ${NAMESPACE}
")
# Rewritten only when it changes, so an unchanged text set does not rebuild.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
