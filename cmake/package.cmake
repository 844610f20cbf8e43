# `make package` (the `package` target, or cpack in the build folder): a Debian package made from
# the install rules. The programs go in stripped; their debug information goes into a separate
# -dbgsym .ddeb beside it. dpkg-shlibdeps finds the libraries the programs link (Qt, libcurl,
# Boost.Regex, the C++ run-time); the rest is what they need at run time without linking it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shibei)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Shibei developers")
# A placeholder for whoever builds the package to set (-DSHIBEI_PACKAGE_MAINTAINER=...): example.org
# is reserved for examples (RFC 2606), so it reaches no one, but it is a well-formed host, which
# lintian asks of the field (localhost is not).
set(SHIBEI_PACKAGE_MAINTAINER "The Shibei developers <shibei@example.org>"
    CACHE STRING "The Maintainer field of the .deb")
set(CPACK_PACKAGE_CONTACT ${SHIBEI_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch image downloader for Taobao and Tmall item pages")
# The long description as the control file shows it, a line at most 80 columns wide each.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Shibei (拾贝画匣) downloads, in one go, the product images of a Taobao or"
    "Tmall item page, or one image, into a folder. It reads the item page, its"
    "configuration script, its description page and its stylesheets, finds the"
    "image links in them, turns thumbnail links into full-size links, keeps the"
    "chosen format and skips files that are already there."
    ""
    "The window, shibei, lists every link and its progress; the command shibei-cli"
    "runs the same jobs for scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No maintainer scripts: the one shared object, the rendering module, is private and needs no
# ldconfig; src/render/CMakeLists.txt says how it keeps CPack from adding the calls.
# HTTPS answers are checked against the system's certificates, which libcurl only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
# The window's captions are Chinese: without a CJK font they show as boxes, and without Qt's
# Chinese catalogues its dialogs and edit menus speak English beside them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, qt6-translations-l10n")
# Splits each program's debug information into the -dbgsym .ddeb and strips the program. Not
# CPACK_STRIP_FILES as well: it strips at install time, before there is anything to split.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)

include(CPack)
