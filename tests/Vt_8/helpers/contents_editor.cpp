// A second program that holds a calculation section's contents file open for editing, as the
// contents editor of another workstation does:
//   contents_editor FOLDER     opens FOLDER/content.ini for editing, prints "open" (or "refused"),
//                              writes one comment before A1 and keeps the file open until its input
//                              ends; then saves and prints "saved"
#include "Vt_8/VT8ProjContent.h"
#include "platform/MessageService.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    platform::installScriptedMessages();
    CVT8ProjContent content;
    if (!content.OpenContent(QString::fromLocal8Bit(argv[1]))) {
        std::puts("refused");
        return 1;
    }
    content.WriteContentLines("A1", {{"from the other editor", "", "", 1}}, true);
    std::puts("open");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    const bool saved = content.CloseContent(true);
    std::puts(saved ? "saved" : "not saved");
    return saved ? 0 : 1;
}
