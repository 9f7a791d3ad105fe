# Dependencies run one way (inside the client: app -> screens -> core -> misc -> polevod). Fails,
# naming the lines, when a source includes a folder it may not:
#   cmake -DROOT=<source tree> -P tests/layering.cmake
# A rule is "folder|forbidden ...": the folder's sources with those below it ("folder/*": its own
# files only); each forbidden entry is a regular expression for the start of an included path.
set(rules
    "platform|client/ components/ updater/ sim/ tests/"
    "platform/data|platform/ui/"
    "client/polevod|client/misc/ client/core/ client/demands/ client/correction/ client/account/ client/app/ components/ updater/ sim/ tests/"
    "client/misc|client/core/ client/demands/ client/correction/ client/account/ client/app/ components/ updater/ sim/ tests/"
    "client/core|client/demands/ client/correction/ client/account/ client/app/"
    "client/demands|client/correction/ client/account/ client/app/"
    "client/correction|client/account/ client/app/"
    "client/account|client/demands/ client/correction/ client/app/"
    "components|client/ updater/ sim/ tests/"
    # The access components' shared part knows none of them, and none includes another.
    "components/*|components/[a-z]+/"
    "components/discovery|components/update/ components/login/ components/notices/"
    "components/update|components/discovery/ components/login/ components/notices/"
    "components/login|components/discovery/ components/update/ components/notices/"
    "components/notices|components/discovery/ components/update/ components/login/"
    # The signing services' clients stand alone, below the login and the shared part.
    "components/login/services|components/[A-Za-z0-9_]+[.]h components/login/[A-Za-z0-9_]+[.]h"
    "client|updater/ sim/ tests/"
    "updater|client/ components/ sim/ tests/"
    "sim|tests/"
)
set(broken "")
foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 forbidden)
    string(REPLACE " " ";" forbidden "${forbidden}")
    if(folder MATCHES "/\\*$")
        string(REGEX REPLACE "/\\*$" "" folder "${folder}")
        file(GLOB sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    else()
        file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    endif()
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            foreach(prefix IN LISTS forbidden)
                if(line MATCHES "\"${prefix}")
                    file(RELATIVE_PATH rel "${ROOT}" "${source}")
                    string(APPEND broken "\n  ${rel}: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()
if(broken)
    message(FATAL_ERROR "Includes against the layering:${broken}")
endif()
