# Fails when the program file holds the web address, the notice line or the
# version as readable text (one byte or two bytes a character). The one
# exception is a Windows program's version resource: its "FileVersion" and
# "ProductVersion" strings, which Explorer shows, may hold the version, and
# with VERSION_RESOURCE set they must.
string(REPLACE "." "\\." version_pattern "${VERSION}")
foreach(text IN ITEMS "stromarix.example" "verkeerskundigen" "${version_pattern}")
    file(STRINGS "${PROGRAM}" hits REGEX "${text}")
    if(hits)
        message(FATAL_ERROR "${PROGRAM} holds \"${text}\" as text: ${hits}")
    endif()
    if(NOT "${text}" STREQUAL "${version_pattern}")
        file(STRINGS "${PROGRAM}" hits REGEX "${text}" ENCODING UTF-16LE)
        if(hits)
            message(FATAL_ERROR "${PROGRAM} holds \"${text}\" as UTF-16 text")
        endif()
    endif()
endforeach()

# In a version resource each value follows its key, both UTF-16 strings.
# Brackets would hold the list's separators together: none are looked for.
file(STRINGS "${PROGRAM}" strings ENCODING UTF-16LE)
string(REPLACE "[" "(" strings "${strings}")
string(REPLACE "]" ")" strings "${strings}")
set(previous "")
set(allowed "")
foreach(found IN LISTS strings)
    if(found MATCHES "${version_pattern}")
        if(found STREQUAL "${VERSION}" AND previous MATCHES "^(FileVersion|ProductVersion)$")
            list(APPEND allowed ${previous})
        else()
            message(FATAL_ERROR "${PROGRAM} holds the version as UTF-16 text: \"${found}\""
                                " after \"${previous}\"")
        endif()
    endif()
    set(previous "${found}")
endforeach()
list(SORT allowed)
if(VERSION_RESOURCE AND NOT allowed STREQUAL "FileVersion;ProductVersion")
    message(FATAL_ERROR "${PROGRAM}'s version resource does not give FileVersion and "
                        "ProductVersion as ${VERSION} once each: ${allowed}")
endif()
message(STATUS "no stored program-wide texts in ${PROGRAM}")
