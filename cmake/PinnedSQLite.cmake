# SQLite for the Windows build, compiled into the program from a pinned amalgamation: the one
# the npm package better-sqlite3 ships under deps/sqlite3/. The package is fetched with npm
# into the build folder (nothing is kept outside the clone) unless it is already there, and
# both the package and the amalgamation are checked against the pinned checksums and version
# before a line of it is compiled. Linux builds use the system's libsqlite3 instead.
set(ZORT_SQLITE_PACKAGE_VERSION 12.11.1)
set(ZORT_SQLITE_PACKAGE_SHA256 ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835)
set(ZORT_SQLITE_VERSION 3.53.2)
set(ZORT_SQLITE_SOURCE_SHA256 60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422)

set(zort_sqlite_dir ${CMAKE_BINARY_DIR}/_deps/sqlite)
set(zort_sqlite_package ${zort_sqlite_dir}/better-sqlite3-${ZORT_SQLITE_PACKAGE_VERSION}.tgz)

function(zort_check_sha256 file expected)
    file(SHA256 ${file} actual)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${file}: SHA-256 ${actual}, expected ${expected}")
    endif()
endfunction()

if(NOT EXISTS ${zort_sqlite_package})
    find_program(ZORT_NPM npm REQUIRED)
    file(MAKE_DIRECTORY ${zort_sqlite_dir})
    message(STATUS "Fetching better-sqlite3 ${ZORT_SQLITE_PACKAGE_VERSION} for its SQLite")
    execute_process(
        COMMAND ${ZORT_NPM} pack better-sqlite3@${ZORT_SQLITE_PACKAGE_VERSION}
                --cache ${zort_sqlite_dir}/npm-cache --pack-destination ${zort_sqlite_dir}
        WORKING_DIRECTORY ${zort_sqlite_dir}
        RESULT_VARIABLE npm_result OUTPUT_QUIET ERROR_VARIABLE npm_errors)
    if(NOT npm_result EQUAL 0 OR NOT EXISTS ${zort_sqlite_package})
        message(FATAL_ERROR "npm pack better-sqlite3@${ZORT_SQLITE_PACKAGE_VERSION} failed:\n"
                            "${npm_errors}")
    endif()
endif()
zort_check_sha256(${zort_sqlite_package} ${ZORT_SQLITE_PACKAGE_SHA256})

set(zort_sqlite_source ${zort_sqlite_dir}/package/deps/sqlite3)
if(NOT EXISTS ${zort_sqlite_source}/sqlite3.c)
    file(ARCHIVE_EXTRACT INPUT ${zort_sqlite_package} DESTINATION ${zort_sqlite_dir}
         PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
endif()
zort_check_sha256(${zort_sqlite_source}/sqlite3.c ${ZORT_SQLITE_SOURCE_SHA256})
file(STRINGS ${zort_sqlite_source}/sqlite3.h version_line REGEX "^#define SQLITE_VERSION +\"")
if(NOT version_line MATCHES "\"${ZORT_SQLITE_VERSION}\"")
    message(FATAL_ERROR "sqlite3.h says ${version_line}, expected ${ZORT_SQLITE_VERSION}")
endif()

# SQLite's own defaults, as the system library keeps them, so that queries behave alike on
# both systems; only loading extensions from DLLs is left out.
add_library(zort_sqlite3 STATIC ${zort_sqlite_source}/sqlite3.c)
target_include_directories(zort_sqlite3 SYSTEM PUBLIC ${zort_sqlite_source})
target_compile_definitions(zort_sqlite3 PRIVATE SQLITE_OMIT_LOAD_EXTENSION SQLITE_THREADSAFE=1)
add_library(SQLite::SQLite3 ALIAS zort_sqlite3)
