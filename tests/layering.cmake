# Dependencies run one way. Fails, naming the lines, when a source includes a folder it may not:
#   cmake -DROOT=<source tree> -P tests/layering.cmake
set(rules
    "platform|client/ components/ updater/ sim/ tests/"
    "platform/data|platform/ui/"
    "client/polevod|client/core/ client/demands/ client/correction/ client/account/ components/ updater/ sim/ tests/"
    "components|client/ updater/ sim/ tests/"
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
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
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
