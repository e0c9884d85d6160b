# Installs the build into PREFIX and checks what lands where: the programs in bin/ (and
# that they run from there), the window module in MODULE_DIR (relative to the prefix,
# as the viewer looks for it from bin/), the man pages, the samples under
# share/doc/tanlog/. DOC_DIR
# and BIN_DIR are the configured install's directories, which the man pages name.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/tanlog bin/kelpa bin/vz ${MODULE_DIR}/window.so
          share/man/man1/tanlog.1 share/man/man1/kelpa.1 share/man/man1/vz.1
          share/doc/tanlog/README.md share/doc/tanlog/abcnet.log share/doc/tanlog/sample.kzd
          share/doc/tanlog/oldnif/nifold.log share/doc/tanlog/VQ.DEF
          share/doc/tanlog/kelpa.def share/doc/tanlog/kelpa.id)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(program tanlog kelpa vz)
  execute_process(COMMAND ${PREFIX}/bin/${program} --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^${program} [0-9]")
    message(FATAL_ERROR "${program} --version from bin/: ${rc} ${out}")
  endif()
  file(READ ${PREFIX}/share/man/man1/${program}.1 page)
  if(page MATCHES "@[A-Z_]+@" OR NOT page MATCHES "\\.TH ")
    message(FATAL_ERROR "man page of ${program} not made")
  endif()
endforeach()
# The pages of tanlog and kelpa name the places the configured install uses: the programs'
# directory (where "beside the program" is) and the samples' one.
foreach(program tanlog kelpa)
  file(READ ${PREFIX}/share/man/man1/${program}.1 page)
  foreach(dir ${DOC_DIR}/ ${BIN_DIR}/)
    string(FIND "${page}" "${dir}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the man page of ${program} does not name ${dir}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
