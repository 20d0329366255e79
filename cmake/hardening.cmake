# The hardening Debian builds its packages with (dpkg-buildflags, with
# bindnow): every program a position-independent executable with full RELRO
# and immediate binding, stack protectors, format strings that could be
# another's input refused, and in the optimised builds the checked forms of
# the string and memory functions. Only on ELF systems with GCC or Clang,
# and not in the sanitizer and fuzzing builds, which look for faults rather
# than guard against them. -DDWELLER_HARDEN=OFF leaves the flags to whoever
# builds (a distribution with its own).
option(DWELLER_HARDEN "Build with the hardening flags of Debian's packages" ON)

# DWELLER_HARDENED says whether they apply, for the package test (whose
# programs have them all only in the optimised builds).
set(DWELLER_HARDENED OFF)
if(DWELLER_HARDEN AND NOT (WIN32 OR APPLE OR EMSCRIPTEN OR MSVC OR DWELLER_SANITIZE OR DWELLER_FUZZ))
    set(DWELLER_HARDENED ON)
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    # _FORTIFY_SOURCE needs optimisation; -U first, since some compilers
    # define it already (Ubuntu's GCC does).
    set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
    add_compile_options($<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro,-z,now)
endif()
