# dweller_library(NAME [INTERFACE] SOURCES file... HEADERS header... LINKS target...)
#
# One library of a folder of src/. Its own folder is a private include
# directory; what other libraries may include of it is only the headers named
# under HEADERS, its interface, which are linked (or copied, where the file
# system has no links) into a folder of their own in the build tree. So a file
# that includes a header another folder keeps to itself does not compile, and
# the layers are kept by the compiler rather than by review.
#
# LINKS are public: a library that links this one sees their interfaces too.
# INTERFACE makes a library of headers alone (SOURCES then empty).
function(dweller_library name)
    cmake_parse_arguments(PARSE_ARGV 1 lib "INTERFACE" "" "SOURCES;HEADERS;LINKS")
    set(public ${CMAKE_BINARY_DIR}/interfaces/${name})
    file(REMOVE_RECURSE ${public})
    file(MAKE_DIRECTORY ${public})
    foreach(header ${lib_HEADERS})
        get_filename_component(file ${header} NAME)
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public}/${file} SYMBOLIC COPY_ON_ERROR)
    endforeach()
    if(lib_INTERFACE)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${public})
        target_link_libraries(${name} INTERFACE ${lib_LINKS})
        return()
    endif()
    add_library(${name} STATIC ${lib_SOURCES})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} PUBLIC ${public})
    target_link_libraries(${name} PUBLIC ${lib_LINKS})
endfunction()
