# The system's own code (pipeline, language, input, replace, records) builds as one static
# library written against the ports only: no X11, Qt or D-Bus here.
file(GLOB TAVIX_CORE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/language/*.cpp
  ${CMAKE_SOURCE_DIR}/pipeline/*.cpp
  ${CMAKE_SOURCE_DIR}/input/*.cpp
  ${CMAKE_SOURCE_DIR}/replace/*.cpp
  ${CMAKE_SOURCE_DIR}/records/*.cpp)
if(TAVIX_CORE_SOURCES)
  find_package(simdjson REQUIRED)
  add_library(tavix_core STATIC ${TAVIX_CORE_SOURCES})
  target_link_libraries(tavix_core PUBLIC tavix_support tavix_dispatch tavix_platform
    simdjson::simdjson nlohmann_json::nlohmann_json PkgConfig::UTF8PROC Threads::Threads)
endif()
