# `cmake --install build --prefix P` (or `make install PREFIX=P`): the freedesktop layout.
#   P/bin/stackwell, P/bin/stackwell-api
#   P/share/stackwell/                      the data files; the game looks for them at
#                                           ../share/stackwell from its own folder
#   P/share/applications/stackwell.desktop  the menu entry
#   P/share/icons/hicolor/scalable/apps/stackwell.svg
#   P/share/doc/stackwell/                  README and an example settings file
# The folders are fixed (not GNUInstallDirs') because the game finds its data by that relative path.
install(TARGETS stackwell RUNTIME DESTINATION bin)
if(TARGET stackwell-api)
  install(TARGETS stackwell-api RUNTIME DESTINATION bin)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION share/stackwell)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/stackwell.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/stackwell.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/settings.example.ini
        DESTINATION share/doc/stackwell)
