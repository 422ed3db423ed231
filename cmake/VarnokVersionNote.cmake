# varnok_version_note(<target> <product name>)
# Gives a shared library its version texts: an ELF note of owner "Varnok"
# (section .note.varnok) whose description holds NUL-separated "Key=Value"
# texts, "ProductVersion" and "FileVersion" being the project version. The
# program reads it from the file without loading the library.
set(VARNOK_VERSION_NOTE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionNote.cpp.in)

function(varnok_version_note target product)
  set(VARNOK_NOTE_PRODUCT ${product})
  set(VARNOK_NOTE_VERSION ${PROJECT_VERSION})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_VersionNote.cpp)
  configure_file(${VARNOK_VERSION_NOTE_TEMPLATE} ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
