#pragma once
// The contents file of a calculation section ("content.ini" in the section folder): per position
// its on/off switch and the comment lines placed before and after its line in the printed
// contents. A data tree (suite/settings/EnvTree.h):
//   [A1]            Enable=1, sub-trees "Before", "Before@2", ... and "After", "After@2", ...
//   [A1\Before]     C1=, C2=, C3=, Enable=
// Written with CR LF, read with CR dropped.
//
// Position names are compared exactly although the data tree compares without case: "A1" and
// "a1" have entries of their own (an index from the exact name to the entry, built in one walk).
// The editor opens the file for changes: it takes an advisory lock on "content.ini.lck" (a
// second editor, here or elsewhere, gets message 79) and rewrites the file atomically. A report
// opens it for reading only: no lock, nothing created; a missing file reads as every position
// enabled without comments. A file that cannot be read is never rewritten.
#include "suite/settings/EnvTree.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct CVT8ContentLine {
    QString c1, c2, c3;   // each at most 255 characters as read
    int enabled = 1;
    bool operator==(const CVT8ContentLine&) const = default;
};

class CVT8ProjContent {
public:
    static constexpr auto kFileName = "content.ini";
    static constexpr int kMaxText = 255;
    static constexpr int kNotCreatedMessage = 79;

    enum class Mode { Edit, Read };

    CVT8ProjContent() = default;
    ~CVT8ProjContent();
    CVT8ProjContent(const CVT8ProjContent&) = delete;
    CVT8ProjContent& operator=(const CVT8ProjContent&) = delete;

    // True when open. False after message 79 (full path): the file exists and cannot be read,
    // or (Edit) it cannot be locked or created.
    bool OpenContent(const QString& sectionFolder, Mode mode = Mode::Edit);
    // Writes the tree back when rewriting (atomically; only in Edit mode), then closes. False
    // when the rewrite failed: the old file is then unchanged.
    bool CloseContent(bool rewrite);
    // Writes the tree back atomically and keeps the file open and locked (Edit mode only): a
    // failed rewrite leaves the old file and the tree as they were, to be tried again.
    bool Rewrite();
    bool IsOpen() const { return m_hEnv != nullptr; }
    QString FilePath() const { return m_path; }

    int ReadContentLines(const QString& position, QList<CVT8ContentLine>& lines, bool before) const;
    // False when a sub-tree cannot be made (diagnostic "can't create subenv.") or the name cannot
    // name an entry (IsStorableName).
    bool WriteContentLines(const QString& position, const QList<CVT8ContentLine>& lines, bool before);
    int IsPosEnabled(const QString& position) const;   // 1 when missing
    bool SetPosEnabled(const QString& position, int value);
    void DeletePosContent(const QString& position);

    // Whether a position name can name an entry of the file: not empty, no "\", no blank at
    // either end, no line break or bracket. Other names take no comments and keep no switch.
    static bool IsStorableName(const QString& name);

private:
    EnvHandle Entry(const QString& position) const;
    EnvHandle MakeEntry(const QString& position);
    void Close();

    EnvHandle m_hEnv = nullptr;
    int m_lockFd = -1;
    Mode m_mode = Mode::Read;
    QString m_path;
    // The entry of each exact name (the first sub-tree of that name in the file), taken where the
    // walk over the file finds it: the data tree would number case-equal names as one key.
    QHash<QString, EnvHandle> m_entries;
};
