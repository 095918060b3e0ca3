#pragma once
// The suite's browsing call over the project tree dialog: the caller names the section types to
// show, the kinds of item offered and accepted, and gets the chosen item back. It lives beside the
// dialog it opens; logic that must let the user pick an item gets the call from the widget layer.
#include <QString>

class QWidget;

// showMask: the project tree's show mask (section bits and kinds that appear); offeredKinds: of
// 0x8000 project, 0x10000 group, 0x20000 folder, those that appear; kind: in the accepted kinds,
// out the kind picked. group in: the pre-selection; out with name the chosen item (a folder comes
// back as its parent folder and its name). Non-zero when the user chose an item.
int qvproj_Browser(QWidget* parent, quint32 showMask, quint32 offeredKinds, const QString& caption, QString& group,
                   QString& name, quint32& kind);
