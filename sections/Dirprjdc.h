#pragma once
// A section whose positions are groups of files in the section folder sharing a base name; a
// position is listed through its main file, whose extension the section type fixes. Base of the
// finite-element, Word and Sektora sections.
#include "sections/Lnprdoc.h"

#include <QStringList>

class CDirProjDoc : public CLinProjDoc {
    Q_OBJECT
public:
    static constexpr int kRefreshCommand = 32817;
    static constexpr int kExtensionChars = 3;

    // The extension of the main position files, without the dot.
    explicit CDirProjDoc(const QString& extension = QString());

    QString m_szExtension;
    // The main files are found with their extension in any letter case ("PLATTE.DS", files of a
    // Windows installation); the record keeps the name as it is on disk.
    bool m_bExtensionAnyCase = false;

    // ---- operations that the section types replace -----------------------------------------
    // Reads what else the section shows of a position (path: the main file).
    virtual void ReadPosInfo(const QString& path, CDirProjPos* position);
    // Copies every file of the position sourceName in sourceFolder into this section's folder under
    // the base name targetName. Non-zero on success; on failure nothing of this call is left behind.
    virtual int CopyPosFiles(const QString& sourceName, const QString& targetName, const QString& sourceFolder);

    // The files of position `name` in folder (this section's or a source section's of the same
    // type): the base takes the file NAME and every file "NAME.*" (sections::positionFiles).
    virtual QStringList PositionFiles(const QString& folder, const QString& name) const;

    // The files of position `name` in this section folder, replaced by the files of sourceName in
    // sourceFolder only when all of them could be copied: the copy is made under a temporary base
    // name first, the old files are put aside, the copy takes their names and only then are the old
    // files deleted. Any failure puts everything back. Non-zero on success.
    int ReplacePosFiles(const QString& sourceName, const QString& name, const QString& sourceFolder);

    std::unique_ptr<CProjPos> CreateNewProjPos(const CProjPos* templatePos) override;
    // pos made a record of this section, with the name, file name and file time of templatePos
    // (its name only when it is no file record): what the section types' CreateNewProjPos share.
    std::unique_ptr<CProjPos> InitNewDirPos(std::unique_ptr<CDirProjPos> pos, const CProjPos* templatePos);
    bool OnNewDocument() override;
    void ReadPositions() override;
    bool IsPositionFree(CProjPos* position) override;
    void DeletePosition(CProjPos* position) override;
    void OnPositionsChanged(bool modified, bool orderChanged) override;
    bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                        QString& outName, CProjPos*& outPosition) override;
    bool PrintContents(PROTO_STREAM stream) override;

    // Refresh (32817): the list is read again from the folder and every view rebuilt.
    void OnRefresh();

    // The main file name of a position: name, a dot and the extension.
    QString MainFileName(const QString& name) const;
};

namespace sections {
// The files of position `name` in folder: the file called name and every file whose name is name,
// a dot and anything. The name is taken literally (a "*" or "?" in it is no wildcard). Sorted by
// name; empty when the folder cannot be listed.
QStringList positionFiles(const QString& folder, const QString& name);
// Whether another program holds a lock on the file or it cannot be opened for writing.
bool fileIsFree(const QString& path);
} // namespace sections
