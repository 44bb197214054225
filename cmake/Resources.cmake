# Embedded data: the music font comes from the npm package that scripts/setup.sh fetches.
set(QL_NPM_DIR "${CMAKE_SOURCE_DIR}/build/npm" CACHE PATH "Folder holding the npm assets fetched at set-up")
set(QL_BRAVURA "${QL_NPM_DIR}/node_modules/@vexflow-fonts/bravura/bravura.otf")
if(NOT EXISTS "${QL_BRAVURA}")
    message(FATAL_ERROR "The music font is missing (${QL_BRAVURA}): run scripts/setup.sh first")
endif()
# Copied under the names the code uses for them: the font becomes BinaryData::Bravura_otf, and the
# font's licence (SIL OFL) is embedded beside it so that it travels with every deliverable.
configure_file("${QL_BRAVURA}" "${CMAKE_BINARY_DIR}/resources/Bravura.otf" COPYONLY)
get_filename_component(_ql_bravura_dir "${QL_BRAVURA}" DIRECTORY)
configure_file("${_ql_bravura_dir}/LICENSE.txt" "${CMAKE_BINARY_DIR}/resources/BravuraLicence.txt" COPYONLY)
file(GLOB _ql_resource_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.*)
list(FILTER _ql_resource_files EXCLUDE REGEX "\\.(md|txt)$")
juce_add_binary_data(ql_resources HEADER_NAME BinaryData.h NAMESPACE BinaryData
    SOURCES "${CMAKE_BINARY_DIR}/resources/Bravura.otf" "${CMAKE_BINARY_DIR}/resources/BravuraLicence.txt"
        ${_ql_resource_files})
set_target_properties(ql_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
