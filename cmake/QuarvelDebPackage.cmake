# The Debian package: `cpack -G DEB` in the build tree makes
# quarvel_<version>_<arch>.deb from the install rules. Its run-time
# dependencies are what dpkg-shlibdeps finds the binaries linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUARVEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUARVEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A shipped binary carries no symbols (they would go in a -dbgsym package).
set(CPACK_STRIP_FILES ON)
# Folders the install creates on its own get these, whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The synopsis is the project's description; CPack puts it first, indents
# this text under it and turns the empty line into Debian's " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quarvel Logo opens one window and draws the Quarvel emblem in it with
OpenGL: a ring of thirteen black segments with three red cylinders at its
rim, and the name QUARVEL beneath, tilted so that the depth of the shapes
shows along their lower edges.

The package also holds quarvel-snapshot, which writes the same picture
without a display, as a PNG image or as an SVG or PDF drawing.")

# The ar members' modes, which CPack takes from the umask.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/QuarvelDebMemberModes.cmake)

include(CPack)
