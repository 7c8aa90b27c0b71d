# "KASSE ABRECHNEN" with the card terminal's end-of-day cut.
list(APPEND ORVENPOS_KERN
)
list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Tagesabrechnung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tagesabrechnung.h
  ${CMAKE_CURRENT_LIST_DIR}/Kassenbuch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kassenbuch.h
  ${CMAKE_CURRENT_LIST_DIR}/Storno.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Storno.h
  ${CMAKE_CURRENT_LIST_DIR}/Zahlungsartwechsel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zahlungsartwechsel.h
  ${CMAKE_CURRENT_LIST_DIR}/QrCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QrCode.h
  ${CMAKE_CURRENT_LIST_DIR}/Belegvorlagen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Belegvorlagen.h
  ${CMAKE_CURRENT_LIST_DIR}/Bondruck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bondruck.h
  ${CMAKE_CURRENT_LIST_DIR}/Bondrucker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bondrucker.h
  ${CMAKE_CURRENT_LIST_DIR}/Kassenschnitt.h
  ${CMAKE_CURRENT_LIST_DIR}/Artikeljournal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Artikeljournal.h
  ${CMAKE_CURRENT_LIST_DIR}/Abrechnungsberichte.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Abrechnungsberichte.h
  ${CMAKE_CURRENT_LIST_DIR}/Export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Export.h
  ${CMAKE_CURRENT_LIST_DIR}/Listenmodelle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Listenmodelle.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/KassenbuchReiter.cpp ${CMAKE_CURRENT_LIST_DIR}/KassenbuchReiter.h
  ${CMAKE_CURRENT_LIST_DIR}/Bonkorrektur.cpp ${CMAKE_CURRENT_LIST_DIR}/Bonkorrektur.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_zahlungsart.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_zahlungsart.h
  ${CMAKE_CURRENT_LIST_DIR}/DruckerSeite.cpp ${CMAKE_CURRENT_LIST_DIR}/DruckerSeite.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_reportzielauswahl.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_reportzielauswahl.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_druckdialog.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_druckdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/Berichtsausgabe.cpp ${CMAKE_CURRENT_LIST_DIR}/Berichtsausgabe.h
  ${CMAKE_CURRENT_LIST_DIR}/Ausstellerdiagramm.cpp ${CMAKE_CURRENT_LIST_DIR}/Ausstellerdiagramm.h
  ${CMAKE_CURRENT_LIST_DIR}/Exportdialog.cpp ${CMAKE_CURRENT_LIST_DIR}/Exportdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/AbrechnungsReiter.cpp ${CMAKE_CURRENT_LIST_DIR}/AbrechnungsReiter.h
  ${CMAKE_CURRENT_LIST_DIR}/JournalReiter.cpp ${CMAKE_CURRENT_LIST_DIR}/JournalReiter.h
)

# QR codes on receipts are drawn in-process.
pkg_check_modules(QRENCODE_KERN REQUIRED IMPORTED_TARGET libqrencode)
list(APPEND ORVENPOS_KERN_PKGS PkgConfig::QRENCODE_KERN)

# The delivered layouts: built in as the fallback, and beside the program
# (bin/Reports), from where the register copies any that are missing into its
# data folder.
qt_add_resources(ORVENPOS_BELEGE_RCC ${CMAKE_CURRENT_LIST_DIR}/belege.qrc)
list(APPEND ORVENPOS_KERN ${ORVENPOS_BELEGE_RCC})
foreach(layout EpsonBon80.json EpsonBon58.json Ticket.json ArtikelEtiketten.json Tagesabrechnung_bonformat.json
               Tagesabrechnung_w_bonformat.json Artikeljournal.json)
  configure_file(${CMAKE_SOURCE_DIR}/reports/${layout} ${CMAKE_BINARY_DIR}/bin/Reports/${layout} COPYONLY)
endforeach()
