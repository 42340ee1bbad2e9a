# The Debian package (cpack -G DEB in a tree configured by scripts/package):
# what lintian asks of a binary package that CMake's install does not already
# give: runtime dependencies by package name, a stripped program, and the
# usual directory modes whatever the umask.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROGRAM_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Selva Lumen developers <selva-lumen@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A show to watch and to record, not a game: section video, and the program
# in /usr/bin, on every user's PATH (root's too, which lacks /usr/games).
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Recording a video runs ffmpeg; everything else works without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
# The first line is the synopsis; CPack indents the rest and writes the empty
# line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "1990s PC demo: a night in the jungle canopy, cut to its music
Selva Lumen is a non-interactive real-time show in 320 x 200 pixels with
256 colours, paced by the 70 Hz retrace clock of VGA mode 13h and cut to a
four-channel tracker module: a title, a lit insect, a flight through
clouds, water ripples, glowing dot objects, a dissolving sheet and
scrolling greetings on a turning object.

It plays in a window with its music, or records the show as a video with
its sound. A libretro core plays it in RetroArch (Standalone Cores).")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_comment.cmake)
include(CPack)
