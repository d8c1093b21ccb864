# Installing and packaging. The programs load the engine, and the engine the plug-in, from
# their own folder (never through the search path), so everything that runs is installed into
# one private folder, lib/brindale, with an $ORIGIN run path; bin/ holds links to the two
# programs. The demo model, the batch example and the help live under share/brindale, and
# links in the private folder point there, so that the program finds them beside itself.
include(GNUInstallDirs)

set(BRINDALE_INSTALL_PRIVATE ${CMAKE_INSTALL_LIBDIR}/brindale)
set(BRINDALE_INSTALL_SHARE ${CMAKE_INSTALL_DATADIR}/brindale)
file(RELATIVE_PATH BRINDALE_PRIVATE_TO_SHARE /root/${BRINDALE_INSTALL_PRIVATE}
     /root/${BRINDALE_INSTALL_SHARE})
file(RELATIVE_PATH BRINDALE_BIN_TO_PRIVATE /root/${CMAKE_INSTALL_BINDIR}
     /root/${BRINDALE_INSTALL_PRIVATE})

set(BRINDALE_INSTALL_TARGETS Corvex5 Tesmarin wmsg corvex_console corvex_smt_files)
if(BRINDALE_GUI)
    list(APPEND BRINDALE_INSTALL_TARGETS Brindale)
endif()
set_target_properties(${BRINDALE_INSTALL_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${BRINDALE_INSTALL_TARGETS}
        RUNTIME DESTINATION ${BRINDALE_INSTALL_PRIVATE}
        LIBRARY DESTINATION ${BRINDALE_INSTALL_PRIVATE})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/models/demo/IN DESTINATION ${BRINDALE_INSTALL_SHARE})
install(FILES ${PROJECT_SOURCE_DIR}/models/demo/brindale.bat
        DESTINATION ${BRINDALE_INSTALL_SHARE})
install(FILES ${PROJECT_SOURCE_DIR}/plugin/tesmarin.h ${PROJECT_SOURCE_DIR}/engine/corvex5.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brindale)

# The links, made in the build tree and installed as links.
set(links ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links}/private ${links}/bin)
foreach(name IN ITEMS IN brindale.bat)
    file(CREATE_LINK ${BRINDALE_PRIVATE_TO_SHARE}/${name} ${links}/private/${name} SYMBOLIC)
    install(FILES ${links}/private/${name} DESTINATION ${BRINDALE_INSTALL_PRIVATE})
endforeach()
file(CREATE_LINK ${BRINDALE_BIN_TO_PRIVATE}/Corvex5 ${links}/bin/Corvex5 SYMBOLIC)
install(FILES ${links}/bin/Corvex5 DESTINATION ${CMAKE_INSTALL_BINDIR})
if(BRINDALE_GUI)
    # The help and its pictures, which docs/ installs under share/brindale.
    foreach(name IN ITEMS CORVEXSTART.html manual)
        file(CREATE_LINK ${BRINDALE_PRIVATE_TO_SHARE}/${name} ${links}/private/${name} SYMBOLIC)
        install(FILES ${links}/private/${name} DESTINATION ${BRINDALE_INSTALL_PRIVATE})
    endforeach()
    file(CREATE_LINK ${BRINDALE_BIN_TO_PRIVATE}/Brindale ${links}/bin/Brindale SYMBOLIC)
    install(FILES ${links}/bin/Brindale DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/brindale.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/brindale.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# A Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME brindale)
set(CPACK_PACKAGE_VERSION 0.5.0)
set(CPACK_PACKAGE_CONTACT "Brindale developers <brindale@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Workbench for simulating a semiconductor wafer fab: front end, engine and console")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "slurm-wlm, munge")
# Our own libraries are found through the run path; dpkg-shlibdeps is told where they are.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
include(CPack)
