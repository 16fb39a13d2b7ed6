# Installing the program and building its Debian package. The program's
# pictures, layout and help text are built into the binary; what is installed
# beside it is what the desktop reads: the menu entry, the icons, the software
# centre's metadata, the manual page, the copyright and the changelog.

include(GNUInstallDirs)

set(SETTINGS_COMMAND rx5520-settings)
set(SETTINGS_RELEASE_DATE 2026-12-12)
set(SETTINGS_RELEASE_DATE_RFC2822 "Sat, 12 Dec 2026 12:00:00 +0000")
set(SETTINGS_DEB_RELEASE 1)
set(SETTINGS_DEB_VERSION ${PROJECT_VERSION}-${SETTINGS_DEB_RELEASE})
set(SETTINGS_MAINTAINER "The RX-5520 Settings authors <rx5520-settings@quorvex.com>")
set(SETTINGS_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${SETTINGS_COMMAND})

set(_data ${CMAKE_BINARY_DIR}/data)
# The desktop entry and the software centre's metadata carry their
# translations from the catalogues (msgfmt puts every language's in).
configure_file(${CMAKE_SOURCE_DIR}/data/${SETTINGS_APP_ID}.metainfo.xml.in
               ${_data}/template/${SETTINGS_APP_ID}.metainfo.xml @ONLY)
set(_po_files "")
foreach(_lang ${SETTINGS_LINGUAS})
  list(APPEND _po_files ${CMAKE_SOURCE_DIR}/po/${_lang}.po)
endforeach()
add_custom_command(OUTPUT ${_data}/${SETTINGS_APP_ID}.metainfo.xml
                   COMMAND ${MSGFMT} --xml -L MetaInfo --template=${_data}/template/${SETTINGS_APP_ID}.metainfo.xml
                           -d ${CMAKE_SOURCE_DIR}/po -o ${_data}/${SETTINGS_APP_ID}.metainfo.xml
                   DEPENDS ${_data}/template/${SETTINGS_APP_ID}.metainfo.xml ${_po_files} ${CMAKE_SOURCE_DIR}/po/LINGUAS
                   VERBATIM)
add_custom_command(OUTPUT ${_data}/${SETTINGS_APP_ID}.desktop
                   COMMAND ${MSGFMT} --desktop --template=${CMAKE_SOURCE_DIR}/data/${SETTINGS_APP_ID}.desktop
                           -d ${CMAKE_SOURCE_DIR}/po -o ${_data}/${SETTINGS_APP_ID}.desktop
                   DEPENDS ${CMAKE_SOURCE_DIR}/data/${SETTINGS_APP_ID}.desktop ${_po_files} ${CMAKE_SOURCE_DIR}/po/LINGUAS
                   VERBATIM)
list(APPEND _compressed ${_data}/${SETTINGS_APP_ID}.metainfo.xml ${_data}/${SETTINGS_APP_ID}.desktop)
configure_file(${CMAKE_SOURCE_DIR}/data/${SETTINGS_COMMAND}.1.in ${_data}/${SETTINGS_COMMAND}.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/changelog.Debian.in ${_data}/changelog.Debian @ONLY)
# Compressed as Debian asks, without a time stamp so that two builds agree.
foreach(_f ${SETTINGS_COMMAND}.1 changelog.Debian)
  add_custom_command(OUTPUT ${_data}/${_f}.gz
                     COMMAND gzip -9nc ${_data}/${_f} > ${_data}/${_f}.gz
                     DEPENDS ${_data}/${_f}
                     VERBATIM)
  list(APPEND _compressed ${_data}/${_f}.gz)
endforeach()
add_custom_target(settings_data ALL DEPENDS ${_compressed})

install(PROGRAMS $<TARGET_FILE:settings> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${SETTINGS_COMMAND})
# The accessibility adaptor, loaded only on a desktop with an accessibility bus.
install(TARGETS settings_accessibility LIBRARY DESTINATION ${SETTINGS_PRIVATE_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# A renamed program is not a target's install, which is all that `--strip`
# (and the package's stripping) reaches, and a target's strip leaves the
# compiler's notes: strip both here when asked to.
foreach(_bin ${CMAKE_INSTALL_BINDIR}/${SETTINGS_COMMAND} ${SETTINGS_PRIVATE_LIBDIR}/settings-accessibility.so)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_bin}\"
                      RESULT_VARIABLE _strip)
      if(NOT _strip EQUAL 0)
        message(FATAL_ERROR \"cannot strip ${_bin}\")
      endif()
    endif()")
endforeach()
install(FILES ${_data}/${SETTINGS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
foreach(_lang ${SETTINGS_LINGUAS})
  install(FILES ${CMAKE_BINARY_DIR}/locale/${_lang}/LC_MESSAGES/${SETTINGS_TEXT_DOMAIN}.mo
          DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${_lang}/LC_MESSAGES)
endforeach()
install(FILES ${_data}/${SETTINGS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(_size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/${_size}x${_size}/${SETTINGS_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/${SETTINGS_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${_data}/${SETTINGS_COMMAND}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${_data}/changelog.Debian.gz DESTINATION ${SETTINGS_DOCDIR})
# lintian's overrides: what it says of every package that is not uploaded to
# Debian itself.
install(FILES ${CMAKE_SOURCE_DIR}/data/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${SETTINGS_COMMAND})

# --- The Debian package (make package) -----------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SETTINGS_COMMAND})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The RX-5520 Settings authors")
set(CPACK_PACKAGE_CONTACT ${SETTINGS_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration guide for the RX-5520 USB digital I/O card")
set(CPACK_PACKAGE_DESCRIPTION
    "RX-5520 Settings shows a photograph of the RX-5520 USB digital I/O and
counter card with coloured circles over its jumpers, connectors and LED.
Resting the pointer on a circle opens a small window that explains it; for a
jumper, an interactive drawing of the jumper sits beside option buttons that
always agree with it. Menus list the circles, a guided tour walks through
them, and the program can list the installed cards through the maker's
driver library and run a timed calibration cycle.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SETTINGS_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SETTINGS_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the binary links to are found by dpkg-shlibdeps; the JPEG
# decoder is loaded at run time by name, and the fonts the layouts ask for are
# files, so those are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjpeg62-turbo, fonts-liberation, fonts-dejavu-core")
# The Japanese and Chinese texts need a font with their characters; the
# program finds it through fontconfig when it is there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
include(CPack)
