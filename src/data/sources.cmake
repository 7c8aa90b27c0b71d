list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Numerik.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Numerik.h
  ${CMAKE_CURRENT_LIST_DIR}/SqlDialect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqlDialect.h
  ${CMAKE_CURRENT_LIST_DIR}/Schema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Schema.h
  ${CMAKE_CURRENT_LIST_DIR}/Tdm_datenbank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tdm_datenbank.h
  ${CMAKE_CURRENT_LIST_DIR}/Transaktion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transaktion.h
  ${CMAKE_CURRENT_LIST_DIR}/ExecuteAndWait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExecuteAndWait.h
  ${CMAKE_CURRENT_LIST_DIR}/Demodaten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Demodaten.h
)
