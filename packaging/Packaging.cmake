# SPDX-License-Identifier: Apache-2.0
# Installation (GNUInstallDirs) and the Debian packages (CPack; `make package` runs
# packaging/build_package.sh):
#   soundcards       both programs, the desktop entry, the icons, the AppStream metainfo, the man
#                    pages made from --help, the authoring guide with its example pack
#   soundcards-data  the demo content in share/soundcards, the same on every architecture
# Each package's documentation folder holds the copyright file and the changelog made from NEWS.
include(GNUInstallDirs)

# Addresses the metainfo names (and the package's Homepage field). They are empty until the
# project publishes them: an empty one is left out, so that a build names no address that does
# not answer. SC_SCREENSHOT_URL is the published folder of the screenshots that the target
# `screenshots` makes (packs.png, deck.png, playing.png, word.png).
set(SC_HOMEPAGE_URL "" CACHE STRING "The project's home page (https://...)")
set(SC_BUGTRACKER_URL "" CACHE STRING "Where problems are reported (https://...)")
set(SC_SCREENSHOT_URL "" CACHE STRING "The published folder of the screenshots (https://...)")

set(SC_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(SC_PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(SC_MAINTAINER "The Sound Cards developers <developers@soundcards.example>")

# The releases come from NEWS, whose newest one must be this build's version.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/NEWS)
foreach(what version date epoch releases)
  execute_process(COMMAND ${SC_PYTHON} ${SC_PACKAGING_SOURCE}/news.py ${CMAKE_SOURCE_DIR}/NEWS
      --${what}
    OUTPUT_VARIABLE SC_NEWS_${what} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT SC_NEWS_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS: the newest release there is ${SC_NEWS_version}, but the build's "
    "version is ${PROJECT_VERSION}: give ${PROJECT_VERSION} its section in NEWS")
endif()

# Every time stamp of the packages is the last commit's (SOURCE_DATE_EPOCH, when it is not given),
# else, outside a clone, the newest release's day.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SC_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE SC_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT SC_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(SC_SOURCE_DATE_EPOCH ${SC_NEWS_epoch})
  endif()
endif()

# The metainfo's addresses and screenshots, when the settings give them.
set(SC_METAINFO_URLS "")
foreach(kind homepage bugtracker)
  string(TOUPPER ${kind} upper)
  if(SC_${upper}_URL)
    string(APPEND SC_METAINFO_URLS "  <url type=\"${kind}\">${SC_${upper}_URL}</url>\n")
  endif()
endforeach()
set(SC_SCREENSHOTS
  "packs|default|Choosing a pack in the pack carousel"
  "deck||The deck of a pack, ready to pull a card into the dock"
  "playing||A docked card playing its clip"
  "word||The front of a card with its word")
set(SC_METAINFO_SCREENSHOTS "")
if(SC_SCREENSHOT_URL)
  string(APPEND SC_METAINFO_SCREENSHOTS "  <screenshots>\n")
  foreach(shot ${SC_SCREENSHOTS})
    string(REPLACE "|" ";" shot "${shot}")
    list(GET shot 0 name)
    list(GET shot 1 type)
    list(GET shot 2 caption)
    if(type)
      string(APPEND SC_METAINFO_SCREENSHOTS "    <screenshot type=\"${type}\">\n")
    else()
      string(APPEND SC_METAINFO_SCREENSHOTS "    <screenshot>\n")
    endif()
    string(APPEND SC_METAINFO_SCREENSHOTS "      <caption>${caption}</caption>\n"
      "      <image>${SC_SCREENSHOT_URL}/${name}.png</image>\n    </screenshot>\n")
  endforeach()
  string(APPEND SC_METAINFO_SCREENSHOTS "  </screenshots>\n")
endif()
configure_file(${SC_PACKAGING_SOURCE}/soundcards.metainfo.xml.in
  ${SC_PACKAGING_DIR}/${SC_APP_ID}.metainfo.xml @ONLY)
configure_file(${SC_PACKAGING_SOURCE}/soundcards.desktop.in
  ${SC_PACKAGING_DIR}/${SC_APP_ID}.desktop @ONLY)

# The icon, which the window shows too (so `make run` draws it).
add_custom_command(
  OUTPUT ${SC_PACKAGING_DIR}/icons/.stamp
  COMMAND ${SC_PYTHON} ${SC_PACKAGING_SOURCE}/icon.py --out ${SC_PACKAGING_DIR}/icons
    --name ${SC_APP_ID}
  COMMAND ${CMAKE_COMMAND} -E touch ${SC_PACKAGING_DIR}/icons/.stamp
  DEPENDS ${SC_PACKAGING_SOURCE}/icon.py
  COMMENT "Drawing the application icon"
  VERBATIM)
add_custom_target(icons DEPENDS ${SC_PACKAGING_DIR}/icons/.stamp)
add_dependencies(soundcards icons)

# The changelog, for both packages.
add_custom_command(
  OUTPUT ${SC_PACKAGING_DIR}/changelog.gz
  COMMAND ${SC_PYTHON} ${SC_PACKAGING_SOURCE}/news.py ${CMAKE_SOURCE_DIR}/NEWS
    --changelog ${SC_PACKAGING_DIR}/changelog --maintainer ${SC_MAINTAINER}
  COMMAND gzip -9nf ${SC_PACKAGING_DIR}/changelog
  DEPENDS ${SC_PACKAGING_SOURCE}/news.py ${CMAKE_SOURCE_DIR}/NEWS
  COMMENT "Writing the changelog from NEWS"
  VERBATIM)
set(SC_PACKAGING_OUTPUTS ${SC_PACKAGING_DIR}/changelog.gz)

# Man pages from each program's --help and --version, dated by SOURCE_DATE_EPOCH.
find_program(SC_HELP2MAN help2man)
if(SC_HELP2MAN)
  foreach(program soundcards soundcards-pack)
    add_custom_command(
      OUTPUT ${SC_PACKAGING_DIR}/${program}.1.gz
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SC_SOURCE_DATE_EPOCH}
        ${SC_HELP2MAN} --no-info --no-discard-stderr
        --include=${SC_PACKAGING_SOURCE}/${program}.h2m
        --output=${SC_PACKAGING_DIR}/${program}.1 $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${SC_PACKAGING_DIR}/${program}.1
      DEPENDS ${program} ${SC_PACKAGING_SOURCE}/${program}.h2m
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND SC_PACKAGING_OUTPUTS ${SC_PACKAGING_DIR}/${program}.1.gz)
    install(FILES ${SC_PACKAGING_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
      COMPONENT program)
  endforeach()
else()
  message(WARNING "help2man is not installed: no man pages (scripts/bootstrap.sh installs it)")
endif()
add_custom_target(packaging ALL DEPENDS ${SC_PACKAGING_OUTPUTS} icons)

# The screenshots of the metainfo (and of the README), made by a headless run of the app.
file(MAKE_DIRECTORY ${SC_PACKAGING_DIR}/screenshots)
add_custom_target(screenshots
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SC_PACKAGING_DIR}/screenshots/data
  COMMAND $<TARGET_FILE:soundcards> --headless --window 1280x720 --content ${SC_CONTENT_DIR}
    --data-dir ${SC_PACKAGING_DIR}/screenshots/data --lang en
    --script ${SC_PACKAGING_SOURCE}/screenshots.txt
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${SC_PACKAGING_DIR}/screenshots/data
  WORKING_DIRECTORY ${SC_PACKAGING_DIR}/screenshots
  DEPENDS soundcards
  COMMENT "Taking the screenshots of the metainfo in ${SC_PACKAGING_DIR}/screenshots"
  VERBATIM)

# Installing (and so cpack, which installs first) builds nothing: otherwise it would build every
# target, the tests and the benchmarks too. packaging/build_package.sh builds what is packed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
# Directories are made 0755 whatever the umask, so that every build's packages are the same.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS soundcards soundcards-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT program)
# A stripped install (cpack, --strip) also drops the compiler's .comment and .note sections, as
# Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(sc_binary soundcards soundcards-pack)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${sc_binary}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()" COMPONENT program)
install(FILES ${SC_PACKAGING_DIR}/${SC_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(FILES ${SC_PACKAGING_DIR}/${SC_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
install(DIRECTORY ${SC_PACKAGING_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
  COMPONENT program PATTERN ".*" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/docs/AUTHORING.md ${CMAKE_SOURCE_DIR}/content/example/pond.toml
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/example/pond DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT program)
install(DIRECTORY ${SC_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/soundcards
  COMPONENT data PATTERN ".*" EXCLUDE)
foreach(package soundcards soundcards-data)
  if(package STREQUAL soundcards)
    set(component program)
  else()
    set(component data)
  endif()
  install(FILES ${SC_PACKAGING_SOURCE}/copyright ${SC_PACKAGING_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME soundcards)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SC_MAINTAINER})
# Each package's description starts with its own summary line (so CPACK_PACKAGE_DESCRIPTION_SUMMARY
# stays unset: CPack would put it above both).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Picture and word cards for small children to learn words by (the desktop entry files it under
# Education and KidsGame). Not games: Debian keeps the programs of that section in /usr/games,
# and this package also holds an authoring tool, soundcards-pack.
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(SC_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SC_HOMEPAGE_URL})
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME soundcards)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "picture sound cards for children
Packs of picture cards in a looping carousel: a card pulled into the dock
plays its clip, says its word when turned over, and can be sung along with
through the microphone, with a score kept for every card. Clips are fetched
once and kept. The interface speaks English, Korean and Indonesian.

soundcards-pack builds new packs from an author's pictures, clips and words.")
# Libraries come from the programs' shared library needs; the font, the content and the tools
# soundcards-pack runs do not show there.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "soundcards-data (= ${PROJECT_VERSION}), fonts-nanum")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "espeak-ng, ffmpeg")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME soundcards-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "demo packs for Sound Cards, picture sound cards for children
The demo packs of Sound Cards: the pictures, words, sounds and music of six
packs, their clips as a bucket folder the app fetches them from, and the
interface's texts in English, Korean and Indonesian.")
# Up to 1.0.7 the content was part of the soundcards package.
set(CPACK_DEBIAN_DATA_PACKAGE_BREAKS "soundcards (<< 1.0.8)")
set(CPACK_DEBIAN_DATA_PACKAGE_REPLACES "soundcards (<< 1.0.8)")

# cpack takes its time stamps from SOURCE_DATE_EPOCH: the last commit's, as the build's.
configure_file(${SC_PACKAGING_SOURCE}/CPackProject.cmake.in
  ${SC_PACKAGING_DIR}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${SC_PACKAGING_DIR}/CPackProject.cmake)
include(CPack)

# The installed tree and the package, tried as a user would (see packaging/test_package.sh).
if(NOT SC_SANITIZE AND NOT SC_PREBUILT_CONTENT)
  add_test(NAME Packaging.InstallAndPackage
    COMMAND bash ${SC_PACKAGING_SOURCE}/test_package.sh ${CMAKE_BINARY_DIR} ${SC_APP_ID})
  set_tests_properties(Packaging.InstallAndPackage PROPERTIES TIMEOUT 300)
  # The window on a 1366x768 screen with a window manager (packaging/test_window.sh).
  add_test(NAME Packaging.WindowOnALaptopScreen
    COMMAND bash ${SC_PACKAGING_SOURCE}/test_window.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(Packaging.WindowOnALaptopScreen PROPERTIES TIMEOUT 120
    SKIP_RETURN_CODE 77)
endif()
