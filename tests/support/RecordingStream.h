#pragma once
// A report stream that writes nothing and records each call as one line of text ("fmt NAME",
// "str TEXT", "var NAME VALUE", "lf", "ff", "close"), so that a test compares a report's whole
// call sequence. Install it with RecordingStreams (restored at the end of the scope).
#include "suite/report/ReportStream.h"

#include <QFile>
#include <QStringList>

namespace testsupport {

class RecordingStream : public suite::report::ReportStream {
public:
    RecordingStream(const suite::report::StreamRequest& r, QStringList& log, bool failClose)
        : m_request(r), m_log(log), m_failClose(failClose)
    {
        m_log.append(QStringLiteral("open %1 %2 %3 | %4 | %5").arg(r.formatFile, r.section, r.firstPage, r.document, r.subject));
    }
    bool setFormat(const QString& name, const QString& layout) override
    {
        QString line = "fmt " + (name.isNull() ? QStringLiteral("-") : name);
        if (!layout.isNull()) line += " layout" + layout;
        m_log.append(line);
        return true;
    }
    bool printString(const QString& text) override
    {
        m_log.append("str " + text);
        return true;
    }
    void setVariable(const QString& name, const QString& value) override { m_log.append("var " + name + ' ' + value); }
    void setCopies(int copies) override { m_log.append(QStringLiteral("copies %1").arg(copies)); }
    void lineFeed() override { m_log.append("lf"); }
    void formFeed() override { m_log.append("ff"); }
    bool close(int copies, QString& firstPage) override
    {
        m_log.append(QStringLiteral("close %1 %2").arg(copies).arg(firstPage));
        if (m_failClose) return false;
        m_result.pages = 3;
        m_result.file = m_request.outputFile;
        // A file where the PDF would be, so that what follows the close (the dossier) has one.
        if (!m_request.outputFile.isEmpty()) {
            QFile out(m_request.outputFile);
            if (out.open(QIODevice::WriteOnly)) out.write("%PDF-1.4 recorded\n");
        }
        firstPage = suite::report::nextPageNumber(firstPage, 3);
        return true;
    }
    suite::report::StreamRequest& request() override { return m_request; }
    const suite::report::StreamResult& result() const override { return m_result; }

private:
    suite::report::StreamRequest m_request;
    suite::report::StreamResult m_result;
    QStringList& m_log;
    bool m_failClose;
};

// Every stream opened while this lives is a RecordingStream writing into log.
class RecordingStreams {
public:
    explicit RecordingStreams(bool failClose = false)
    {
        m_previous = suite::report::setStreamFactory([this, failClose](const suite::report::StreamRequest& r) {
            return std::make_unique<RecordingStream>(r, log, failClose);
        });
    }
    ~RecordingStreams() { suite::report::setStreamFactory(std::move(m_previous)); }
    QStringList log;

private:
    suite::report::StreamFactory m_previous;
};

} // namespace testsupport
