/*
 * Puts a host for the sections in place of the application, forwarding to the real template
 * choice, archive and notification code. The constructor remembers the host installed before and
 * the destructor puts it back, so hosts nest when they are destroyed in reverse order. Templates
 * are owned here and offered in the order of their registration.
 */
#include "support/TestSectionHost.h"

#include "archive/ArchiveRoads.h"
#include "suite/runtime/DdeApi.h"

#include <utility>

namespace testsupport {

namespace {
constexpr int kRecentEntries = 10;
}

TestSectionHost::TestSectionHost() : m_previous(CSectionHost::instance())
{
    CSectionHost::setInstance(this);
    receiveAnnouncements();
}

void TestSectionHost::receiveAnnouncements()
{
    // The receiver is not removed when a host goes. It therefore captures no host and looks for
    // the installed one at each delivery; with none installed the announcement is dropped.
    suite::setAnnouncementReceiver([](int code, const QString& folder, const QString& text) {
        if (CSectionHost::instance()) CProjDocTemplate::DispatchNotification(folder, code, text);
    });
}

TestSectionHost::~TestSectionHost()
{
    // A host installed later than this one stays installed.
    if (CSectionHost::instance() == this) CSectionHost::setInstance(m_previous);
}

QObject* TestSectionHost::OpenProjectSection(int type, const QString& folder, const QString& project,
                                             const QString& group)
{
    std::vector<CSectionTemplate*> registered;
    for (const auto& t : m_templates) registered.push_back(t.get());
    return sections::OpenWithBestTemplate(registered, type, folder, project, group, mainWindow);
}

void TestSectionHost::AddToRecentFileList(const QString& entry)
{
    // Case is ignored here: with "A.dsp" listed, adding "a.DSP" leaves one entry, in the new
    // spelling, at the front.
    recent.removeIf([&](const QString& e) { return e.compare(entry, Qt::CaseInsensitive) == 0; });
    recent.prepend(entry);
    while (recent.size() > kRecentEntries) recent.removeLast();
}

// Unlike adding, this needs the exact spelling.
void TestSectionHost::RemoveRecentEntry(const QString& entry) { recent.removeOne(entry); }

// Reading empties the value, so a second call returns an empty text.
QString TestSectionHost::TakeNewGroup() { return std::exchange(newGroup, QString()); }

bool TestSectionHost::SaveArchive(CProjDoc& document, const QString& fileName)
{
    return archive::SaveArchive(document, fileName);
}

bool TestSectionHost::SendArchive(CProjDoc& document) { return archive::SendArchive(document); }

bool TestSectionHost::MailAvailable() const { return archive::MailAvailable(); }

CSectionTemplate* TestSectionHost::addTemplate(std::unique_ptr<CSectionTemplate> sectionTemplate)
{
    m_templates.push_back(std::move(sectionTemplate));
    return m_templates.back().get();
}

CProjDocTemplate* TestSectionHost::addTemplate(int resourceId, int type, CProjDocTemplate::DocumentFactory documents,
                                               CProjDocTemplate::ViewFactory views)
{
    auto made = std::make_unique<CProjDocTemplate>(resourceId, type, std::move(documents), std::move(views));
    // Taken before the move; it stays valid while this host lives, because m_templates owns the
    // object and growing the vector moves only the owning pointers.
    CProjDocTemplate* raw = made.get();
    addTemplate(std::move(made));
    return raw;
}

int TestSectionHost::Notify(int code, const QString& folder, const QString& text)
{
    return CProjDocTemplate::DispatchNotification(folder, code, text);
}

} // namespace testsupport
