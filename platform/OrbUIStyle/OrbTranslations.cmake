# The four translation files the program loads at start, built with lrelease
# into the program folder:
#   OrbUIStyle_en_US.qm, OrbLogin_en_US.qm, OrbCollaboration_en_US.qm, OrbPlugin_en_US.qm
# Each is made from the .ts files collected in the global property
# GRIDLIFT_TS_<name>. A component adds its contexts to one of them with
#   set_property(GLOBAL APPEND PROPERTY GRIDLIFT_TS_OrbPlugin_en_US ${CMAKE_CURRENT_SOURCE_DIR}/x.ts)
# (the product's own contexts go into OrbPlugin_en_US). The files are made
# once the whole tree has been read, so any folder may add to them.

set(GRIDLIFT_TRANSLATION_NAMES OrbUIStyle_en_US OrbLogin_en_US OrbCollaboration_en_US OrbPlugin_en_US
    CACHE INTERNAL "Translation files loaded at start, in load order")

function(_gridlift_make_translations)
    find_package(Qt5 5.15 QUIET COMPONENTS LinguistTools)
    if(NOT TARGET Qt5::lrelease)
        message(WARNING "lrelease not found: translation files are not built")
        return()
    endif()
    set(outputs)
    foreach(name ${GRIDLIFT_TRANSLATION_NAMES})
        get_property(sources GLOBAL PROPERTY GRIDLIFT_TS_${name})
        if(NOT sources)
            continue()
        endif()
        set(qm ${GRIDLIFT_PROGRAM_DIR}/${name}.qm)
        add_custom_command(OUTPUT ${qm}
            COMMAND Qt5::lrelease -silent ${sources} -qm ${qm}
            DEPENDS ${sources}
            COMMENT "Building ${name}.qm"
            VERBATIM)
        list(APPEND outputs ${qm})
    endforeach()
    add_custom_target(GridliftTranslations ALL DEPENDS ${outputs})
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _gridlift_make_translations)
