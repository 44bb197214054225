# Unity build of the test and benchmark programs: most of a test file's compile time goes into
# generating the same inline framework and GoogleTest code again, so a few files of one folder
# compile as one unit. A unit never mixes folders (the files of a folder share their helpers'
# headers and naming), and stays small enough that two cores keep busy and a unit's compiler
# stays well under a few gigabytes.
#
# ql_unity_by_folder(<target> <files per unit> <sources>...) groups the sources folder by folder,
# in the order given, leaving out those marked SKIP_UNITY_BUILD_INCLUSION.
function(ql_unity_by_folder target size)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    foreach(_source IN LISTS ARGN)
        get_source_file_property(_skip ${_source} SKIP_UNITY_BUILD_INCLUSION)
        if(_skip)
            continue()
        endif()
        get_filename_component(_folder ${_source} DIRECTORY)
        file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${_folder})
        string(MAKE_C_IDENTIFIER "${_folder}" _key)
        if(NOT DEFINED _count_${_key})
            set(_count_${_key} 0)
        endif()
        math(EXPR _unit "${_count_${_key}} / ${size}")
        math(EXPR _count_${_key} "${_count_${_key}} + 1")
        set_source_files_properties(${_source} PROPERTIES UNITY_GROUP "${_key}_${_unit}")
    endforeach()
endfunction()
