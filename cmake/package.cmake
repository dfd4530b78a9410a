# `make package` (the `package` target): a Debian package of the installed
# layout under /usr, with the shared libraries the executable links declared
# as dependencies by dpkg-shlibdeps (dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qivo)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "QIVO tools on Linux <qivo@qivo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chinese text tools of the QIVO word processor in a DOS machine")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The auxiliary programs of the QIVO Chinese word and table processor for DOS\n\
(font service, font search, character maker, PCL printer, manuscript paper,\n\
table-to-dBASE converter, memo tools, text comparer, file utilities and the\n\
perpetual calendar), rebuilt to behave as they did, each running in a PC/DOS\n\
machine of its own. Every user's own files of the program drive live in\n\
~/.local/share/qivo over the read-only shipped files.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# `qivo export font` writes TrueType through a python3 script with fontTools;
# everything else runs without them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS python3)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS python3-fonttools)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
