# The version comes from the project() call alone; the header brindale_version.h adds the
# source revision at build time. Every program links brindale_version to name both.
set(BRINDALE_VERSION_DIR ${CMAKE_BINARY_DIR}/generated)
set(BRINDALE_VERSION_HEADER ${BRINDALE_VERSION_DIR}/brindale_version.h)
add_custom_target(brindale_version_header
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            -DOUTPUT=${BRINDALE_VERSION_HEADER} -P ${PROJECT_SOURCE_DIR}/cmake/version_header.cmake
    BYPRODUCTS ${BRINDALE_VERSION_HEADER}
    COMMENT "Naming the source revision in brindale_version.h")
add_library(brindale_version INTERFACE)
target_include_directories(brindale_version INTERFACE ${BRINDALE_VERSION_DIR})
add_dependencies(brindale_version brindale_version_header)
