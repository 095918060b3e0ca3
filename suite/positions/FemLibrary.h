#pragma once
// The finite-element position library (dsfe_ calls): how a model lies in its section folder, how
// it is copied, replaced, renamed and deleted, and what its line in the list shows.
//
// A model NAME in the section folder is
//   - its descriptor NAME.ds (a data tree; the extension in any letter case),
//   - its input: every other file NAME.* ,
//   - its results: every folder NAME.* (NAME.erg, NAME.unt, NAME.cad, ...).
// The files are the input, the folders the results. The descriptor:
//   [Menu]   Status (a state of dsfem.cfg), StatusText (shown, else Status),
//            StatusOhneErgebnisse (the state the model takes when its results go)
//   [Modell] Titel, Programm, Knoten, Elemente, Datum (ISO date and time)
//
// Every change is made so that a model appears or goes whole: copies are made under a private base
// name (".#dossier-XXXXXXXX", which no listing shows) and renamed into place with renames that
// never replace, the descriptor last; on failure what was made goes again. Symbolic links inside a
// model are never followed.
#include "suite/settings/EnvTree.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct FemModelData {
    QString status;                 // [Menu] Status
    QString statusText;             // [Menu] StatusText, else the status
    QString statusWithoutResults;   // [Menu] StatusOhneErgebnisse
    QString title;
    QString program;
    int nodes = -1;                 // -1: not given
    int elements = -1;
    QString calculatedAt;           // shown as "dd.MM.yyyy HH:mm"; empty when not given
};

// A column of the model line: kind 0 text (width in characters), kind 1 image (bitmap id of the
// strip, number of pictures, module: 1 = dsfe_Bitmap).
struct FemColumn {
    int kind = 0;
    int width = 0;
    int bitmap = 0;
    int images = 0;
    int module = 0;
    QString title;
    int sortType = 1;               // 1 bytes, 2 without case, 3 designation, 4 date and time
};

struct FemCell {
    int kind = 0;
    QString text;
    int image = 0;
};

// Cumulative bytes copied; answering false cancels the copy (which then fails and cleans up).
using FemProgress = std::function<bool(qint64 bytes)>;

// 1 when the library can be used. dsfe_SetInitFailure(true) makes it answer 0 (for tests).
int dsfe_Init();
void dsfe_SetInitFailure(bool fail);

// 1: removals go to the desktop's trash (an entry the trash cannot take is deleted, with a
// diagnostic); 0: removals delete.
void dsfe_SetUseRecycleBin(int use);
int dsfe_GetUseRecycleBin();

// Copies model src of srcDir to dstDir as dst: the input files, and with all also the result
// folders. Refused (0) when any entry of dst exists there. Without all, the copy's Status becomes
// its StatusOhneErgebnisse (and the calculation's date goes). 1 on success; on failure nothing of the copy is left.
int dsfe_CopyPosition(const QString& srcDir, const QString& src, const QString& dstDir, const QString& dst, int all,
                      const FemProgress& progress = {});
// As the copy, but an existing model dst is replaced, and only by a complete copy: the old entries
// are put aside, the copy takes their place, then the old ones are removed. A failure puts
// everything back.
int dsfe_ReplacePosition(const QString& srcDir, const QString& src, const QString& dstDir, const QString& dst,
                         int all, const FemProgress& progress = {});
// whole 1: the result folders, the input files, the descriptor last. 0: the result folders only,
// and Status := StatusOhneErgebnisse. A result entry that is a symbolic link loses the link only.
int dsfe_DeletePosition(const QString& dir, const QString& name, int whole);
// Renames every entry of the model (no replacing, the descriptor last); rolled back on failure.
int dsfe_RenamePosition(const QString& dir, const QString& oldName, const QString& newName);
// The model's files and folder names relative to dir (folders stand for everything in them).
// Answers the count.
int dsfe_GetPositionFileList(const QString& dir, const QString& name, int mode, QStringList& list);
// The bytes that copying the model would write (with all: its result folders too).
qint64 dsfe_GetPositionSize(const QString& dir, const QString& name, int all);
// The descriptor's file name of the model as it is on disk (empty when it has none).
QString dsfe_DescriptorName(const QString& dir, const QString& name);

// The model line: 7 columns.
int dsfe_GetViewLineElemCount();
void dsfe_InitViewLine(QList<FemColumn>& columns);
// data null: an empty line with the name only.
void dsfe_GetViewLine(const QString& name, const FemModelData* data, QList<FemCell>& cells);
// The pictures of the state column: new, input, calculated, error.
QImage dsfe_Bitmap(int bitmapId);
constexpr int kFemStateBitmap = 4001;
// The picture index of a state: Neu 0, Eingabe 1, Berechnet 2, Fehler 3, others 0.
int dsfe_StatePicture(const QString& status);
// The state column's text of the states the library knows ("" for others).
QString dsfe_KnownStateText(const QString& status);

// Fills data from an open descriptor tree. 1 on success.
int dsfe_ReadPositionData(EnvHandle tree, FemModelData& data);
// Reads the descriptor file at path straight into data (what dsfe_ReadPositionData takes of the
// tree, without building one: a listing reads thousands). 0 read, -2 missing, -3 unreadable;
// hasStatus tells whether [Menu] Status was given.
int dsfe_ReadDescriptor(const QString& path, FemModelData& data, bool* hasStatus = nullptr);

// Writes NAME.ds for every base name in folder that has a result folder or a NAME.inp but no
// descriptor (Status Berechnet with a result folder, else Eingabe; Titel NAME). Never overwrites.
// Answers the number written (made: their names), -1 when the folder cannot be read.
int dsfe_BuildDsFiles(const QString& folder, QStringList* made = nullptr);
