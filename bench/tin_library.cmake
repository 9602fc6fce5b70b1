# The TIN library and the geometry it stands on, built as the main build makes them but without
# the host, for the benchmarks that measure it against other libraries.
find_package(SQLite3 REQUIRED)
set(SRC ${CMAKE_CURRENT_LIST_DIR}/../src)
add_library(geometry STATIC ${SRC}/geometry/arcs.cpp ${SRC}/geometry/chain_passes.cpp ${SRC}/geometry/inside_grid.cpp
    ${SRC}/geometry/polygon_sets.cpp ${SRC}/geometry/predicates.cpp
    ${SRC}/geometry/primitives.cpp ${SRC}/geometry/quadtree.cpp ${SRC}/geometry/vertex_chain.cpp
    ${SRC}/util/cstring_helpers.cpp ${SRC}/util/library_services.cpp ${SRC}/util/mt_uni_record.cpp
    ${SRC}/util/qlstring.cpp)
target_include_directories(geometry PUBLIC ${SRC})
target_link_libraries(geometry PUBLIC SQLite::SQLite3)
file(GLOB TIN_SOURCES CONFIGURE_DEPENDS ${SRC}/tin/*.cpp)
list(FILTER TIN_SOURCES EXCLUDE REGEX "/src/tin/host_[^/]*\\.cpp$")
add_library(tin STATIC ${TIN_SOURCES})
target_include_directories(tin PUBLIC ${SRC})
target_link_libraries(tin PUBLIC geometry)
set_source_files_properties(${SRC}/geometry/predicates.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
