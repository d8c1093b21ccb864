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

# The Python module where Debian's python3 finds it: lib/python3/dist-packages under /usr (the
# Debian package), lib/python3.X/dist-packages under any other prefix. Decided when installing,
# since `cmake --install --prefix` and CPack choose the prefix only then. The libraries the
# module loads from its own folder are links into the private folder.
if(BRINDALE_PYTHON)
    set(python_version ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
    install(CODE "
        if(CMAKE_INSTALL_PREFIX MATCHES \"(^|/)usr/?$\")
            set(BRINDALE_PYTHON_DIR lib/python3/dist-packages)
        else()
            set(BRINDALE_PYTHON_DIR lib/python${python_version}/dist-packages)
        endif()
    ")
    install(TARGETS _corvex LIBRARY DESTINATION \${BRINDALE_PYTHON_DIR}/corvex)
    install(FILES ${BRINDALE_PYTHON_FILES} DESTINATION \${BRINDALE_PYTHON_DIR}/corvex)
    install(CODE "
        set(package \${CMAKE_INSTALL_PREFIX}/\${BRINDALE_PYTHON_DIR}/corvex)
        file(RELATIVE_PATH to_private \${package}
             \${CMAKE_INSTALL_PREFIX}/${BRINDALE_INSTALL_PRIVATE})
        foreach(library IN ITEMS libwmsg.so libTesmarin.so)
            message(STATUS \"Installing: \$ENV{DESTDIR}\${package}/\${library}\")
            file(CREATE_LINK \${to_private}/\${library} \$ENV{DESTDIR}\${package}/\${library}
                 SYMBOLIC)
        endforeach()
    ")
endif()

# A Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME brindale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brindale developers <brindale@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Workbench for simulating a semiconductor wafer fab: front end, engine and console")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "slurm-wlm, munge")
if(BRINDALE_PYTHON)
    # The module is built for one Python version, and makes its tables with numpy.
    math(EXPR python_next "${Python3_VERSION_MINOR} + 1")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3 (>= ${python_version}), \
python3 (<< ${Python3_VERSION_MAJOR}.${python_next}), python3-numpy")
endif()
# Our own libraries are found through the run path; dpkg-shlibdeps is told where they are.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
include(CPack)
