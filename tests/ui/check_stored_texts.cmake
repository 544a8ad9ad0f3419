# Fails when the program file holds the web address, the notice line or the
# version as readable text (one byte or two bytes a character).
string(REPLACE "." "\\." version_pattern "${VERSION}")
foreach(text IN ITEMS "stromarix.example" "verkeerskundigen" "${version_pattern}")
    file(STRINGS "${PROGRAM}" hits REGEX "${text}")
    if(hits)
        message(FATAL_ERROR "${PROGRAM} holds \"${text}\" as text: ${hits}")
    endif()
    file(STRINGS "${PROGRAM}" hits REGEX "${text}" ENCODING UTF-16LE)
    if(hits)
        message(FATAL_ERROR "${PROGRAM} holds \"${text}\" as UTF-16 text")
    endif()
endforeach()
message(STATUS "no stored program-wide texts in ${PROGRAM}")
