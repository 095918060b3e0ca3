#pragma once
// The application as the sections see it, for tests that run sections without the application
// object: the templates that the test registers choose as in the program, the recent list is a
// list of texts, the archive roads are the real ones, the main window is whatever the test gives.
// Installed while it lives; the position service's announcements reach the section windows as
// the program delivers them.
#include "sections/Prdoctmp.h"
#include "sections/SectionHost.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace testsupport {

class TestSectionHost : public CSectionHost {
public:
    TestSectionHost();
    ~TestSectionHost() override;
    TestSectionHost(const TestSectionHost&) = delete;
    TestSectionHost& operator=(const TestSectionHost&) = delete;

    CSectionHostFrame* mainFrame() const override { return mainWindow; }
    QObject* OpenProjectSection(int type, const QString& folder, const QString& project,
                                const QString& group) override;
    void AddToRecentFileList(const QString& entry) override;
    void RemoveRecentEntry(const QString& entry) override;
    bool NewWindowOption() const override { return newWindow; }
    QString profilePath() const override { return profile; }
    QString TakeNewGroup() override;
    bool SaveArchive(CProjDoc& document, const QString& fileName) override;
    bool SendArchive(CProjDoc& document) override;
    bool MailAvailable() const override;
    QString backupDir() const override { return backup; }
    void setBackupDir(const QString& folder) override { backup = folder; }

    // Registered after the ones before, as the slots register them.
    CSectionTemplate* addTemplate(std::unique_ptr<CSectionTemplate> sectionTemplate);
    CProjDocTemplate* addTemplate(int resourceId, int type, CProjDocTemplate::DocumentFactory documents,
                                  CProjDocTemplate::ViewFactory views = {});
    // A notification of another program, handed to the section window of its folder.
    int Notify(int code, const QString& folder, const QString& text);
    // The position service's announcements go to the section windows (queued, as in the
    // program); done when a host is made.
    static void receiveAnnouncements();

    QStringList recentEntries() const { return recent; }

    CSectionHostFrame* mainWindow = nullptr;
    QStringList recent;   // newest first
    bool newWindow = false;
    QString profile;
    QString newGroup;
    QString backup;

private:
    std::vector<std::unique_ptr<CSectionTemplate>> m_templates;
    CSectionHost* m_previous = nullptr;
};

} // namespace testsupport
