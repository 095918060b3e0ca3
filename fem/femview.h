#pragma once
// The finite-element section's view: the configured commands of the current model's state on the
// position menu, the tool bar and the double click, started as argument lists; the model line of
// the FEM position library; copy, move and delete through the FEM placer.
#include "fem/FemCommandLine.h"
#include "sections/Dirprjvw.h"

class CFemProjDoc;
class CFemProjPos;
class CFemConfiguration;

namespace fem {
// Expands the template and, with start, starts it. Shows message 5 or 8 when it cannot; item and
// state name the command in the diagnostic of an empty line. Answers the start's result (33
// started) or 0 when nothing started.
int StartCommand(const QString& commandTemplate, const CommandContext& context, bool start,
                 ExpandedCommand& expanded, const QString& item = QString(), const QString& state = QString(),
                 qint64* pid = nullptr);
} // namespace fem

class CFemProjView : public CDirProjView {
    Q_OBJECT
public:
    explicit CFemProjView(CFemProjDoc* document);

    CFemProjDoc* GetFemDocument() const;

    // The current model: the focused row when it is also selected; null when none.
    CFemProjPos* CurrentModel() const;
    // Its state ("" when there is none, which the configuration takes as EmptyProjectState).
    QString CurrentState() const;

    void RunMenuCommand(int id);
    void OnToolbarCommand(int buttonId);
    bool IsToolbarCommandEnabled(int buttonId) const;
    // Expands and starts a command line for a model ("" = none). Answers the start's result.
    int RunCommand(const QString& commandTemplate, const QString& model, const QString& item = QString(),
                   const QString& state = QString());
    // The context of the expansion for model.
    fem::CommandContext Context(const QString& model) const;

    QList<CDrawElemDesc> PrepareDrawLineInitElems() override;
    void PrepareDrawLine(int controlId, const CProjPos* record, CLineCells& cells) override;
    void OnDefaultAction(int index, CProjPos* record) override;
    bool GetMenuPrompt(int id, QString& text) const override;

    // The last expansion and its start's result (what the status bar and tests look at).
    fem::ExpandedCommand m_lastCommand;
    int m_nLastStart = 0;

private:
    CFemConfiguration* Config() const;
    QList<int> m_columnKinds;
};
