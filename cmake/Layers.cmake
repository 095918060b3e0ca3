# The layers of the program, lowest first: the one table of which folder may include which.
# A file includes files of its own folder and of the folders of lower layers, never of a higher
# layer nor of another folder of its own layer; a logic file never includes a ui/ file (the
# widgets stand on the logic, in every folder). cmake/CheckLayers.cmake holds every build to it;
# docs/architecture.md draws it.
set(DOSSIER_LAYERS
  "base"               # what every layer needs: diagnostics, atomic writes, INI document, file lock, code page
  "platform"           # the stand-ins for the Windows facilities
  "suite/cabinet"      # the suite's libraries, in their own order ...
  "suite/settings"
  "suite/runtime"
  "suite/projects"
  "suite/positions"
  "suite/ui"           # ... and the suite's own dialogs on top of them
  "PBrowser"
  "sections"           # the section framework
  "Vt_8 Common Print fem Winword sektora doctypes Dialogs"   # the section types, side by side
  "archive"
  "app"
  "tools")

# Includes that point up today, accepted one by one until they are gone. The first group goes with
# the sections' interface to the application (delete those lines when it is in); the check warns
# about every entry that no longer matches an include.
set(DOSSIER_LAYER_EXCEPTIONS
  "Vt_8/PosProp8.cpp -> app/Dossier.h"
  "Vt_8/Vt8oper.cpp -> app/Dossier.h"
  "archive/ArchiveRoads.cpp -> app/Dossier.h"
  "archive/PackedProjDoc.h -> app/SectionTemplate.h"
  "archive/ui/ArchiveDialogs.cpp -> app/Dossier.h"
  "sections/Lnprdoc.cpp -> app/Dossier.h"
  "sections/Lnprview.cpp -> app/Dossier.h"
  "sections/Mainprdoc.cpp -> app/Dossier.h"
  "sections/Mainprdoc.h -> app/SectionTemplate.h"
  "sections/Placer.cpp -> app/Dossier.h"
  "sections/Prdoctmp.cpp -> app/Dossier.h"
  "sections/Prdoctmp.cpp -> app/SectionEntry.h"
  "sections/Prdoctmp.h -> app/SectionTemplate.h"
  "sections/Projdoc.cpp -> app/Dossier.h"
  "sections/Projview.cpp -> app/Dossier.h"
  "sections/ui/ProjViewForm.cpp -> app/ui/Mainfrm.h"
  # The project document's archive commands call the archive roads directly.
  "sections/Projdoc.cpp -> archive/ArchiveRoads.h")
