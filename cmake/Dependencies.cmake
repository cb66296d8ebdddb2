# Every third-party library is found here once and exposed as an imported target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(GMPXX REQUIRED IMPORTED_TARGET gmpxx gmp)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3f fftw3)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(LTC REQUIRED IMPORTED_TARGET ltc)
pkg_check_modules(EBUR128 IMPORTED_TARGET libebur128)
# pitch-corrected stretching of the playback audio in shuttle
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
# the desktop application reads the font configuration while it connects to the display
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
# metadata service: HTTP and the desktop keyring
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# Unicode case folding and character classes for metadata names; libxml2 and tesseract already
# bring this library into the process.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
# the desktop application and its design kit: Qt 6 Widgets (Svg serves the symbolic icons,
# Test the widget tests, Multimedia the audio device, D-Bus the session bus connected while it
# starts; the local socket that hands a second start's arguments to the running application is a
# plain Unix socket, so a start loads no networking library)
set(KORVEL_HAVE_QT OFF)
if(KORVEL_BUILD_APP)
  find_package(Qt6 6.4 COMPONENTS Core Gui Widgets Svg Test Multimedia DBus)
  if(Qt6_FOUND)
    set(KORVEL_HAVE_QT ON)
  else()
    message(STATUS "Qt 6 not found: the desktop application and its design kit are not built")
  endif()
endif()

# A program records only the libraries it calls itself, so that the dynamic loader does not load
# (and relocate) at every start a library nothing in it uses.
if(NOT APPLE)
  add_link_options("LINKER:--as-needed")
endif()
