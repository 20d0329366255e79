# The game in the desktop's menus and software centres: the desktop entry
# (dist/dweller.desktop, run in a terminal), the icon in the hicolor theme and
# the AppStream metainfo. The icon is drawn at build time from the page
# dist/icon.scr by dweller-page, so it shows the game's own glyphs and
# colours; it needs dweller-page (and so libpng), and is left out (with a
# word) without it.

# The project's public names. AppStream identifies a program by a reversed
# domain name; the project has no domain yet, so these are placeholders under
# .invalid, the name reserved for what cannot be real. Whoever publishes the
# project sets them, once, when it has a home. Until then appstreamcli
# validate, which fetches the home page and the screenshot, fails on the
# installed metainfo with the two placeholders unreachable (url-not-reachable,
# screenshot-image-not-found): validate --no-net checks all the rest, as the
# package test does. (A screenshot must be a web address: the package cannot
# ship its own.)
set(DWELLER_APP_ID "invalid.dweller.dweller" CACHE STRING "AppStream component ID")
set(DWELLER_HOMEPAGE "https://dweller.invalid/" CACHE STRING "The project's home page")
set(DWELLER_SCREENSHOT "${DWELLER_HOMEPAGE}docs/web/later.png" CACHE STRING
    "Where software centres find the screenshot (docs/web/later.png in the repository)")

set(applications_dir ${CMAKE_INSTALL_DATADIR}/applications)
set(metainfo_dir ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES dist/dweller.desktop DESTINATION ${applications_dir})

include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
dweller_changelog(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md RELEASES DWELLER_RELEASES)
set(DWELLER_PROVIDES "")
foreach(program ${DWELLER_PROGRAMS})
    string(APPEND DWELLER_PROVIDES "    <binary>${program}</binary>\n")
endforeach()
configure_file(dist/dweller.metainfo.xml.in ${DWELLER_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${DWELLER_APP_ID}.metainfo.xml DESTINATION ${metainfo_dir})

# Each size of the icon: its size, the cell of dist/icon.scr its square
# starts at, its width in cells, and how much each pixel is enlarged. Up to
# 64 pixels each is a part of the page at the cells' own size, so the glyphs
# stay sharp; the larger ones enlarge the 64-pixel square.
set(DWELLER_ICONS
    "16 3 1 2 1"
    "32 2 1 4 1"
    "48 1 0 6 1"
    "64 0 0 8 1"
    "128 0 0 8 2"
    "256 0 0 8 4")
if(NOT TARGET dweller-page)
    message(STATUS "No dweller-page: the desktop icon is not drawn")
else()
    add_executable(make_icon tools/make_icon.cpp)
    target_link_libraries(make_icon PRIVATE PNG::PNG)
    set(icon_page ${CMAKE_CURRENT_BINARY_DIR}/icons/page.png)
    add_custom_command(OUTPUT ${icon_page}
        COMMAND dweller-page convert ${CMAKE_CURRENT_SOURCE_DIR}/dist/icon.scr ${icon_page}
        DEPENDS dweller-page ${CMAKE_CURRENT_SOURCE_DIR}/dist/icon.scr
        COMMENT "Drawing the icon's page")
    set(icons "")
    foreach(icon ${DWELLER_ICONS})
        separate_arguments(icon)
        list(GET icon 0 size)
        list(SUBLIST icon 1 -1 cut)
        set(file ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/dweller.png)
        file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size})
        add_custom_command(OUTPUT ${file}
            COMMAND make_icon ${icon_page} ${cut} ${file}
            DEPENDS make_icon ${icon_page}
            COMMENT "Drawing the ${size} x ${size} icon")
        list(APPEND icons ${file})
        install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(dweller_icons ALL DEPENDS ${icons})
endif()
