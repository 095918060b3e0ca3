#pragma once
// Conversion of the data of an older version (old calculation positions, FEM folders, Drafta CAD
// planes, documents) into a section of a new project. Windowless: it asks through a CConvertUi
// (the new-project dialog, progress) and the message service (questions 61241 and 61238,
// messages 61, 59, 41 and 56).
//
// Nothing of the old data is touched before everything was copied: every file goes to a
// temporary name in its target folder and is renamed into place without replacing (a name that
// is taken is a failed copy); a failure or a cancel removes every file and folder this
// conversion put in place, in reverse order. The old data is deleted only when the user says so
// at the end (61238), and then exactly what was copied. Symbolic links are never followed: they
// are left out and logged.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QObject;

namespace convert {

// What a conversion asks of the user. The defaults run without windows: no new project is made,
// progress goes to the suite's indicators and is never cancelled.
class CConvertUi {
public:
    virtual ~CConvertUi() = default;

    // The new-project dialog (qvproj_ProjErzeugen) with a section of `type`. group and project are
    // the proposal and receive the project made; plane is the Drafta plane prefix when the project
    // is asked for a plane, else empty. Non-zero when a project was made.
    virtual int NewProject(QString& group, QString& project, quint32 type, const QString& caption,
                           const QString& plane);
    // A progress window of `steps` steps; Step answers false once the user asked to cancel (only
    // a cancellable one offers to).
    virtual void OpenProgress(const QString& caption, int steps, bool cancellable = false);
    virtual bool Step();
    virtual void CloseProgress();
    // A wait window (no steps) around work that cannot report progress.
    virtual void OpenWait(const QString& text);
    virtual void CloseWait();
    // The main window is repainted (the dialog that was just closed leaves no hole).
    virtual void Repaint() {}
    // The converted section is opened as a document (through the section host by default).
    virtual void OpenSection(quint32 type, const QString& folder, const QString& project, const QString& group);
    // Parent of the progress windows.
    virtual QObject* parentObject() const { return nullptr; }

private:
    int m_progress = 0;
    int m_wait = 0;
};

// One Drafta plane that went into a project of its own.
struct PlaneMove {
    QString prefix;    // as the file names spell it
    QString group;
    QString project;
};

struct ConvertReport {
    bool converted = false;
    bool cancelled = false;
    QString group;            // the new project
    QString project;
    QString sectionFolder;    // the new section
    QList<PlaneMove> planes;
    QString reason;           // why it failed (the first message or diagnostic)
    int filesCopied = 0;
    bool sourceDeleted = false;
};

// Converts the data in `folder` (of `oldType`, 0 when not known) into a section of `newType` of a
// project that the user makes. group and project are the proposal for the new project and receive
// the one made. askDelete: the user is asked at the end whether the old data goes (61238).
// True when converted; the converted section is then open.
bool ConvertProject(QString& group, QString& project, const QString& folder, quint32 oldType, quint32 newType,
                    bool askDelete, CConvertUi& ui, ConvertReport* report = nullptr);

// Whether a conversion into newType can be done (FEM needs the FEM library's builder).
bool CanConvertTo(quint32 newType);

// The builder of a FEM folder's information files: dsfe_BuildDsFiles of the FEM library unless
// replaced (tests); without one, converting into the FEM section is refused. True when built;
// error says why not.
using FemDescriptorBuilder = std::function<bool(const QString& folder, QString& error)>;
void setFemDescriptorBuilder(FemDescriptorBuilder builder);
const FemDescriptorBuilder& femDescriptorBuilder();

// For tests: every copy of a file goes through the copier (source, target: the temporary name in
// the target folder); null restores the real one. 0 = copied.
using FileCopier = std::function<int(const QString& source, const QString& target)>;
void setFileCopierForTesting(FileCopier copier);

// The Drafta plane of a file name: characters 3 and 4 (lower case) of a name of at least 4
// characters that starts with "DF" (any case); empty otherwise.
QString planeOf(const QString& fileName);

} // namespace convert
