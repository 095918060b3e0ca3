#pragma once
// Helpers of the cabinet and archive tests: cabinets built byte by byte, trees of files compared
// as a whole, sample contents and a run of cabextract.
#include "suite/cabinet/CabinetFormat.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

struct RawEntry {
    QByteArray name;
    QByteArray content;
    quint16 attribs = cabinet::kAttribArchive;
};

// One folder of stored (uncompressed) blocks holding the entries in order; reserve > 0 adds a
// per-cabinet reserved area of that many bytes (record at its start, zeros after it).
QByteArray buildCabinet(const QList<RawEntry>& entries, quint16 reserve = 0, const QByteArray& record = QByteArray());

// One file of blocks x 32 KiB in one MSZIP folder whose blocks hold no data at all: a cabinet
// that declares thousands of times its own size (and fails once a block is decompressed).
QByteArray buildHollowCabinet(const QByteArray& name, int blocks, quint16 reserve = 0, const QByteArray& record = QByteArray());

// Relative paths of everything (files, folders, links) below root, sorted.
QStringList everything(const QString& root);
// Every file below root, relative path -> content.
QMap<QString, QByteArray> treeOf(const QString& root);

QByteArray noise(int bytes, quint32 seed);
QByteArray text(int bytes);

struct ToolRun {
    int exitCode = -1;
    QString output;
};
ToolRun cabextract(const QStringList& args);

} // namespace testsupport
