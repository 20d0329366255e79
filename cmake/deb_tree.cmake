# Run by cpack once it has installed the package's files into its staging
# tree, before it packs them: makes the Debian package's tree as Debian's
# policy wants it, from the tree an install makes.
#   - the programs move from /usr/bin to /usr/games, Debian's place for games
#     (they find share/dweller from either, one level below the prefix);
#   - they lose the .comment and .note sections (the compiler's name);
#   - the manual pages are compressed, and so is the Debian changelog made
#     from CHANGELOG.md, as changelog.gz beside the copyright.
# The other packages (the Windows zip) are left as they are.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

find_program(GZIP gzip REQUIRED)
# gzip -9n, as Debian compresses: the best compression, no name or time in
# the file, so the same tree always packs to the same bytes.
function(compress from to)
    execute_process(COMMAND ${GZIP} -9n -c ${from} OUTPUT_FILE ${to} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${from}: ${failed}")
    endif()
endfunction()

file(GLOB programs ${usr}/${CPACK_DWELLER_BIN_DIR}/*)
foreach(program ${programs})
    execute_process(COMMAND ${CPACK_DWELLER_STRIP} --remove-section=.comment --remove-section=.note ${program}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "strip ${program}: ${failed}")
    endif()
endforeach()
if(NOT CPACK_DWELLER_BIN_DIR STREQUAL "games")
    file(MAKE_DIRECTORY ${usr}/games)
    foreach(program ${programs})
        get_filename_component(name ${program} NAME)
        file(RENAME ${program} ${usr}/games/${name})
    endforeach()
    file(REMOVE_RECURSE ${usr}/${CPACK_DWELLER_BIN_DIR})
endif()

file(GLOB pages ${usr}/${CPACK_DWELLER_MAN_DIR}/man6/*.6)
foreach(page ${pages})
    compress(${page} ${page}.gz)
    file(REMOVE ${page})
endforeach()

compress(${CPACK_DWELLER_CHANGELOG} ${usr}/${CPACK_DWELLER_DOC_DIR}/changelog.gz)
