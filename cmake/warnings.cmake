# Warnings for our own targets only (third-party headers come in as SYSTEM includes).
add_library(lumox_warnings INTERFACE)
if(MSVC)
  target_compile_options(lumox_warnings INTERFACE /W4 /permissive- /utf-8)
else()
  target_compile_options(lumox_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                         -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast)
endif()
