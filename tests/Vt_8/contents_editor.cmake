# The second program of the contents tests: an editor of the same contents file in another process.
dossier_test_helper(vt8_contents_editor ${CMAKE_CURRENT_SOURCE_DIR}/helpers/contents_editor.cpp
                    Vt_8_test_contents CONTENTS_EDITOR_PATH)
