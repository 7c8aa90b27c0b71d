list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Kartenprogramm.cpp ${CMAKE_CURRENT_LIST_DIR}/Kartenprogramm.h
  ${CMAKE_CURRENT_LIST_DIR}/Belegsignatur.cpp ${CMAKE_CURRENT_LIST_DIR}/Belegsignatur.h
  ${CMAKE_CURRENT_LIST_DIR}/Kartenleser.cpp ${CMAKE_CURRENT_LIST_DIR}/Kartenleser.h
  ${CMAKE_CURRENT_LIST_DIR}/Signierer.cpp ${CMAKE_CURRENT_LIST_DIR}/Signierer.h
  ${CMAKE_CURRENT_LIST_DIR}/Sonderbelege.cpp ${CMAKE_CURRENT_LIST_DIR}/Sonderbelege.h
  ${CMAKE_CURRENT_LIST_DIR}/Rksv.cpp ${CMAKE_CURRENT_LIST_DIR}/Rksv.h
  ${CMAKE_CURRENT_LIST_DIR}/Ausfall.cpp ${CMAKE_CURRENT_LIST_DIR}/Ausfall.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/RksvSeite.cpp ${CMAKE_CURRENT_LIST_DIR}/RksvSeite.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_nullbelegwaehlen.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_nullbelegwaehlen.h
)
