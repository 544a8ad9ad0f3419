# A manual page's title line carries the release's version and date.
# cmake -DPAGE=<file> -DTITLE=<NAME SECTION> -DVERSION=<version> -DDATE=<YYYY-MM-DD> -P manual_page_dated.cmake
file(STRINGS "${PAGE}" lines LIMIT_COUNT 1)
set(expected ".TH ${TITLE} \"${DATE}\" \"Stromarix ${VERSION}\" ")
string(FIND "${lines}" "${expected}" at)
if(NOT at EQUAL 0)
    message(FATAL_ERROR "${PAGE} starts with\n  ${lines}\nnot with\n  ${expected}")
endif()
