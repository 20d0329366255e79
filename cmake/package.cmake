# Packages of an install: cpack -G DEB makes the Debian package on Linux,
# cpack -G ZIP the zip of the Windows build (the programs, 1.scr, README.md).
set(CPACK_PACKAGE_NAME dweller)
set(CPACK_PACKAGE_VENDOR "The dweller developers")
# Debian wants a name and a mail address. The package is the project's, not
# a person's, and the project has no address yet: the placeholder is under
# .invalid, the name reserved for what cannot be real, until it has one.
set(DWELLER_MAINTAINER "The dweller developers <dweller@dweller.invalid>" CACHE STRING
    "The packages' maintainer, as Debian writes it: NAME <ADDRESS>")
set(CPACK_PACKAGE_CONTACT "${DWELLER_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text console game of gold and salamanders, with a page editor")
# Debian wants the long description in lines of less than 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A single-player game for a text terminal: walk a walled map crossed by a"
    "river, collect gold and keep away from the salamanders, seeing only what"
    "your line of sight reaches. With an editor for full-screen 80 x 25 text"
    "pages in code page 437 glyphs and colours; dweller-replay, which runs"
    "the program from a key script; and dweller-page, which shows pages and"
    "converts them to and from ANSI art, XBin, BIN, text, HTML and PNG.")
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# The package and cpack's work files go into the build tree (cpack -B moves
# them), never into the folder cpack was started from, the repository's
# root as the README runs it.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(NOT WIN32)
    # The tree cpack installs is then made as Debian wants it, by
    # cmake/deb_tree.cmake: the programs in /usr/games, the manual pages
    # and the changelog compressed, no .comment section in the programs.
    include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
    dweller_changelog(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md DEBIAN debian_changelog MAINTAINER "${DWELLER_MAINTAINER}")
    dweller_write_file(${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian "${debian_changelog}")
    set(CPACK_DWELLER_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian)
    set(CPACK_DWELLER_STRIP ${CMAKE_STRIP})
    set(CPACK_DWELLER_BIN_DIR ${DWELLER_BIN_DIR})
    set(CPACK_DWELLER_DOC_DIR ${DWELLER_DOC_DIR})
    set(CPACK_DWELLER_MAN_DIR ${CMAKE_INSTALL_MANDIR})
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_tree.cmake)
endif()

if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
endif()
include(CPack)
