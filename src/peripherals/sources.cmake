# The card terminal through its driver program, and its settings tab.
list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/ZvtAuftrag.cpp ${CMAKE_CURRENT_LIST_DIR}/ZvtAuftrag.h
  ${CMAKE_CURRENT_LIST_DIR}/Zahlungsterminal.cpp ${CMAKE_CURRENT_LIST_DIR}/Zahlungsterminal.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/ZahlungsterminalSeite.cpp ${CMAKE_CURRENT_LIST_DIR}/ZahlungsterminalSeite.h
)
list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Kassenlade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kassenlade.h
)
