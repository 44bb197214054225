# Embedded data: the music font comes from the npm package that scripts/setup.sh fetches.
set(QL_NPM_DIR "${CMAKE_SOURCE_DIR}/build/npm" CACHE PATH "Folder holding the npm assets fetched at set-up")
set(QL_BRAVURA "${QL_NPM_DIR}/node_modules/@vexflow-fonts/bravura/bravura.otf")
if(NOT EXISTS "${QL_BRAVURA}")
    message(FATAL_ERROR "The music font is missing (${QL_BRAVURA}): run scripts/setup.sh first")
endif()
file(GLOB _ql_resource_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.*)
list(FILTER _ql_resource_files EXCLUDE REGEX "\\.(md|txt)$")
juce_add_binary_data(ql_resources HEADER_NAME BinaryData.h NAMESPACE BinaryData
    SOURCES "${QL_BRAVURA}" ${_ql_resource_files})
set_target_properties(ql_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
