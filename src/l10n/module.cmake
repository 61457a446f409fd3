# The text catalogue is data (one JSON file per language); the generator checks it
# and turns it into the AppLocalizations class, failing the build on any fault.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUORVANE_L10N_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QUORVANE_L10N_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/l10n)
file(GLOB QUORVANE_L10N_CATALOGUE CONFIGURE_DEPENDS ${QUORVANE_L10N_DIR}/catalogue/*.json)

add_custom_command(
    OUTPUT ${QUORVANE_L10N_OUT}/app_localizations.h ${QUORVANE_L10N_OUT}/app_localizations_texts.cpp
    COMMAND Python3::Interpreter ${QUORVANE_L10N_DIR}/tools/generate_app_localizations.py
            ${QUORVANE_L10N_DIR}/catalogue --out ${QUORVANE_L10N_OUT}
    DEPENDS ${QUORVANE_L10N_DIR}/tools/generate_app_localizations.py ${QUORVANE_L10N_CATALOGUE}
    COMMENT "Checking the text catalogue and generating AppLocalizations"
    VERBATIM)

target_sources(quorvane_app PRIVATE
    ${QUORVANE_L10N_OUT}/app_localizations.h ${QUORVANE_L10N_OUT}/app_localizations_texts.cpp)
# The generated text tables are one large unit of their own, not part of a batch.
set_source_files_properties(${QUORVANE_L10N_OUT}/app_localizations_texts.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
