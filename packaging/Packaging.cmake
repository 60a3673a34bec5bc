# Installation (GNUInstallDirs) and the Debian package (CPack, `make package`): both programs, the
# demo content in share/soundcards, the desktop entry, the icon in the hicolor theme, the AppStream
# metainfo, the man pages made from --help, and the authoring guide with its example pack.
include(GNUInstallDirs)

set(SC_APP_ID example.soundcards.SoundCards)
# The release date of PROJECT_VERSION, for the metainfo: change it together with the version.
set(SC_RELEASE_DATE 2026-12-24)
set(SC_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(SC_PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)

configure_file(${SC_PACKAGING_SOURCE}/${SC_APP_ID}.metainfo.xml.in
  ${SC_PACKAGING_DIR}/${SC_APP_ID}.metainfo.xml @ONLY)

add_custom_command(
  OUTPUT ${SC_PACKAGING_DIR}/icons/.stamp
  COMMAND ${SC_PYTHON} ${SC_PACKAGING_SOURCE}/icon.py --out ${SC_PACKAGING_DIR}/icons
    --name ${SC_APP_ID}
  COMMAND ${CMAKE_COMMAND} -E touch ${SC_PACKAGING_DIR}/icons/.stamp
  DEPENDS ${SC_PACKAGING_SOURCE}/icon.py
  COMMENT "Drawing the application icon"
  VERBATIM)
set(SC_PACKAGING_OUTPUTS ${SC_PACKAGING_DIR}/icons/.stamp)

# Man pages from each program's --help and --version.
find_program(SC_HELP2MAN help2man)
if(SC_HELP2MAN)
  foreach(program soundcards soundcards-pack)
    add_custom_command(
      OUTPUT ${SC_PACKAGING_DIR}/${program}.1.gz
      COMMAND ${SC_HELP2MAN} --no-info --no-discard-stderr
        --include=${SC_PACKAGING_SOURCE}/${program}.h2m
        --output=${SC_PACKAGING_DIR}/${program}.1 $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${SC_PACKAGING_DIR}/${program}.1
      DEPENDS ${program} ${SC_PACKAGING_SOURCE}/${program}.h2m
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND SC_PACKAGING_OUTPUTS ${SC_PACKAGING_DIR}/${program}.1.gz)
    install(FILES ${SC_PACKAGING_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(WARNING "help2man is not installed: no man pages (scripts/bootstrap.sh installs it)")
endif()
add_custom_target(packaging ALL DEPENDS ${SC_PACKAGING_OUTPUTS})

install(TARGETS soundcards soundcards-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${SC_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/soundcards
  PATTERN ".*" EXCLUDE)
install(FILES ${SC_PACKAGING_SOURCE}/${SC_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SC_PACKAGING_DIR}/${SC_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${SC_PACKAGING_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
  PATTERN ".*" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/docs/AUTHORING.md ${CMAKE_SOURCE_DIR}/content/example/pond.toml
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/example/pond DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME soundcards)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Sound Cards developers <developers@soundcards.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture sound cards for children")
set(CPACK_PACKAGE_DESCRIPTION "Packs of picture cards in a looping carousel: a card pulled into
the dock plays its clip, says its word when turned over, and can be sung along
with through the microphone, with a score kept for every card. Clips are
fetched once and kept. The interface speaks English, Korean and Indonesian.
soundcards-pack builds new packs from an author's pictures, clips and words.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://soundcards.example/")
# Libraries come from the programs' shared library needs; the font and the tools do not show there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-nanum")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "espeak-ng, ffmpeg")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The installed tree and the package, tried as a user would (see packaging/test_package.sh).
if(NOT SC_SANITIZE AND NOT SC_PREBUILT_CONTENT)
  add_test(NAME Packaging.InstallAndPackage
    COMMAND bash ${SC_PACKAGING_SOURCE}/test_package.sh ${CMAKE_BINARY_DIR} ${SC_APP_ID})
  set_tests_properties(Packaging.InstallAndPackage PROPERTIES TIMEOUT 300)
endif()
