# `cmake --install <build> --prefix <dir>` lays the program out flat in <dir>:
# Ostrand, both libraries (found through RPATH $ORIGIN), the resources, and the
# marker file by which the program knows it runs packaged.
install(TARGETS Ostrand main Tamsel
  RUNTIME DESTINATION .
  LIBRARY DESTINATION .)
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/resources/trial_backend
    ${PROJECT_SOURCE_DIR}/resources/tools
    ${PROJECT_SOURCE_DIR}/resources/assets
  DESTINATION .
  USE_SOURCE_PERMISSIONS
  PATTERN ".gitkeep" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/resources/text_plus_carrier.drb DESTINATION . OPTIONAL)
install(CODE "file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${NIMBREL_PACKAGED_MARKER}\" \"\")")
