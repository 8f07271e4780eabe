# Install tree: the programs in bin/, everything they read in share/valdor-kit/, the helper
# tools they start in libexec/valdor-kit/, and the desktop's entries, icons and file types.
# The programs find their data from their own folder (util/data_dir.h), at any prefix.
include(GNUInstallDirs)
set(KIT_SHARE ${CMAKE_INSTALL_DATADIR}/valdor-kit)
set(KIT_LIBEXEC ${CMAKE_INSTALL_LIBEXECDIR}/valdor-kit)

set(kit_programs dorn12 sel12 trl sld_cli)
if(KIT_GUI)
  list(APPEND kit_programs br6_vu12 vek12 br6_tuva Voltrix)
endif()
install(TARGETS ${kit_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/apps/cpp DESTINATION ${KIT_LIBEXEC})

# what the build lays out beside the programs' folder
foreach(dir config include lib src templates)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/${dir}/ DESTINATION ${KIT_SHARE}/${dir})
endforeach()
install(DIRECTORY ${CMAKE_BINARY_DIR}/apps/help/ DESTINATION ${KIT_SHARE}/help)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/runtime/examples/ DESTINATION ${KIT_SHARE}/examples)

if(KIT_GUI)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/valdor-br6_vu12.desktop
    ${CMAKE_SOURCE_DIR}/packaging/valdor-vek12.desktop
    ${CMAKE_SOURCE_DIR}/packaging/valdor-br6_tuva.desktop
    ${CMAKE_SOURCE_DIR}/packaging/valdor-voltrix.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/valdor-kit.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# ./x package: a Debian package whose dependencies come from the libraries the programs link,
# plus the outside programs the kit starts (the preprocessor).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME valdor-kit)
set(CPACK_PACKAGE_VENDOR "Valdor teaching kit authors")
set(CPACK_PACKAGE_CONTACT "Valdor teaching kit authors <kit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "teaching kit for 68HC12/HCS12/HCS12X microcontrollers, the TUVA computer and digital logic")
file(STRINGS ${CMAKE_SOURCE_DIR}/util/version.h kit_version REGEX "kKitVersion = ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" kit_version "${kit_version}")
set(CPACK_PACKAGE_VERSION ${kit_version})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins are loaded, not linked, so shlibdeps cannot see them
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cpp, grep, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, qt6-translations-l10n")
include(CPack)
