# The program's translations: translations/pelloran_<lang>.ts are kept with
# Qt Linguist's tools and compiled into .qm files that app/ embeds under
# ":/i18n". lrelease runs only when a .ts changed; lupdate runs only on demand
# (`cmake --build build --target lupdate`), since it rewrites the sources' .ts.

get_target_property(_pelloran_moc Qt6::moc IMPORTED_LOCATION)
get_filename_component(_pelloran_qt_libexec "${_pelloran_moc}" DIRECTORY)
find_program(PELLORAN_LUPDATE NAMES lupdate lupdate-qt6
             HINTS "${_pelloran_qt_libexec}/../bin" "${_pelloran_qt_libexec}" /usr/lib/qt6/bin)
find_program(PELLORAN_LRELEASE NAMES lrelease lrelease-qt6
             HINTS "${_pelloran_qt_libexec}/../bin" "${_pelloran_qt_libexec}" /usr/lib/qt6/bin)
if(NOT PELLORAN_LUPDATE OR NOT PELLORAN_LRELEASE)
    message(FATAL_ERROR "lupdate/lrelease not found: install qt6-l10n-tools (scripts/install-deps.sh)")
endif()

set(PELLORAN_TS_FILES ${CMAKE_SOURCE_DIR}/translations/pelloran_de.ts)
# The folders whose texts users see; tests and the benchmark are not translated.
set(PELLORAN_TR_FOLDERS app data widgets users editing reporting schedule CACHE INTERNAL "")

# pelloran_add_translations(<target>): compiles the catalogues and embeds them in <target>.
function(pelloran_add_translations target)
    set(qm_files)
    foreach(ts ${PELLORAN_TS_FILES})
        get_filename_component(base "${ts}" NAME_WE)
        set(qm "${CMAKE_BINARY_DIR}/translations/${base}.qm")
        add_custom_command(OUTPUT "${qm}"
                           COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/translations"
                           COMMAND "${PELLORAN_LRELEASE}" -silent "${ts}" -qm "${qm}"
                           DEPENDS "${ts}" VERBATIM)
        list(APPEND qm_files "${qm}")
    endforeach()
    qt_add_resources(${target} pelloran_translations PREFIX /i18n
                     BASE "${CMAKE_BINARY_DIR}/translations" FILES ${qm_files})

    set(dirs)
    foreach(folder ${PELLORAN_TR_FOLDERS})
        list(APPEND dirs "${CMAKE_SOURCE_DIR}/${folder}")
    endforeach()
    add_custom_target(lupdate
                      COMMAND "${PELLORAN_LUPDATE}" -silent -locations none -no-obsolete
                              -extensions cpp,h ${dirs} -ts ${PELLORAN_TS_FILES}
                      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" VERBATIM
                      COMMENT "Refreshing the translation catalogues from the sources")
endfunction()
