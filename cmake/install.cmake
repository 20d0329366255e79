# What an install puts in place: every program of DWELLER_PROGRAMS into the
# binary directory with its manual page man/PROGRAM.6 (section 6, games), the
# opening page, the README and the copyright; on Linux and the like also the
# desktop entry, icons and AppStream metainfo (cmake/desktop.cmake). A new
# program is one more name in DWELLER_PROGRAMS and its page in man/.

# Writes CONTENT into the file PATH unless it holds it already, so that what
# depends on the file is not made again for nothing. (configure_file and
# file(CONFIGURE) would replace ${...} and @...@ in it.)
function(dweller_write_file path content)
    if(EXISTS ${path})
        file(READ ${path} old)
        if(old STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE ${path} "${content}")
endfunction()

# The manual pages in man/ read as they are (man -l man/dweller.6); the
# installed ones carry the version too, "dweller 1.0.0" where the page's
# heading says "dweller".
function(dweller_manual_page program out)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.6)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(REGEX REPLACE "^(\\.TH [^\n]* \"dweller)\"" "\\1 ${PROJECT_VERSION}\"" text "${text}")
    if(NOT text MATCHES "^\\.TH [^\n]* \"dweller ${PROJECT_VERSION}\"")
        message(FATAL_ERROR "man/${program}.6: its first line is not .TH NAME 6 DATE \"dweller\" \"Games\"")
    endif()
    dweller_write_file(${CMAKE_CURRENT_BINARY_DIR}/man/${program}.6 "${text}")
    set(${out} ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.6 PARENT_SCOPE)
endfunction()

foreach(program ${DWELLER_PROGRAMS})
    install(TARGETS ${program} RUNTIME DESTINATION ${DWELLER_BIN_DIR})
    if(NOT WIN32)
        dweller_manual_page(${program} page)
        install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    endif()
endforeach()
install(FILES 1.scr DESTINATION ${DWELLER_DATA_DIR})
# The README, a player's page, with the guides of its tools and its picture,
# in the places its links name.
install(FILES README.md DESTINATION ${DWELLER_DOC_DIR})
set(guides docs/recorder.md docs/game.gif)
if(TARGET dweller-page)
    list(APPEND guides docs/page-tool.md)
endif()
install(FILES ${guides} DESTINATION ${DWELLER_DOC_DIR}/docs)
if(WIN32)
    return()
endif()

# The copyright in Debian's machine-readable form, made from LICENSE (the
# MIT licence, which Debian calls Expat).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
file(READ LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: not the MIT licence's title, copyright line and text")
endif()
set(holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n" "\n " licence_text " ${licence_text}")
# dweller-page's built-in font is under its author's licence, which goes
# along with it (src/pictures/font_vga.LICENSE).
set(font_licence_file ${CMAKE_CURRENT_SOURCE_DIR}/src/pictures/font_vga.LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${font_licence_file})
file(READ ${font_licence_file} font_licence)
if(NOT font_licence MATCHES "\nCopyright \\(C\\) ([0-9, ]+) by ([^.\n]+)\\.[^\n]*\n\n(Permission.*[^\n])\n*$")
    message(FATAL_ERROR "src/pictures/font_vga.LICENSE: no copyright line and permission")
endif()
set(font_holders "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n\n" "\n.\n" font_licence_text "${CMAKE_MATCH_3}")
string(REGEX REPLACE "\n" "\n " font_licence_text " ${font_licence_text}")
file(CONFIGURE OUTPUT copyright CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dweller

Files: *
Copyright: @holders@
License: Expat
@licence_text@

Files: src/pictures/font_vga.cpp
Copyright: @font_holders@
License: X11-Bolkhovityanov
@font_licence_text@
]] @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${DWELLER_DOC_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/desktop.cmake)
