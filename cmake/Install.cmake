# `cmake --install build --prefix P` (or `make install PREFIX=P`): the freedesktop layout, every
# folder one of GNUInstallDirs' (a packager sets CMAKE_INSTALL_BINDIR=games, and so on).
#   BINDIR/stackwell, BINDIR/stackwell-api
#   DATADIR/stackwell/                      the data files; the game looks for them by the path
#                                           from BINDIR (../share/stackwell by default)
#   DATADIR/applications/stackwell.desktop  the menu entry, DATADIR/metainfo/ its AppStream entry
#   DATADIR/icons/hicolor/                  the icon: scalable and 48 to 512 pixels
#   MANDIR/man6/stackwell.6, MANDIR/man8/stackwell-api.8
#   DOCDIR (share/doc/stackwell)            README, LICENSE and an example settings file
# The server's own folder, BINDIR unless a packager keeps the game apart (Debian: /usr/games for
# the game, /usr/bin for the server).
set(STACKWELL_API_INSTALL_DIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING "Where stackwell-api is installed (default: BINDIR)")
install(TARGETS stackwell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/man/stackwell.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(TARGET stackwell-api)
  install(TARGETS stackwell-api RUNTIME DESTINATION ${STACKWELL_API_INSTALL_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/man/stackwell-api.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${STACKWELL_DATA_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/stackwell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.stackwell.Stackwell.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/assets/stackwell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME stackwell.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/docs/settings.example.ini
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
