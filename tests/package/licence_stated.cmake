# The Debian copyright file states the licence of LICENSE: the same holder and
# year for every file, and its Expat paragraph is LICENSE's permission notice
# word for word (the Windows release ships the copyright file as
# licenses/Stromarix.txt, so it says the same there).
# cmake -DLICENSE=<LICENSE> -DCOPYRIGHT=<packaging/copyright> -P licence_stated.cmake
file(READ "${LICENSE}" licence)
file(READ "${COPYRIGHT}" copyright)

if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([0-9]+) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "${LICENSE} does not open with the MIT licence's title and a copyright line")
endif()
set(year ${CMAKE_MATCH_1})
set(holder ${CMAKE_MATCH_2})
set(notice "${CMAKE_MATCH_3}")

string(FIND "${copyright}" "\nFiles: *\nCopyright: ${year} ${holder}\nLicense: Expat\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${COPYRIGHT} has no 'Files: *' paragraph giving ${year} ${holder} under Expat")
endif()

# The stand-alone Expat paragraph, unfolded as the format says: one leading
# space off every line, a lone "." for an empty line.
if(NOT copyright MATCHES "\nLicense: Expat\n(( [^\n]*\n)+)")
    message(FATAL_ERROR "${COPYRIGHT} has no stand-alone 'License: Expat' paragraph with its text")
endif()
set(text "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" text "${text}")
string(REGEX REPLACE "(^|\n)\\.\n" "\\1\n" text "${text}")
if(NOT text STREQUAL notice)
    message(FATAL_ERROR "the Expat text in ${COPYRIGHT}, unfolded:\n${text}\nis not LICENSE's notice:\n${notice}")
endif()
