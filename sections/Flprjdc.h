#pragma once
// A section whose positions are registered in a list file of the section folder ("projekt.ini"
// for the calculation section) and shown in a stored order that the user changes by sorting or by
// dragging rows. Base of the calculation section.
#include "sections/Lnprdoc.h"

class CFileProjDoc : public CLinProjDoc {
    Q_OBJECT
public:
    static constexpr int kListFileChars = 15;
    // Keys of sorting the stored order.
    enum SortKey { SortByDesignation = 0, SortByName = 1, SortByPage = 2, SortByDate = 3 };

    // listFile: the name of the section's list file.
    explicit CFileProjDoc(const QString& listFile = QString());

    QString m_szListFile;

    bool RenamePosition(int index, const QString& oldText, CProjPos* position, const QString& newName,
                        QString& outName, CProjPos*& outPosition) override;

    // Copies fileName of sourceFolder into this section under the file name that the naming service
    // gives position `name` here; fileName then holds that new name. 1 on success, 0 on failure.
    // The copy never replaces a file: another program copying into this section at the same time
    // gets a name of its own.
    int CopyPosFile(const QString& sourceFolder, const QString& name, QString& fileName);
    // Removes the files of a copy that was not entered into the section (its main file fileName).
    virtual void RemoveCopiedFiles(const QString& fileName);

    // ---- what the calculation section supplies -----------------------------------------------
    // Copies the files of position `name` (file fileName in sourceFolder, this section's folder)
    // into target; fileName then holds the name of the copy there. True on success.
    virtual bool CopyCalcPosition(CFileProjDoc& target, const QString& sourceFolder, const QString& name,
                                  QString& fileName);
    // The texts and numbers that sorting by page number and by date compares.
    virtual QString GetSortPageText(const CProjPos* position) const;
    virtual qint64 GetSortFileTime(const CProjPos* position) const;

    // ---- the stored order -------------------------------------------------------------------
    // The list takes the order of rows (a view's rows after a drag); records of this document that
    // rows does not name keep their order after them. Views rebuilt, order changed.
    void ApplyRowOrder(const QList<CProjPos*>& rows);
    // The list sorted by key (ascending, or reversed), views rebuilt, order changed.
    void SortPositions(int key, bool descending);
};
