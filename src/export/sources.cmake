# The tax-audit exports (DSFinV-K, DEP) with their checks before hand-over.
list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Krypto.cpp ${CMAKE_CURRENT_LIST_DIR}/Krypto.h
  ${CMAKE_CURRENT_LIST_DIR}/Csv.cpp ${CMAKE_CURRENT_LIST_DIR}/Csv.h
  ${CMAKE_CURRENT_LIST_DIR}/Dsfinvk.cpp ${CMAKE_CURRENT_LIST_DIR}/Dsfinvk.h
  ${CMAKE_CURRENT_LIST_DIR}/Dsfinvkindex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dsfinvkpruefung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dep.cpp ${CMAKE_CURRENT_LIST_DIR}/Dep.h
)
list(APPEND ORVENPOS_UI ${CMAKE_CURRENT_LIST_DIR}/DepKnoepfe.cpp ${CMAKE_CURRENT_LIST_DIR}/DepKnoepfe.h)
list(APPEND ORVENPOS_KERN_PKGS OpenSSL::Crypto)
