# A small table for the layer check's own test.
set(DOSSIER_LAYERS "low" "mid/a" "mid/b" "left right" "top")
set(DOSSIER_LAYER_EXCEPTIONS "left/Known.cpp -> top/Top.h" "left/Gone.cpp -> top/Top.h")
