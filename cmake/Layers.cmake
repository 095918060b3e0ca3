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
  "suite/report"       # reports: format files, layout, PDF, output settings, viewer store
  "suite/ui"           # ... and the suite's own dialogs on top of them
  "PBrowser"
  "sections"           # the section framework
  "Common"             # what the section types share: the conversion of old-version data
  "Vt_8 Print fem Winword sektora doctypes Dialogs"   # the section types, side by side
  "archive"
  "app"
  "tools")

# Includes that point up, accepted one by one ("file -> include"); the check warns about every
# entry that no longer matches an include. None today: keep it so.
set(DOSSIER_LAYER_EXCEPTIONS)
