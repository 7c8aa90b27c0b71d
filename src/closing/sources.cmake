list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Tagesabrechnung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tagesabrechnung.h
)
