# Runs lupdate over the sources into a copy of the catalogue; fails when a text
# has no finished translation or a translated text no longer occurs.
file(COPY_FILE "${TS}" "${WORK}")
set(dirs)
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
foreach(folder ${FOLDERS})
    list(APPEND dirs "${SOURCE_DIR}/${folder}")
endforeach()
execute_process(COMMAND "${LUPDATE}" -silent -locations none -extensions cpp,h ${dirs} -ts "${WORK}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${rc})")
endif()
file(STRINGS "${WORK}" bad REGEX "type=\"(unfinished|vanished|obsolete)\"")
if(bad)
    list(LENGTH bad n)
    message(FATAL_ERROR "${n} texts untranslated or vanished; run the lupdate target, translate, "
                        "then translations/fill_de.py")
endif()
