#pragma once
// The open-as dialog's logic: which section types a folder of no known kind is offered as, which
// one its content suggests, and what OK ("Открыть как", resource 124) and "&Конвертировать"
// (button 80; resource 127 offers only that) do. Windowless: Dialogs/ui/OpenAsDlg shows it.
#include <QList>
#include <QString>
#include <QtGlobal>

class CSectionTemplate;

namespace convert {
class CConvertUi;
}

// One registered document template as the dialog sees it.
struct OpenAsTemplate {
    CSectionTemplate* impl = nullptr;   // what opens the folder (null in the command line's listing)
    int sectionType = 0;
    QString text;                       // the third field of its document string (the row's text)
    bool projectPage = false;           // the project's own template: never offered
};

enum OpenAsResource { OpenAsOpen = 124, OpenAsConvert = 127 };
enum OpenAsCode { OpenAsOk = 1, OpenAsCancel = 2, OpenAsFailed = 3 };

// What the dialog does before it shows itself.
struct OpenAsPlan {
    quint32 content = 0;     // the folder's content type (qvproj_TryBestType)
    int choice = -1;         // a template (index) chosen without showing the dialog
    QList<int> rows;         // the offered templates (indexes), in registration order
    int suggestedRow = -1;   // the row the content suggests (index into rows)
    quint32 oldType = 0;     // the section type the data is converted from
    bool showDialog() const { return choice < 0 && !rows.isEmpty(); }
};

// content: the folder's content type; templates in registration order. Open (124): a content type
// equal to a template's type chooses it, as does a single row; Convert (127) always asks.
OpenAsPlan PlanOpenAs(quint32 content, const QList<OpenAsTemplate>& templates, int resource);
// Whether "&Конвертировать" on `row` first asks 61240 (old data of another kind than the one chosen).
bool AsksBeforeConverting(const OpenAsPlan& plan, const QList<OpenAsTemplate>& templates, int row);
// The text that names the old data's kind in 61240: the suggested row's, else the section type's name.
QString OldKindText(const OpenAsPlan& plan, const QList<OpenAsTemplate>& templates);

// The dialog's logic for one folder.
class COpenAs {
public:
    COpenAs(const QString& folder, const QString& group, const QString& project, QList<OpenAsTemplate> templates,
            int resource);

    const QString& folder() const { return m_folder; }
    const QList<OpenAsTemplate>& templates() const { return m_templates; }
    const OpenAsPlan& plan() const { return m_plan; }
    int resource() const { return m_resource; }
    QString rowText(int row) const;

    enum class Outcome { Stay, Ok, Cancel };
    // OK with `row` selected (-1: none).
    Outcome OnOK(int row);
    // "&Конвертировать" with `row` selected; hide() is called before the conversion runs.
    template <class Hide>
    Outcome OnConvert(int row, convert::CConvertUi& ui, Hide hide)
    {
        if (!convertAllowed(row)) return Outcome::Stay;
        hide();
        return runConversion(row, ui);
    }

    // The template chosen (OK or a shortcut); null when none.
    CSectionTemplate* chosen() const { return m_chosen; }
    int chosenIndex() const { return m_chosenIndex; }
    void choose(int templateIndex);

private:
    bool convertAllowed(int row);
    Outcome runConversion(int row, convert::CConvertUi& ui);
    bool nothingSelected(int row);

    QString m_folder;
    QString m_group;
    QString m_project;
    QList<OpenAsTemplate> m_templates;
    int m_resource;
    OpenAsPlan m_plan;
    CSectionTemplate* m_chosen = nullptr;
    int m_chosenIndex = -1;
};
